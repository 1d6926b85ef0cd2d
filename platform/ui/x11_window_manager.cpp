#include "x11_window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orvelin::platform::x11 {
namespace {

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

bool mapped(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(reply);
    return viewable;
}

// WM_STATE as the window manager keeps it: missing or Withdrawn while it does
// not manage the window, Normal or Iconic while it does.
bool managed(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<uint32_t> state = cardinals(connection, window, atom(connection, "WM_STATE"));
    return !state.empty() && state.front() != 0;
}

// Some window managers list the request and never answer it (fluxbox, for a
// window not yet mapped); once one has let the program down, it is not asked
// again in this run.
bool requestGoesUnanswered = false;

// Runs the callers' actions when a window manager publishes a frame.
class FrameWatch : public QAbstractNativeEventFilter {
public:
    static FrameWatch& instance() {
        static FrameWatch* watch = new FrameWatch;  // lives as long as the application's filters
        return *watch;
    }

    void add(xcb_window_t window, QWidget* widget, std::function<bool()> changed) {
        watched_.insert(window, Watch{QPointer<QWidget>(widget), std::move(changed)});
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || watched_.isEmpty()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = XCB_WINDOW_NONE;
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->atom != extents_ && notify->atom != state_) return false;
            window = notify->window;
            break;
        }
        case XCB_MAP_NOTIFY:
            // Some take a window in (WM_STATE) and publish its frame before
            // they map it (mutter): only now is it framed where it stays.
            window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            break;
        default:
            return false;
        }
        if (!watched_.contains(window)) return false;
        // After the toolkit has seen the same event and its geometry is current.
        QMetaObject::invokeMethod(
            qApp,
            [this, window] {
                const auto found = watched_.find(window);
                if (found == watched_.end()) return;
                if (!found->widget || !found->changed()) watched_.remove(window);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    FrameWatch() {
        if (xcb_connection_t* c = connection()) {
            extents_ = atom(c, "_NET_FRAME_EXTENTS");
            state_ = atom(c, "WM_STATE");
        }
        qApp->installNativeEventFilter(this);
    }

    struct Watch {
        QPointer<QWidget> widget;
        std::function<bool()> changed;
    };
    QHash<xcb_window_t, Watch> watched_;
    xcb_atom_t extents_ = XCB_ATOM_NONE;
    xcb_atom_t state_ = XCB_ATOM_NONE;  // set as the window manager takes a window in
};

}  // namespace

std::optional<QMargins> frame(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (!connection) return std::nullopt;
    const auto id = xcb_window_t(window->winId());  // creates the native window when needed
    if (const auto known = readExtents(connection, id)) return known;
    // A window on screen without a published frame has none yet, or never
    // will: asking would not make it come sooner.
    if (requestGoesUnanswered || mapped(connection, id)) return std::nullopt;
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!windowManagerSupports(connection, request)) return std::nullopt;
    askForExtents(connection, id, request);
    std::optional<QMargins> answer;
    if (!pollFor([&] { return (answer = readExtents(connection, id)).has_value(); }, kAnswerTimeoutMs))
        requestGoesUnanswered = true;
    return answer;
}

std::optional<QRect> screenGeometry(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (!connection || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    // Until the window manager has taken it in, it may not be framed where
    // it will stay.
    if (!mapped(connection, id) || (windowManagerRuns(connection) && !managed(connection, id))) return std::nullopt;
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root(connection), 0, 0), nullptr);
    std::optional<QRect> geometry;
    if (size && place) geometry = QRect(place->dst_x, place->dst_y, size->width, size->height);
    std::free(size);
    std::free(place);
    return geometry;
}

// The running window manager's name as it gives it on its check window.
std::string windowManagerName(xcb_connection_t* connection) {
    const std::vector<uint32_t> check =
        cardinals(connection, root(connection), atom(connection, "_NET_SUPPORTING_WM_CHECK"));
    if (check.empty()) return {};
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, check.front(), atom(connection, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::string name;
    if (reply && reply->format == 8)
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)), size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

void writeEmptyCaption(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (!connection || !window->testAttribute(Qt::WA_WState_Created)) return;
    const auto id = xcb_window_t(window->winId());
    // fluxbox writes "Unnamed" in a title bar whose name is empty; a lone
    // space is a title bar with no text there too.
    static const std::string empty = windowManagerName(connection) == "Fluxbox" ? " " : "";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, uint32_t(empty.size()), empty.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(empty.size()), empty.data());
    xcb_flush(connection);
}

void askToActivate(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (!connection || !window || !window->testAttribute(Qt::WA_WState_Created)) return;
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    if (!windowManagerSupports(connection, activeWindow)) return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window->winId());
    request.type = activeWindow;
    request.data.data32[0] = 1;  // from an application
    request.data.data32[1] = XCB_CURRENT_TIME;
    request.data.data32[2] = XCB_WINDOW_NONE;
    // The mask Qt asks with, so that the program hears its own request as
    // Qt does for its own.
    xcb_send_event(connection, 0, root(connection),
                   XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

bool withoutWindowManager() {
    xcb_connection_t* connection = x11::connection();
    return connection && !windowManagerRuns(connection);
}

void onFramePublished(QWidget* window, std::function<bool()> changed) {
    if (!connection() || !window || !changed) return;
    FrameWatch::instance().add(xcb_window_t(window->winId()), window, std::move(changed));
}

}  // namespace orvelin::platform::x11
