#include "application.h"

#include "event_hook.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace orvelin::platform {

namespace {

// A menu of the form closing hands the keyboard back to the form, and on X11
// the window manager activates and raises the form again while Qt counts it
// as active all along: for the user that is an activation like any other.
class PopupReturnWatcher : public QObject {
public:
    PopupReturnWatcher(QWidget* form, std::function<void()> handler)
        : QObject(form), form_(form), handler_(std::move(handler)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* popup = static_cast<QWidget*>(watched);
        if (popup->windowType() != Qt::Popup || !belongsToForm(popup)) return false;
        // After the popup has gone and given back the keyboard and pointer.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (form_ && !QApplication::activePopupWidget() && QApplication::activeWindow() == form_) handler_();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool belongsToForm(QWidget* popup) const {
        for (QWidget* owner = popup->parentWidget(); owner; owner = owner->parentWidget())
            if (owner->window() == form_) return true;
        return false;
    }

    QPointer<QWidget> form_;
    std::function<void()> handler_;
};

}  // namespace

// Qt sends WindowActivate when the active window changes, which is when a
// form's activation handler is due; coming back from one of its own menus
// counts as well.
void onActivate(QWidget* form, std::function<void()> handler) {
    if (!form || !handler) return;
    new PopupReturnWatcher(form, handler);
    hookEvent(form, QEvent::WindowActivate, std::move(handler));
}

}  // namespace orvelin::platform
