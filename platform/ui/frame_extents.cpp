#include "frame_extents.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

#if defined(ORVELIN_HAVE_XCB)
#include "x11_support.h"
#endif

namespace orvelin::platform {

#if defined(ORVELIN_HAVE_XCB)
namespace {

// An answer comes within milliseconds, seconds on a busy machine. Waiting
// for it costs no time on screen: the window manager answers in the order it
// was asked, so a window it has not answered for yet could not be on screen
// either. One that never answers holds the first showing up only this long.
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kAskAgainMs = 500;

std::optional<QMargins> readExtents(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<uint32_t> values = x11::cardinals(connection, window, x11::atom(connection, "_NET_FRAME_EXTENTS"));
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
    xcb_send_event(connection, 0, x11::root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

std::optional<QMargins> x11Frame(QWidget* window) {
    xcb_connection_t* connection = x11::connection();
    if (!connection) return std::nullopt;
    const auto id = xcb_window_t(window->winId());  // creates the native window when needed
    if (const auto known = readExtents(connection, id)) return known;
    const xcb_atom_t request = x11::atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!x11::windowManagerSupports(connection, request)) return std::nullopt;
    // Asked again now and then: a window manager still starting up may drop it.
    std::optional<QMargins> answer;
    for (int waited = 0; waited < kAnswerTimeoutMs && !answer; waited += kAskAgainMs) {
        askForExtents(connection, id, request);
        x11::pollFor([&] { return (answer = readExtents(connection, id)).has_value(); }, kAskAgainMs);
    }
    return answer;
}

}  // namespace
#endif

namespace {

constexpr const char* kLastFrame = "orvelinWindowManagerFrame";

// While a window is hidden the window manager no longer frames it, and what
// it leaves behind may read as no frame at all; the frame it was last given
// is the one it gets again.
std::optional<QMargins> rememberedFrame(QWidget* window) {
    const QVariant last = window->property(kLastFrame);
    if (!last.isValid()) return std::nullopt;
    return last.value<QMargins>();
}

}  // namespace

std::optional<QMargins> windowManagerFrame(QWidget* window) {
    if (!window || !window->isWindow()) return std::nullopt;
    const std::optional<QMargins> remembered = rememberedFrame(window);
    if (remembered && !window->isVisible()) return remembered;
#if defined(ORVELIN_HAVE_XCB)
    const std::optional<QMargins> frame = x11Frame(window);
#else
    const std::optional<QMargins> frame;
#endif
    // A window the window manager is still taking in (or letting go of) may
    // read as frameless for a moment; its frame does not change meanwhile.
    if (remembered && (!frame || frame->isNull())) return remembered;
    if (frame && !frame->isNull()) window->setProperty(kLastFrame, QVariant::fromValue(*frame));
    return frame;
}

QRect outerGeometry(QWidget* window) {
    if (const auto frame = windowManagerFrame(window)) return window->geometry().marginsAdded(*frame);
    return window->frameGeometry();
}

}  // namespace orvelin::platform
