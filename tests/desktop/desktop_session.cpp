/*
 * Starts and stops a private X desktop for tests. The constructor checks its temporary folders,
 * launches Xvfb, reads the display number Xvfb writes back, and connects an XProbe to that
 * display. Unless the manager is "none", it then launches the chosen window manager and waits
 * until the probe sees it running. Each child runs in a process group of its own, so stop() can
 * signal the child together with anything it started. Any failure is kept as text in failure_, and
 * the later steps are skipped. Children get their variables from environment();
 * enterInThisProcess() copies them into this process.
 */
#include "desktop_session.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace orvelin::desktop {

namespace {

// One limit, applied separately to each wait: Xvfb starting, Xvfb naming its display, the window
// manager starting and the window manager taking over.
constexpr int kStartTimeoutMs = 15000;

// What would tie a program on the test's desktop to the person's own session.
constexpr const char* kLeftOut[] = {"WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                    "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"};

// Stops a process started in a group of its own, with what it started (the
// session bus dbus-run-session starts for xfwm4).
void stop(QProcess& process) {
    // A process that never started has no id, and kill(-0) would signal this test's own process
    // group.
    if (process.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    // The group gets three seconds to end after SIGTERM before SIGKILL is sent.
    if (!process.waitForFinished(3000)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(3000);
    }
}

// How each window manager is started on its own: no session manager, no
// compositor; xfwm4 needs a session bus of its own.
QStringList windowManagerCommand(const QString& name) {
    // Unknown names give an empty list, which startWindowManager reports as a failure. "none" also
    // gives an empty list, but the constructor never asks for it.
    if (name == QLatin1String("openbox")) return {QStringLiteral("openbox"), QStringLiteral("--sm-disable")};
    if (name == QLatin1String("xfwm4"))
        return {QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("xfwm4"),
                QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")};
    if (name == QLatin1String("metacity"))
        return {QStringLiteral("metacity"), QStringLiteral("--sm-disable"), QStringLiteral("--no-composite")};
    if (name == QLatin1String("icewm")) return {QStringLiteral("icewm")};
    if (name == QLatin1String("fluxbox")) return {QStringLiteral("fluxbox")};
    return {};
}

}  // namespace

// An unset or empty variable both fall back to openbox.
QString windowManagerFromEnvironment() {
    const QString named = qEnvironmentVariable("ORVELIN_DESKTOP_WM");
    return named.isEmpty() ? QStringLiteral("openbox") : named;
}

DesktopSession::DesktopSession(QSize screenSize, const QString& windowManager)
    : screenSize_(screenSize), windowManager_(windowManager.isEmpty() ? windowManagerFromEnvironment() : windowManager) {
    // Limits the runtime folder to its owner, as XDG_RUNTIME_DIR expects.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!home_.isValid() || !runtime_.isValid()) {
        failure_ = QStringLiteral("no temporary folders");
        return;
    }
    // startWindowManager's result is not needed here, because failure_ already holds whatever went
    // wrong.
    if (startServer() && managed()) startWindowManager();
}

DesktopSession::~DesktopSession() {
    // The probe's connection is closed first, while the server it talks to is still up.
    probe_.reset();
    stop(windowManagerProcess_);
    stop(server_);
}

bool DesktopSession::startServer() {
    // For example, 1280 by 1024 gives "1280x1024x24", a 24-bit screen.
    const QString screen = QStringLiteral("%1x%2x24").arg(screenSize_.width()).arg(screenSize_.height());
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    // This runs in the child before exec and makes the child the leader of a new group, which
    // stop() relies on.
    server_.setChildProcessModifier([] { ::setpgid(0, 0); });
    // With -displayfd 1, Xvfb picks a free display number and writes it to its standard output,
    // which is read below. -noreset keeps the server up when its last client leaves.
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server_.waitForStarted(kStartTimeoutMs)) {
        failure_ = QStringLiteral("Xvfb did not start (is it installed?)");
        return false;
    }
    QByteArray number;
    const bool told = waitFor(
        [&] {
            // Output can arrive in pieces, so it is gathered in 50 ms slices until a newline ends
            // the number or the server exits.
            server_.waitForReadyRead(50);
            number += server_.readAllStandardOutput();
            return number.contains('\n') || server_.state() == QProcess::NotRunning;
        },
        kStartTimeoutMs);
    // If the server exits, the wait ends without a newline and there is no number, so the server's
    // error output explains why.
    if (!told || !number.contains('\n')) {
        failure_ = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
        return false;
    }
    // For example, "99\n" trims to "99" and gives the display ":99".
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    probe_ = std::make_unique<XProbe>(display_.toStdString());
    if (!probe_->connected()) {
        failure_ = QStringLiteral("cannot connect to ") + display_;
        return false;
    }
    return true;
}

bool DesktopSession::startWindowManager() {
    const QStringList command = windowManagerCommand(windowManager_);
    if (command.isEmpty()) {
        failure_ = QStringLiteral("unknown window manager ") + windowManager_;
        return false;
    }
    if (windowManager_ == QLatin1String("fluxbox")) {
        // Without a wallpaper tool fluxbox says so in a window of its own,
        // which would take the activation from the program under test.
        QDir(home_.path()).mkpath(QStringLiteral(".fluxbox"));
        QFile overlay(home_.filePath(QStringLiteral(".fluxbox/overlay")));
        if (overlay.open(QIODevice::WriteOnly)) overlay.write("background: none\n");
    }
    // The manager gets the test's HOME, which is where the fluxbox overlay was written.
    windowManagerProcess_.setProcessEnvironment(environment());
    windowManagerProcess_.setStandardOutputFile(QProcess::nullDevice());
    windowManagerProcess_.setStandardErrorFile(QProcess::nullDevice());
    windowManagerProcess_.setChildProcessModifier([] { ::setpgid(0, 0); });
    windowManagerProcess_.start(command.first(), command.mid(1));
    if (!windowManagerProcess_.waitForStarted(kStartTimeoutMs)) {
        failure_ = windowManager_ + QStringLiteral(" did not start (is it installed?)");
        return false;
    }
    // waitForStarted only shows that the program launched. The manager is in charge once the probe
    // reports one running on the display.
    if (!waitFor([this] { return probe_->windowManagerRunning(); }, kStartTimeoutMs)) {
        failure_ = windowManager_ + QStringLiteral(" never took over ") + display_;
        return false;
    }
    return true;
}

QPoint DesktopSession::centredOuterPosition(const Rect& outer) const {
    // A window wider than the screen would get a negative position, so it is clamped to 0. For
    // example, (1280 - 1400) / 2 = -60 becomes 0.
    return {std::max(0, (screenSize_.width() - outer.width) / 2),
            std::max(0, (screenSize_.height() - outer.height) / 2)};
}

QProcessEnvironment DesktopSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char* name : kLeftOut) environment.remove(QString::fromLatin1(name));
    // extra_ goes in last, so setEnvironment can override the display variables or put back one
    // that kLeftOut removed.
    environment.insert(extra_);
    return environment;
}

void DesktopSession::enterInThisProcess() const {
    const QProcessEnvironment env = environment();
    // Only these four variables are copied into this process; entries from extra_ are not.
    for (const char* name : {"DISPLAY", "HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    for (const char* name : kLeftOut) qunsetenv(name);
}

bool DesktopSession::run(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000)) return false;
    // Waits while this process's own windows keep answering the X server.
    waitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000);
    // Success needs a normal exit with code 0; a crash or a nonzero code counts as failure.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace orvelin::desktop
