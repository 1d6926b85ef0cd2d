#include "x11_window_manager.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvelin::platform::x11 {
namespace {

// An answer comes within milliseconds, seconds on a busy machine. Waiting
// for it costs no time on screen: the window manager answers in the order it
// was asked, so a window it has not answered for yet could not be on screen
// either. One that never answers holds the first showing up only this long.
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kAskAgainMs = 500;
constexpr uint32_t kWithdrawnState = 0;

// The toolkit's connection, or null when the program does not run on X11.
xcb_connection_t* connection() {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

xcb_window_t root(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A 32-bit property's values; empty when it is missing or of another format.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Whether the root window's _NET_SUPPORTED lists `feature`.
bool windowManagerSupports(xcb_connection_t* connection, xcb_atom_t feature) {
    for (const uint32_t supported : cardinals(connection, root(connection), atom(connection, "_NET_SUPPORTED")))
        if (supported == feature) return true;
    return false;
}

bool windowManagerRuns(xcb_connection_t* connection) {
    return !cardinals(connection, root(connection), atom(connection, "_NET_SUPPORTING_WM_CHECK")).empty();
}

// Polls `condition` every few milliseconds for at most `timeoutMs`.
template <typename Condition>
bool pollFor(Condition condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(2);
    }
    return true;
}

// _NET_FRAME_EXTENTS, published once the window manager has framed the
// window (or answered _NET_REQUEST_FRAME_EXTENTS before mapping it).
std::optional<QMargins> readExtents(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<uint32_t> values = cardinals(connection, window, atom(connection, "_NET_FRAME_EXTENTS"));
    if (values.size() != 4) return std::nullopt;
    // left, right, top, bottom
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

void askForExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t request) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// WM_STATE as the window manager keeps it: missing or Withdrawn while it does
// not manage the window, Normal or Iconic while it does.
bool managed(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<uint32_t> state = cardinals(connection, window, atom(connection, "WM_STATE"));
    return !state.empty() && state.front() != kWithdrawnState;
}

}  // namespace

std::optional<QMargins> frame(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (!connection) return std::nullopt;
    const auto id = xcb_window_t(window->winId());  // creates the native window when needed
    if (const auto known = readExtents(connection, id)) return known;
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!windowManagerSupports(connection, request)) return std::nullopt;
    // Asked again now and then: a window manager still starting up may drop it.
    std::optional<QMargins> answer;
    for (int waited = 0; waited < kAnswerTimeoutMs && !answer; waited += kAskAgainMs) {
        askForExtents(connection, id, request);
        pollFor([&] { return (answer = readExtents(connection, id)).has_value(); }, kAskAgainMs);
    }
    return answer;
}

void writeEmptyCaption(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (!connection || !window->testAttribute(Qt::WA_WState_Created)) return;
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, 0, "");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
}

bool shownUnderWindowManager(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    return connection && window->isWindow() && window->isVisible() &&
           window->testAttribute(Qt::WA_WState_Created) && windowManagerRuns(connection);
}

void waitUntilManaged(QWidget* window, bool managedNow) {
    xcb_connection_t* connection = x11::connection();
    if (!connection) return;
    const auto id = xcb_window_t(window->winId());
    pollFor([&] { return managed(connection, id) == managedNow; }, kWindowManagerTimeoutMs);
}

}  // namespace orvelin::platform::x11
