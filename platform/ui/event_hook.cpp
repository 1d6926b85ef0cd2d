/*
 * Runs an action when a given object receives events of one type, through a filter object parented
 * to that target, so it is deleted along with it.
 */
#include "event_hook.h"

#include "guarded_handler.h"

#include <QObject>
#include <utility>

namespace orvelin::platform {
namespace {

class EventHook : public QObject {
public:
    EventHook(QObject* target, QEvent::Type type, std::function<void()> action, HookRuns runs)
        : QObject(target), target_(target), type_(type), action_(std::move(action)), runs_(runs) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != target_ || event->type() != type_) return false;
        // A Once hook unhooks before the action runs, so an event the action itself sends cannot
        // run it again; deleteLater waits until this dispatch returns.
        if (runs_ == HookRuns::Once) {
            target_->removeEventFilter(this);
            deleteLater();
        }
        // A failure stops here, in the standard error box, rather than
        // unwinding through the toolkit's event dispatch.
        runHandler(action_);
        // False lets the target and other filters still handle the event.
        return false;
    }

private:
    QObject* target_;
    QEvent::Type type_;
    std::function<void()> action_;
    HookRuns runs_;
};

}  // namespace

void hookEvent(QObject* target, QEvent::Type type, std::function<void()> action, HookRuns runs) {
    // A null target or empty action makes no hook.
    if (!target || !action) return;
    new EventHook(target, type, std::move(action), runs);
}

}  // namespace orvelin::platform
