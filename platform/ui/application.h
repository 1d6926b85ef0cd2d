#pragma once
// The application object and the rules every form lives by: the main form and
// the message loop, activation, handlers that never let a failure unwind
// through the toolkit, and keyboard and mouse input as on the platform the
// forms were designed for (form_input.cpp).

#include "platform/ui/prompts.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

class QMenuBar;

namespace orvelin::platform {

// The message loop, the main form and the catch-all for exceptions escaping
// event handlers. Creating it also loads the toolkit's own texts (Yes, No, OK,
// the file dialogs, the editors' context menus) in the system's language, as
// the system's own boxes speak it; the program's own texts are not translated.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Every form registers itself when it is created. The first one becomes
    // the main form: closing it ends the message loop; closing any other form
    // only hides it.
    void registerForm(QWidget* form);
    QWidget* mainForm() const { return mainForm_; }

    // The last resort: the forms' handlers catch their own failures
    // (runHandler below), so only a failure from a widget's own event code
    // (the editor's typing and pasting, say) still reaches here. It is shown
    // in the standard error box, then the loop goes on with the next event.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void endLoopAtNextTurn();

    QPointer<QWidget> mainForm_;  // cleared should the form be destroyed
};

Application* application();  // nullptr when the running app is not ours (some tests)

// Every handler of the windows runs inside runHandler(): a failure must not
// travel back through the toolkit's signal and event dispatch, which does not
// allow exceptions. It goes to the standard error box instead, and the
// program carries on with the next event.
template <class Handler>
void runHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        showStandardErrorBoxFor(&failure);
    } catch (...) {
        showStandardErrorBoxFor(nullptr);
    }
}

// A form's handler, ready to connect to a signal:
// connect(button, &QAbstractButton::clicked, form, guarded(form, &Form::Button1Click)).
template <class Form>
auto guarded(Form* form, void (Form::*handler)()) {
    return [form, handler] { runHandler([&] { (form->*handler)(); }); };
}

// Runs `action` (inside runHandler) when `target` receives an event of
// `type`, before the target's own handler sees it; the hook lives and dies
// with the target.
enum class HookRuns { EveryTime, Once };
void hookEvent(QObject* target, QEvent::Type type, std::function<void()> action,
               HookRuns runs = HookRuns::EveryTime);

// Calls `handler` each time `form` becomes the program's active window after
// another window of the program, or none, was active.
void onActivate(QWidget* form, std::function<void()> handler);

// A window that takes no mouse or keyboard input for a while, menu bar and
// shortcuts included, while every control keeps its state and its look: how
// a disabled window behaves on the platform the forms were designed for.
// (Disabling a Qt widget greys it and everything in it instead.)
class InputBlock {
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock();
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

private:
    class Filter;
    Filter* filter_;
};

// Whether `window` takes input now (no InputBlock on it).
bool takesInput(const QWidget* window);

// The menu bar reached from the keyboard as on the platform the forms were
// designed for: Alt pressed and released alone highlights the first menu, F10
// opens it, and the arrows walk the bar; Alt with a letter never types the
// letter into the window's controls.
void reachMenusByKeyboard(QWidget* window, QMenuBar* bar);

}  // namespace orvelin::platform
