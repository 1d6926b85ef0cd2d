#pragma once
// Small helpers over the toolkit's own connection to the X server, for the
// few things only the window manager knows. Built only where xcb is there.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

class QWidget;

namespace orvelin::platform::x11 {

// The toolkit's connection, or null when the program does not run on X11.
xcb_connection_t* connection();

xcb_atom_t atom(xcb_connection_t* connection, const char* name);
xcb_window_t root(xcb_connection_t* connection);

// A 32-bit property's values; empty when it is missing or of another format.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);

// Whether the root window's _NET_SUPPORTED lists `feature`.
bool windowManagerSupports(xcb_connection_t* connection, xcb_atom_t feature);

// Polls `condition` every few milliseconds for at most `timeoutMs`.
template <typename Condition>
bool pollFor(Condition condition, int timeoutMs);

}  // namespace orvelin::platform::x11

#include <QDeadlineTimer>
#include <QThread>

template <typename Condition>
bool orvelin::platform::x11::pollFor(Condition condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(2);
    }
    return true;
}
