/*
 * Answers questions about the windows on an X display by reading the window manager's root and
 * window properties (stacking order, active window, frame extents, allowed actions, window types)
 * and core Xlib attributes, over a connection opened in the constructor. The private Connection
 * holds the Display and turns a raw property read into a byte copy, an array of longs or a list of
 * atom names; the public methods are built on those three. Nothing is cached: each call asks the
 * server again, so successive calls see the current state. An error handler that ignores every X
 * error is installed for the whole process before the display is opened, so a query about a window
 * that has gone fails quietly instead of ending the test.
 */
#include "x_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <sstream>

namespace orvelin::desktop {

namespace {

// Windows come and go under the test's feet; a vanished one must not end it.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// A property's value copied out of Xlib's buffer together with its type, format and item count, so
// the buffer can be freed at once.
struct Property {
    Atom type = 0;
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long items = 0;
};

}  // namespace

// X geometry notation, width by height then offsets: {x 10, y 20, width 300, height 200} gives
// "300x200+10+20".
std::string Rect::toString() const {
    std::ostringstream out;
    out << width << "x" << height << "+" << x << "+" << y;
    return out.str();
}

struct XProbe::Connection {
    Display* display = nullptr;

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    std::string atomName(Atom value) {
        char* name = XGetAtomName(display, value);
        std::string result = name ? name : "";
        if (name) XFree(name);
        return result;
    }

    // Reads from offset 0 without deleting, of any type, up to 1 << 16 units of 32 bits; a missing
    // property comes back with type None and yields nothing.
    std::optional<Property> read(WindowId window, const char* name) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, atom(name), 0, 1 << 16, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data);
        if (status != Success || type == None) {
            if (data) XFree(data);
            return std::nullopt;
        }
        Property property;
        property.type = type;
        property.format = format;
        property.items = items;
        // Xlib hands format-32 data back as an array of C long, so on a 64-bit system 4 items take
        // 32 bytes, not 16; formats 8 and 16 take 1 and 2 bytes per item.
        const std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
        property.bytes.assign(data, data + items * unit);
        XFree(data);
        return property;
    }

    std::vector<long> longs(WindowId window, const char* name) {
        std::vector<long> values;
        const auto property = read(window, name);
        // Only format-32 properties give values; any other format, like a missing property, gives
        // an empty list.
        if (!property || property->format != 32) return values;
        values.resize(property->items);
        std::memcpy(values.data(), property->bytes.data(), property->items * sizeof(long));
        return values;
    }

    std::vector<std::string> atomNames(WindowId window, const char* name) {
        std::vector<std::string> names;
        // Each long is taken as an atom and turned back into its name by one more server
        // round-trip.
        for (const long value : longs(window, name)) names.push_back(atomName(Atom(value)));
        return names;
    }

    WindowId root() { return DefaultRootWindow(display); }
};

// The handler is installed before the connection is opened; connected() tells whether XOpenDisplay
// succeeded.
XProbe::XProbe(const std::string& display) : x_(std::make_unique<Connection>()) {
    XSetErrorHandler(ignoreErrors);
    x_->display = XOpenDisplay(display.c_str());
}

XProbe::~XProbe() {
    if (x_->display) XCloseDisplay(x_->display);
}

bool XProbe::connected() const { return x_->display != nullptr; }

// A compliant window manager puts a window id in this root property; an absent property or 0 means
// none is running.
bool XProbe::windowManagerRunning() {
    const auto check = x_->longs(x_->root(), "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check.front() != 0;
}

std::vector<WindowId> XProbe::stacking() {
    std::vector<WindowId> windows;
    for (const long value : x_->longs(x_->root(), "_NET_CLIENT_LIST_STACKING")) windows.push_back(WindowId(value));
    return windows;
}

// With a window manager the managed list, bottom to top; without one the root's children, which
// carry no stacking claim from this code.
std::vector<WindowId> XProbe::topLevels() { return windowManagerRunning() ? stacking() : rootChildren(); }

std::vector<WindowId> XProbe::rootChildren() {
    std::vector<WindowId> windows;
    Window rootOut = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed XQueryTree leaves the list empty; the children array is freed only when Xlib
    // returned one.
    if (XQueryTree(x_->display, x_->root(), &rootOut, &parent, &children, &count)) {
        windows.assign(children, children + count);
        if (children) XFree(children);
    }
    return windows;
}

// Re-reads the stacking list on every call and searches it linearly, so two calls may see
// different orders if the window manager restacks in between.
int XProbe::stackIndex(WindowId window) {
    const std::vector<WindowId> order = stacking();
    const auto found = std::find(order.begin(), order.end(), window);
    return found == order.end() ? -1 : int(found - order.begin());
}

WindowId XProbe::activeWindow() {
    const auto active = x_->longs(x_->root(), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : WindowId(active.front());
}

WindowId XProbe::inputFocus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_->display, &focus, &revert);
    return focus;
}

// The bytes are returned as stored, with no conversion from the property's type.
std::optional<std::string> XProbe::netWmName(WindowId window) {
    const auto property = x_->read(window, "_NET_WM_NAME");
    if (!property) return std::nullopt;
    return std::string(property->bytes.begin(), property->bytes.end());
}

std::optional<FrameExtents> XProbe::frameExtents(WindowId window) {
    const auto values = x_->longs(window, "_NET_FRAME_EXTENTS");
    // The four values are left, right, top, bottom in that order; any other count gives nothing.
    if (values.size() != 4) return std::nullopt;
    return FrameExtents{int(values[0]), int(values[1]), int(values[2]), int(values[3])};
}

std::vector<std::string> XProbe::allowedActions(WindowId window) {
    return x_->atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
}

long XProbe::pid(WindowId window) {
    const auto values = x_->longs(window, "_NET_WM_PID");
    return values.empty() ? -1 : values.front();
}

bool XProbe::isDialog(WindowId window) {
    const std::vector<std::string> types = x_->atomNames(window, "_NET_WM_WINDOW_TYPE");
    return std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") != types.end();
}

bool XProbe::isMenu(WindowId window) {
    XWindowAttributes attributes{};
    // Any override-redirect window counts as a menu before its type is looked at.
    if (XGetWindowAttributes(x_->display, window, &attributes) && attributes.override_redirect) return true;
    const std::vector<std::string> types = x_->atomNames(window, "_NET_WM_WINDOW_TYPE");
    return std::any_of(types.begin(), types.end(), [](const std::string& type) {
        return type == "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" || type == "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    });
}

WindowId XProbe::transientFor(WindowId window) {
    Window owner = 0;
    return XGetTransientForHint(x_->display, window, &owner) ? owner : 0;
}

// Sent straight to the window with no event mask, so it reaches the client that selected events on
// it rather than the window manager; flushed because no reply is awaited that would flush it.
void XProbe::askToClose(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x_->atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(x_->atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_->display, window, False, NoEventMask, &event);
    XFlush(x_->display);
}

// A 1x1 unmapped window of this connection receives the answer: the clipboard's owner stores the
// UTF-8 text in a property on it and sends SelectionNotify. The loop polls every 10 ms until that
// event or the deadline; a property of None in the event means the owner refused or there was no
// owner. The window is destroyed on every path.
std::optional<std::string> XProbe::clipboardText(int timeoutMs) {
    const Window requestor = XCreateSimpleWindow(x_->display, x_->root(), 0, 0, 1, 1, 0, 0, 0);
    const Atom into = x_->atom("ORVELIN_PROBE_CLIPBOARD");
    XConvertSelection(x_->display, x_->atom("CLIPBOARD"), x_->atom("UTF8_STRING"), into, requestor, CurrentTime);
    XFlush(x_->display);
    std::optional<std::string> text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event{};
        if (!XCheckTypedWindowEvent(x_->display, requestor, SelectionNotify, &event)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (event.xselection.property != None)
            if (const auto property = x_->read(requestor, "ORVELIN_PROBE_CLIPBOARD"))
                text = std::string(property->bytes.begin(), property->bytes.end());
        break;
    }
    XDestroyWindow(x_->display, requestor);
    XFlush(x_->display);
    return text;
}

bool XProbe::viewable(WindowId window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x_->display, window, &attributes)) return false;
    return attributes.map_state == IsViewable;
}

Rect XProbe::clientRect(WindowId window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x_->display, window, &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // Translating the origin (0, 0) to the root gives the client area's screen position whether or
    // not a window manager has reparented it into a frame.
    XTranslateCoordinates(x_->display, window, x_->root(), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// Grows the client rectangle by the frame extents; with none reported the extents are zero and the
// outer rectangle equals the client's. Client at (100, 130), 800x600, extents left 2 right 2 top
// 28 bottom 2 gives (98, 102), 804x630.
Rect XProbe::outerRect(WindowId window) {
    Rect rect = clientRect(window);
    const FrameExtents frame = frameExtents(window).value_or(FrameExtents{});
    return {rect.x - frame.left, rect.y - frame.top, rect.width + frame.left + frame.right,
            rect.height + frame.top + frame.bottom};
}

}  // namespace orvelin::desktop
