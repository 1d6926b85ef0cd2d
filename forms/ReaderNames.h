#pragma once
// The names screen readers say for the windows' controls, given once the
// windows exist: each from the window's own texts.

class QWidget;

namespace orvelin::forms {

// Before the windows exist: the session code dialog, a plain window
// otherwise, is presented as the dialog it is.
void presentWindowsToReaders();

// Names the controls of the session code dialog, the main window or the
// About window (told apart by their object names); other windows' tool
// buttons are named by their hints.
void nameControlsForReaders(QWidget* window);

}  // namespace orvelin::forms
