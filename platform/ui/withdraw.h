#pragma once
// Hiding and activating top-level windows in step with the window manager,
// which on X11 answers only later what other platforms do at once.

class QWidget;

namespace orvelin::platform {

// Hides `window`. On X11 a hidden window may be shown again only once the
// window manager has let go of it; mapped again sooner, it can stay unmapped
// for good while the program takes it for visible. So this waits (briefly,
// never for long) until the window manager has taken the window in, if it
// has not yet, then until it has let go of it and made another window
// active: that activation runs its handlers within this call, as hiding an
// active window does at once elsewhere.
void withdraw(QWidget* window);

// Waits (at most `timeoutMs`) until `window` is the program's active window,
// running the activation's handlers. Input events wait meanwhile.
bool waitUntilActive(QWidget* window, int timeoutMs);

}  // namespace orvelin::platform
