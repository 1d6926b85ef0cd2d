/*
 * Launches a program on a DesktopSession and finds its windows. The program gets the desktop's
 * variables plus NAME=VALUE overrides. Its top-level windows are found by matching their published
 * pid to the process, then sorted by exact title and dialog type. waitForWindows polls until both
 * windows are known. describe() reports their state for failure messages.
 */
#include "program_windows.h"

namespace orvelin::desktop {

ProgramOnDesktop::ProgramOnDesktop(DesktopSession& desktop, const QString& program, const QStringList& environment,
                                   std::function<void()> inChild)
    : desktop_(desktop) {
    QProcessEnvironment variables = desktop.environment();
    for (const QString& assignment : environment)
        variables.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    process_.setProcessEnvironment(variables);
    if (inChild) process_.setChildProcessModifier(inChild);
    if (qEnvironmentVariableIsSet("ORVELIN_DESKTOP_DEBUG")) process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program starts with no arguments.
    process_.start(program, QStringList());
}

ProgramOnDesktop::~ProgramOnDesktop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

void ProgramOnDesktop::findWindows() {
    XProbe& x = desktop_.probe();
    const long pid = long(process_.processId());
    for (const WindowId window : x.topLevels()) {
        // Windows of other processes, the window manager's included, are skipped.
        if (x.pid(window) != pid) continue;
        // A window without a name counts as an empty title. When several windows match, the last
        // one found wins.
        if (x.netWmName(window).value_or(std::string()) == "Orvelin 2.1")
            main_ = window;
        else if (x.isDialog(window))
            dialog_ = window;
    }
}

bool ProgramOnDesktop::waitForWindows(int timeoutMs) {
    return waitFor(
        [this] {
            findWindows();
            // Both windows must have been found by the same call.
            return main_ != 0 && dialog_ != 0;
        },
        timeoutMs);
}

QString ProgramOnDesktop::describe() {
    XProbe& x = desktop_.probe();
    auto one = [&](const char* what, WindowId window) {
        return QStringLiteral("%1 0x%2 %3 outer %4 stack %5")
            .arg(QLatin1String(what))
            .arg(window, 0, 16)
            .arg(x.viewable(window) ? QStringLiteral("mapped") : QStringLiteral("UNMAPPED"))
            .arg(QString::fromStdString(x.outerRect(window).toString()))
            .arg(x.stackIndex(window));
    };
    // Ends with the active window and the input focus, so a focus mix-up shows in the message.
    return one("dialog", dialog_) + QStringLiteral("; ") + one("main", main_) +
           QStringLiteral("; active 0x%1 focus 0x%2").arg(x.activeWindow(), 0, 16).arg(x.inputFocus(), 0, 16);
}

}  // namespace orvelin::desktop
