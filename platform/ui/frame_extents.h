#pragma once
// The frame and title bar the window manager puts around a top-level window.
// On X11 only the window manager knows them: asked for before the window is
// mapped (_NET_REQUEST_FRAME_EXTENTS) and published after (_NET_FRAME_EXTENTS).

#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

namespace orvelin::platform {

// The frame around `window` as the window manager reports it; nothing where
// it cannot tell (another platform, no window manager, no answer in time).
std::optional<QMargins> windowManagerFrame(QWidget* window);

// The window's outer geometry, frame and caption included: from the window
// manager's answer when there is one, else as the toolkit knows it.
QRect outerGeometry(QWidget* window);

}  // namespace orvelin::platform
