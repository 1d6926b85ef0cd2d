#pragma once
// A desktop of the test's own: a fresh Xvfb display (found with -displayfd,
// so parallel tests never collide) with a window manager of the test's choice
// managing it (openbox unless ORVELIN_DESKTOP_WM names another: xfwm4,
// metacity, icewm, fluxbox, or none), and its own HOME and runtime folder.
// Real X input goes through xdotool.

#include "x_probe.h"

#include <QProcess>
#include <QPoint>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace orvelin::desktop {

class DesktopSession {
public:
    explicit DesktopSession(QSize screenSize = QSize(1280, 1024), const QString& windowManager = QString());
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty when the display and its window manager are up; else what failed.
    QString failure() const { return failure_; }
    QString display() const { return display_; }
    QSize screenSize() const { return screenSize_; }
    // The window manager's name as the tests know it; "none" for none.
    QString windowManager() const { return windowManager_; }
    bool managed() const { return windowManager_ != QLatin1String("none"); }
    // Where a window of this outer size goes when centred on the screen.
    QPoint centredOuterPosition(const Rect& outer) const;

    // For programs started on this desktop: DISPLAY, HOME, XDG_RUNTIME_DIR and
    // the xcb platform.
    QProcessEnvironment environment() const;
    // One more variable for programs started here (QT_SCALE_FACTOR, say).
    void setEnvironment(const QString& name, const QString& value) { extra_.insert(name, value); }
    // Sets the same in this process, for a test that shows its windows here.
    void enterInThisProcess() const;

    XProbe& probe() { return *probe_; }

    // Runs a tool (xdotool, wmctrl, import) on this display and waits for it.
    bool run(const QString& program, const QStringList& arguments);

private:
    bool startServer();
    bool startWindowManager();

    QSize screenSize_;
    QString windowManager_;
    QString display_;
    QString failure_;
    QProcessEnvironment extra_;
    QTemporaryDir home_;
    QTemporaryDir runtime_;
    QProcess server_;
    QProcess windowManagerProcess_;
    std::unique_ptr<XProbe> probe_;
};

// The window manager ORVELIN_DESKTOP_WM names, openbox by default.
QString windowManagerFromEnvironment();

// Polls `condition` until it holds or `timeoutMs` passes, keeping this
// process's own events running. Returns whether it held.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs);

}  // namespace orvelin::desktop

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <typename Condition>
bool orvelin::desktop::waitFor(Condition condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}
