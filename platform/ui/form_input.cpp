// Keyboard and mouse input of a form as on the platform the forms were
// designed for: a window that ignores input while a command runs, and menus
// reached from the keyboard.
#include "application.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QWidget>

namespace orvelin::platform {
namespace {

constexpr const char* kBlocks = "orvelinInputBlocks";

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

int blocksOn(const QWidget* window) { return window ? window->property(kBlocks).toInt() : 0; }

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

// Enter (or Space, which Qt's bar takes alike) on a command that stands on
// the bar itself (no menu of its own) leaves the menus first and then runs
// it, so the focus is back where it was before the command's own windows
// come and go. Qt's bar runs the command first and forgets the focus when a
// window came meanwhile, and ignores Enter there altogether when the user
// came to it from an open menu.
class BarCommandOnEnter : public QObject {
public:
    explicit BarCommandOnEnter(QMenuBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (receiver != bar_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
        QAction* command = bar_->activeAction();
        if (!command || command->menu() || !command->isEnabled()) return false;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar_, &escape);
        command->trigger();
        return true;
    }

private:
    QMenuBar* bar_;
};

}  // namespace

class InputBlock::Filter : public QObject {
public:
    explicit Filter(QWidget* window) : window_(window) {}
    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!window_ || !isInput(event->type()) || !receiver->isWidgetType()) return false;
        if (static_cast<QWidget*>(receiver)->window() != window_) return false;
        // An accepted override tells the shortcut map the key is taken, so no
        // menu shortcut of the window fires either.
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> window_;
};

InputBlock::InputBlock(QWidget* window) : filter_(new Filter(window)) {
    QCoreApplication::instance()->installEventFilter(filter_);
    if (window) window->setProperty(kBlocks, blocksOn(window) + 1);
}

InputBlock::~InputBlock() {
    // The window may have gone before the block; the filter's pointer knows.
    if (QWidget* window = filter_->window()) window->setProperty(kBlocks, blocksOn(window) - 1);
    delete filter_;
}

bool takesInput(const QWidget* window) { return blocksOn(window) == 0; }

void reachMenusByKeyboard(QWidget* window, QMenuBar* bar) {
    if (!window || !bar) return;
    auto* style = new AltKeyNavigationStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(bar);
    bar->setStyle(style);
    qApp->installEventFilter(new AltLetterSwallower(window));
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    f10->setContext(Qt::WindowShortcut);
    new BarCommandOnEnter(bar);
    // F10 opens the first menu; the arrows then walk the bar and its menus.
    QObject::connect(f10, &QShortcut::activated, bar, [window, bar] {
        if (bar->activeAction() || bar->actions().isEmpty()) return;
        // The bar's keyboard mode, which remembers where the focus was, is
        // entered by Alt pressed and released alone; F10 hands it that pair.
        QKeyEvent altPressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &altPressed);
        QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &altReleased);
        if (!bar->hasFocus()) bar->setFocus(Qt::MenuBarFocusReason);
        bar->setActiveAction(bar->actions().constFirst());
    });
}

}  // namespace orvelin::platform
