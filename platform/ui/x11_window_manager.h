#pragma once
// What only an X11 window manager knows or does, asked through the toolkit's
// own connection to the X server. Built where xcb is there; elsewhere, or when
// the program does not run on X11, each answer is "nothing to tell" and the
// placement rules take the toolkit's word.

#include <QMargins>
#include <optional>

class QWidget;

namespace orvelin::platform::x11 {

// How long the program waits for the window manager to take a window in or
// let go of it, and for the activation that follows.
inline constexpr int kWindowManagerTimeoutMs = 2000;

#if defined(ORVELIN_HAVE_XCB)

// The frame the window manager gives `window`: as published, else asked for
// and waited for. Nothing where it cannot tell.
std::optional<QMargins> frame(QWidget* window);

// Writes an empty name over the one Qt gave the window on screen.
void writeEmptyCaption(QWidget* window);

// Whether `window` is shown on X11 with a window manager running, so that
// hiding it takes the window manager's turn.
bool shownUnderWindowManager(QWidget* window);

// Waits (at most kWindowManagerTimeoutMs) until the window manager manages
// `window`, or with `managed` false, has let go of it.
void waitUntilManaged(QWidget* window, bool managed);

#else

inline std::optional<QMargins> frame(QWidget*) { return std::nullopt; }
inline void writeEmptyCaption(QWidget*) {}
inline bool shownUnderWindowManager(QWidget*) { return false; }
inline void waitUntilManaged(QWidget*, bool) {}

#endif

}  // namespace orvelin::platform::x11
