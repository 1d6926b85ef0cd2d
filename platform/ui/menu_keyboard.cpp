#include "menu_keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>

namespace orvelin::platform {

namespace {

// Qt's menu bar follows Alt alone only where the style asks for it.
class AltKeyNavigationStyle : public QProxyStyle {
public:
    explicit AltKeyNavigationStyle(QStyle* base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Alt with a character belongs to the menu bar (its letters), never to the
// text of the control that has the focus. Ctrl+Alt is AltGr on Windows.
class AltLetterSwallower : public QObject {
public:
    AltLetterSwallower(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) return false;
        if (static_cast<QWidget*>(receiver)->window() != window_) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !key->text().isEmpty() &&
               key->text().at(0).isPrint();
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void reachMenusByKeyboard(QWidget* window, QMenuBar* bar) {
    if (!window || !bar) return;
    auto* style = new AltKeyNavigationStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(bar);
    bar->setStyle(style);
    qApp->installEventFilter(new AltLetterSwallower(window));
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    f10->setContext(Qt::WindowShortcut);
    // F10 opens the first menu; the arrows then walk the bar and its menus.
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        if (bar->activeAction() || bar->actions().isEmpty()) return;
        bar->setFocus(Qt::MenuBarFocusReason);
        bar->setActiveAction(bar->actions().constFirst());
    });
}

}  // namespace orvelin::platform
