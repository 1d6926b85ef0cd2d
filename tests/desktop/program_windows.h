#pragma once
// The real program started as a process on a test desktop, and its two
// windows as the window manager sees them.

#include "desktop_session.h"

#include <QProcess>

namespace orvelin::desktop {

class ProgramOnDesktop {
public:
    ProgramOnDesktop(DesktopSession& desktop, const QString& program);
    ~ProgramOnDesktop();

    QProcess& process() { return process_; }
    // Waits until both windows are managed; false if they never are.
    bool waitForWindows(int timeoutMs);
    WindowId mainWindow() const { return main_; }
    WindowId dialog() const { return dialog_; }

    // What the window manager says of the dialog and the main window, for
    // failure messages.
    QString describe();

private:
    void findWindows();

    DesktopSession& desktop_;
    QProcess process_;
    WindowId main_ = 0;
    WindowId dialog_ = 0;
};

}  // namespace orvelin::desktop
