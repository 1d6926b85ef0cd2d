/*
 * Hides windows and waits for activation by running the program's event loop with input held back,
 * so activation handlers run inside the call while keys and clicks stay queued. On X11 with a
 * window manager, withdraw checks WM_STATE: first until the window is managed, then after hiding
 * until it is not, then, if it was active, until another window is active. Each wait has its own
 * limit, so the call returns even when the window manager never answers.
 */
#include "withdraw.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <functional>

#if defined(ORVELIN_HAVE_XCB)
#include "x11_support.h"
#endif

namespace orvelin::platform {

namespace {

// Runs the program's own events (input excepted) until `condition` holds.
bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a zero timeout.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // Each round blocks for at most 5 ms waiting for events, so the deadline is checked often.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

}  // namespace

bool waitUntilActive(QWidget* window, int timeoutMs) {
    // Null gives false without waiting.
    if (!window) return false;
    return processEventsUntil([window] { return QApplication::activeWindow() == window; }, timeoutMs);
}

#if defined(ORVELIN_HAVE_XCB)
namespace {

// Each of withdraw's three waits is capped separately, so it can block for about six seconds in
// all.
constexpr int kWindowManagerTimeoutMs = 2000;
constexpr uint32_t kWithdrawnState = 0;

// WM_STATE as the window manager keeps it: missing or Withdrawn while it does
// not manage the window, Normal or Iconic while it does.
bool managed(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<uint32_t> state = x11::cardinals(connection, window, x11::atom(connection, "WM_STATE"));
    // The first value of WM_STATE is the state; a missing property counts as not managed.
    return !state.empty() && state.front() != kWithdrawnState;
}

bool windowManagerRuns(xcb_connection_t* connection) {
    // The root's _NET_SUPPORTING_WM_CHECK exists only while a compliant window manager runs.
    return !x11::cardinals(connection, x11::root(connection), x11::atom(connection, "_NET_SUPPORTING_WM_CHECK"))
                .empty();
}

}  // namespace
#endif

void withdraw(QWidget* window) {
    if (!window) return;
#if defined(ORVELIN_HAVE_XCB)
    xcb_connection_t* connection = x11::connection();
    // Off X11, for a child widget, a hidden window, one without a native window, or with no window
    // manager, a plain hide is enough.
    const bool shownOnX11 = connection && window->isWindow() && window->isVisible() &&
                            window->testAttribute(Qt::WA_WState_Created) && windowManagerRuns(connection);
    if (!shownOnX11) {
        window->hide();
        return;
    }
    const auto id = xcb_window_t(window->winId());
    // The result is ignored: after the timeout hiding goes ahead anyway. This wait and the next
    // sleep without running any events.
    x11::pollFor([&] { return managed(connection, id); }, kWindowManagerTimeoutMs);
    // Read before hiding, because hiding changes the active window.
    const bool wasActive = QApplication::activeWindow() == window;
    window->hide();
    x11::pollFor([&] { return !managed(connection, id); }, kWindowManagerTimeoutMs);
    if (wasActive)
        processEventsUntil([window] {
            QWidget* active = QApplication::activeWindow();
            // No active window at all does not end the wait; another window must take over.
            return active && active != window;
        }, kWindowManagerTimeoutMs);
#else
    window->hide();
#endif
}

}  // namespace orvelin::platform
