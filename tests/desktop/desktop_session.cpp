#include "desktop_session.h"

#include <QFile>
#include <algorithm>

namespace orvelin::desktop {

namespace {

constexpr int kStartTimeoutMs = 15000;

// What would tie a program on the test's desktop to the person's own session.
constexpr const char* kLeftOut[] = {"WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                    "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"};

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

}  // namespace

DesktopSession::DesktopSession(QSize screenSize) : screenSize_(screenSize) {
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!home_.isValid() || !runtime_.isValid()) {
        failure_ = QStringLiteral("no temporary folders");
        return;
    }
    if (startServer()) startWindowManager();
}

DesktopSession::~DesktopSession() {
    probe_.reset();
    stop(windowManager_);
    stop(server_);
}

bool DesktopSession::startServer() {
    const QString screen = QStringLiteral("%1x%2x24").arg(screenSize_.width()).arg(screenSize_.height());
    server_.setProcessChannelMode(QProcess::SeparateChannels);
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
            server_.waitForReadyRead(50);
            number += server_.readAllStandardOutput();
            return number.contains('\n') || server_.state() == QProcess::NotRunning;
        },
        kStartTimeoutMs);
    if (!told || !number.contains('\n')) {
        failure_ = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
        return false;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    probe_ = std::make_unique<XProbe>(display_.toStdString());
    if (!probe_->connected()) {
        failure_ = QStringLiteral("cannot connect to ") + display_;
        return false;
    }
    return true;
}

bool DesktopSession::startWindowManager() {
    windowManager_.setProcessEnvironment(environment());
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(kStartTimeoutMs)) {
        failure_ = QStringLiteral("openbox did not start (is it installed?)");
        return false;
    }
    if (!waitFor([this] { return probe_->windowManagerRunning(); }, kStartTimeoutMs)) {
        failure_ = QStringLiteral("openbox never took over ") + display_;
        return false;
    }
    return true;
}

QPoint DesktopSession::centredOuterPosition(const Rect& outer) const {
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
    return environment;
}

void DesktopSession::enterInThisProcess() const {
    const QProcessEnvironment env = environment();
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
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace orvelin::desktop
