#include "x_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace orvelin::desktop {

namespace {

// Windows come and go under the test's feet; a vanished one must not end it.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

struct Property {
    Atom type = 0;
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long items = 0;
};

}  // namespace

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
        const std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
        property.bytes.assign(data, data + items * unit);
        XFree(data);
        return property;
    }

    std::vector<long> longs(WindowId window, const char* name) {
        std::vector<long> values;
        const auto property = read(window, name);
        if (!property || property->format != 32) return values;
        values.resize(property->items);
        std::memcpy(values.data(), property->bytes.data(), property->items * sizeof(long));
        return values;
    }

    std::vector<std::string> atomNames(WindowId window, const char* name) {
        std::vector<std::string> names;
        for (const long value : longs(window, name)) names.push_back(atomName(Atom(value)));
        return names;
    }

    WindowId root() { return DefaultRootWindow(display); }
};

XProbe::XProbe(const std::string& display) : x_(std::make_unique<Connection>()) {
    XSetErrorHandler(ignoreErrors);
    x_->display = XOpenDisplay(display.c_str());
}

XProbe::~XProbe() {
    if (x_->display) XCloseDisplay(x_->display);
}

bool XProbe::connected() const { return x_->display != nullptr; }

bool XProbe::windowManagerRunning() {
    const auto check = x_->longs(x_->root(), "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check.front() != 0;
}

std::vector<WindowId> XProbe::stacking() {
    std::vector<WindowId> windows;
    for (const long value : x_->longs(x_->root(), "_NET_CLIENT_LIST_STACKING")) windows.push_back(WindowId(value));
    return windows;
}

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

std::optional<std::string> XProbe::netWmName(WindowId window) {
    const auto property = x_->read(window, "_NET_WM_NAME");
    if (!property) return std::nullopt;
    return std::string(property->bytes.begin(), property->bytes.end());
}

std::optional<FrameExtents> XProbe::frameExtents(WindowId window) {
    const auto values = x_->longs(window, "_NET_FRAME_EXTENTS");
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
    XTranslateCoordinates(x_->display, window, x_->root(), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Rect XProbe::outerRect(WindowId window) {
    Rect rect = clientRect(window);
    const FrameExtents frame = frameExtents(window).value_or(FrameExtents{});
    return {rect.x - frame.left, rect.y - frame.top, rect.width + frame.left + frame.right,
            rect.height + frame.top + frame.bottom};
}

}  // namespace orvelin::desktop
