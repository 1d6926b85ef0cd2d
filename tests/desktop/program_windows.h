#pragma once
// The real program started as a process on a test desktop, and its two
// windows as the window manager sees them.

#include "desktop_session.h"

#include <QProcess>
#include <QStringList>
#include <functional>

namespace orvelin::desktop {

class ProgramOnDesktop {
public:
    // `environment` ("NAME=value") is added to the desktop's; `inChild` runs
    // in the child just before the program starts (to close descriptors).
    ProgramOnDesktop(DesktopSession& desktop, const QString& program, const QStringList& environment = {},
                     std::function<void()> inChild = {});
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
