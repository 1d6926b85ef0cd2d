/*
 * Thin blocking wrappers over Qt's xcb connection: each call sends one request, waits for its
 * reply and frees it with free(). connection() is null off X11, so callers test it first;
 * windowManagerSupports combines root, atom and cardinals.
 */
#include "x11_support.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace orvelin::platform::x11 {

xcb_connection_t* connection() {
    // qGuiApp is null before the application exists, and the X11 interface is null on other
    // platforms.
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // only_if_exists is 0, so the server creates an atom it does not know yet.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed request gives XCB_ATOM_NONE; free(nullptr) does nothing.
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

xcb_window_t root(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Only the first screen's root is used.
    return screens.rem ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The value length is in bytes here, hence the division by 4.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

bool windowManagerSupports(xcb_connection_t* connection, xcb_atom_t feature) {
    // Each call fetches the list and interns both atoms again.
    for (const uint32_t supported : cardinals(connection, root(connection), atom(connection, "_NET_SUPPORTED")))
        if (supported == feature) return true;
    return false;
}

}  // namespace orvelin::platform::x11
