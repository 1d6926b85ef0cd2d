#pragma once
// Whether the program can show a window at all, checked before the toolkit
// starts: without a display, or with one that is named but does not answer,
// the toolkit aborts instead of reporting.

#include <string>

namespace orvelin::app {

// Empty when a display answers (or a platform was chosen explicitly);
// otherwise the one line that says what is wrong and how to start. With no
// platform chosen and only a Wayland compositor answering, it chooses Wayland.
std::string displayProblem(int argc, char** argv);

}  // namespace orvelin::app
