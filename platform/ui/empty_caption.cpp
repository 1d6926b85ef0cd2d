/*
 * Blanks a window's caption in Qt and, on X11, in the window's own name properties, and repeats
 * the X11 write on each showing through an event hook.
 */
#include "empty_caption.h"

#include "event_hook.h"

#include <QWidget>

#if defined(ORVELIN_HAVE_XCB)
#include "x11_support.h"
#endif

namespace orvelin::platform {

namespace {

void clearNameOnScreen(QWidget* window) {
#if defined(ORVELIN_HAVE_XCB)
    xcb_connection_t* connection = x11::connection();
    // A window not yet created natively has no name properties to overwrite.
    if (!connection || !window->testAttribute(Qt::WA_WState_Created)) return;
    const auto id = xcb_window_t(window->winId());
    // Both the UTF-8 name and the older WM_NAME are replaced with zero-length values, since a
    // window manager may read either.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, x11::atom(connection, "_NET_WM_NAME"),
                        x11::atom(connection, "UTF8_STRING"), 8, 0, "");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
#else
    (void)window;
#endif
}

}  // namespace

void keepCaptionEmpty(QWidget* window) {
    if (!window) return;
    window->setWindowTitle(QString());
    // The show event comes before the window is mapped, after Qt wrote its name.
    hookEvent(window, QEvent::Show, [window] { clearNameOnScreen(window); });
    // An already visible window gets no Show event now, so it is cleared at once.
    if (window->isVisible()) clearNameOnScreen(window);
}

}  // namespace orvelin::platform
