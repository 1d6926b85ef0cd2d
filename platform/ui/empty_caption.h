#pragma once
// A window whose title bar shows no text at all.

class QWidget;

namespace orvelin::platform {

// Keeps `window`'s caption empty on screen. Qt puts the application's name
// in an empty title on X11; this writes the empty name over it each time the
// window is shown.
void keepCaptionEmpty(QWidget* window);

}  // namespace orvelin::platform
