#pragma once
// The menu bar reached from the keyboard as on the platform the forms were
// designed for: Alt pressed and released alone highlights the first menu, F10
// opens it, and the arrows walk the bar; Alt with a letter never types the
// letter into the window's controls.

class QMenuBar;
class QWidget;

namespace orvelin::platform {

void reachMenusByKeyboard(QWidget* window, QMenuBar* bar);

}  // namespace orvelin::platform
