#pragma once
// Every handler of the windows runs inside runHandler(): a failure must not
// travel back through the toolkit's signal and event dispatch, which does not
// allow exceptions. It goes to the standard error box instead, and the
// program carries on with the next event.

#include "platform/ui/error_box.h"

#include <exception>

namespace orvelin::platform {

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

}  // namespace orvelin::platform
