#pragma once
// Where top-level windows go and how they come and go on screen: the
// placement rules of the toolkit the forms were designed for, measured by the
// outer frame, and the window manager's part in it. On X11 only the window
// manager knows a window's frame, and it answers later what other platforms
// do at once (x11_window_manager.cpp).

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace orvelin::platform {

// Centred in `area` (the whole virtual desktop): div truncates toward zero and
// a negative result is raised to 0.
QPoint centredOnDesktop(const QRect& area, const QSize& outerSize);

// Centred over `owner` (outer geometry), negatives raised to 0.
QPoint centredOver(const QRect& owner, const QSize& outerSize);

// Centred on the primary screen: no raising of negative values.
QPoint centredOnPrimary(const QSize& primaryScreenSize, const QSize& outerSize);

// Centred on `monitor`, measured from its own top-left; no raising.
QPoint centredOnMonitor(const QRect& monitor, const QSize& outerSize);

// Index of the monitor nearest to `window`: the one it overlaps most, or,
// overlapping none, the closest one. -1 when there are no monitors.
int nearestMonitor(const QList<QRect>& monitors, const QRect& window);

// Where a window centred over `owner` goes: centredOver, unless that place lies
// nearest another monitor than `activeForm`, which then takes it to the centre
// of the active form's monitor. An empty `activeForm` skips that step.
QPoint centredOverOnActiveMonitor(const QRect& owner, const QSize& outerSize,
                                  const QList<QRect>& monitors, const QRect& activeForm);

// Places `window` centred on the desktop when it is first shown; later
// showings keep its last position.
void centreOnDesktopAtFirstShow(QWidget* window);

// Places `window` centred over `owner` at its first showing, then moved onto
// the monitor of `activeForm` if it lies nearest another monitor.
void centreOverFormAtFirstShow(QWidget* window, QWidget* owner, QWidget* activeForm);

// Moves `window`, by its outer frame, to the centre of the primary screen
// (no raising of negative values); a window already there is left alone.
void centreOnPrimaryScreen(QWidget* window);

// Moves `window` so that its outer frame starts at `topLeft`; a window
// already there is left alone.
void moveOuterTo(QWidget* window, const QPoint& topLeft);

// The window's outer geometry, frame and caption included: from the window
// manager's answer when there is one, else as the toolkit knows it.
QRect outerGeometry(QWidget* window);

// Declares `dialog` as belonging to `owner`: the window manager (or
// compositor) keeps it above its owner and treats it as the owner's dialog.
void keepOver(QWidget* dialog, QWidget* owner);

// A window that belongs to no window (the standard error box, the About
// window) is still the program's. On Wayland a window the compositor cannot
// relate to another goes anywhere (weston picks a random place), so it is
// declared the active window's own (else the main form's, else another main
// window's on screen): the compositor then keeps it over that window, and
// GNOME and KDE centre it there. Its modality stays as it was. Call before
// each showing; nothing elsewhere.
void relateToProgramOnWayland(QWidget* window);

// Asks for `window` to become the active window. On X11 Qt sets the focus
// itself, instead of asking the window manager, when the window it counts as
// focused is one of `window`'s own dialogs. A dialog the window manager never
// gave the focus (Qt counts its own request as granted) and that is now
// hidden leaves the focus where Qt sets it again: nothing changes, no focus
// event comes, and the window stays inactive for Qt. The window manager is
// then asked, as for any other window.
void activate(QWidget* window);

// Waits (at most `timeoutMs`) until `window` is the program's active window,
// running the activation's handlers; at once where nothing would activate
// it (no window manager). Input events wait meanwhile.
bool waitUntilActive(QWidget* window, int timeoutMs);

// Keeps `window`'s caption empty on screen: a title bar with no text at all.
// Qt puts the application's name in an empty title on X11; this writes the
// empty name over it each time the window is shown.
void keepCaptionEmpty(QWidget* window);

}  // namespace orvelin::platform
