// What the toolkit does not give on Windows: the system's own Open and Save
// dialogs, which keep no history of ours, and a fixed border beside a
// working maximise box. Elsewhere these do nothing.
#pragma once

#include "prompts.h"

#include <optional>

class QWidget;

namespace orvelin::platform {

// Takes the sizing frame off a top-level window: the frame cannot be dragged
// to another size, while its title bar keeps every button it has.
void keepBorderFixed(QWidget* window);

// Empties the title bar's text: Qt's Windows plugin writes the program's name
// into a window whose title is empty.
void clearSystemCaption(QWidget* window);

#if defined(_WIN32)
// The chosen path in the system's form, or nothing when the user cancelled.
std::optional<QString> systemFileDialog(const FileDialogRequest& request);
#endif

}  // namespace orvelin::platform
