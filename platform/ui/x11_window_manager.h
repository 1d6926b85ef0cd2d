#pragma once
// What only an X11 window manager knows or does, asked through the toolkit's
// own connection to the X server. Built where xcb is there; elsewhere, or when
// the program does not run on X11, each answer is "nothing to tell" and the
// placement rules take the toolkit's word.
//
// Window managers differ in what they answer and when, and some never answer
// at all: nothing here waits longer than a fraction of a second, and every
// answer may be "nothing to tell".

#include <QMargins>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace orvelin::platform::x11 {

// The longest the program waits for a window manager's answer.
inline constexpr int kAnswerTimeoutMs = 150;

#if defined(ORVELIN_HAVE_XCB)

// The frame the window manager gives `window`, in the screen's own pixels: as
// published, else, for a window not yet shown, asked for and waited for
// briefly. Nothing where it cannot tell.
std::optional<QMargins> frame(QWidget* window);

// `window`'s own area on screen, in the screen's own pixels, as the X server
// has it: nothing while it is not on screen or not yet taken in by the
// window manager.
std::optional<QRect> screenGeometry(QWidget* window);

// Writes an empty name over the one Qt gave the window on screen.
void writeEmptyCaption(QWidget* window);

// Asks the window manager to activate `window` (_NET_ACTIVE_WINDOW), where
// it takes such requests.
void askToActivate(QWidget* window);

// Whether the program runs on X11 with no window manager, so that nobody
// will activate or frame its windows.
bool withoutWindowManager();

// Calls `changed` (later, from the event loop) each time the window manager
// takes `window` in or publishes its frame anew, as long as `changed`
// returns true.
void onFramePublished(QWidget* window, std::function<bool()> changed);

#else

inline std::optional<QMargins> frame(QWidget*) { return std::nullopt; }
inline std::optional<QRect> screenGeometry(QWidget*) { return std::nullopt; }
inline void writeEmptyCaption(QWidget*) {}
inline void askToActivate(QWidget*) {}
inline bool withoutWindowManager() { return false; }
inline void onFramePublished(QWidget*, std::function<bool()>) {}

#endif

}  // namespace orvelin::platform::x11
