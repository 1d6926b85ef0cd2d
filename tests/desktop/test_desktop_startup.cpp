// The program started as a person starts it, again and again, under a real
// window manager: the session code dialog must come up in front, active and
// focused, at its centred place by its outer frame, with an empty caption, and
// stay so; a click on the main window must bring it back without moving it or
// giving it a caption; typing the code and Enter must reach it; closing the
// main window ends the run with 0.
// ORVELIN_DESKTOP_STARTS sets the number of starts per screen size.

#include "desktop_session.h"
#include "program_windows.h"

#include <QTest>
#include <memory>

using namespace orvelin::desktop;

namespace {

constexpr int kWindowsTimeoutMs = 20000;
constexpr int kSettleMs = 400;

int startsPerScreen() {
    bool ok = false;
    const int starts = qEnvironmentVariableIntValue("ORVELIN_DESKTOP_STARTS", &ok);
    return ok && starts > 0 ? starts : 4;
}

bool dialogInFrontAndActive(ProgramOnDesktop& program, XProbe& x) {
    const WindowId dialog = program.dialog();
    const auto frame = x.frameExtents(dialog);
    return x.viewable(dialog) && frame && frame->top > 0 && x.activeWindow() == dialog && x.inputFocus() == dialog &&
           x.stackIndex(dialog) > x.stackIndex(program.mainWindow());
}

}  // namespace

class DesktopStartupTest : public QObject {
    Q_OBJECT

private slots:
    void everyStartShowsTheDialogInFrontAtItsPlace_data();
    void everyStartShowsTheDialogInFrontAtItsPlace();
};

void DesktopStartupTest::everyStartShowsTheDialogInFrontAtItsPlace_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1280x1024") << QSize(1280, 1024);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void DesktopStartupTest::everyStartShowsTheDialogInFrontAtItsPlace() {
    QFETCH(QSize, screen);
    DesktopSession desktop(screen);
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    XProbe& x = desktop.probe();

    for (int start = 1; start <= startsPerScreen(); ++start) {
        const QString at = QStringLiteral("start %1: ").arg(start);
        ProgramOnDesktop program(desktop, QStringLiteral(ORVELIN_PROGRAM));
        QVERIFY2(program.waitForWindows(kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("no windows; ") + program.describe() + QStringLiteral("; said: ") +
                            QString::fromLocal8Bit(program.process().readAllStandardError())));
        const bool shown = waitFor([&] { return dialogInFrontAndActive(program, x); }, kWindowsTimeoutMs);
        QVERIFY2(shown, qPrintable(at + program.describe()));

        const Rect dialogAtFirst = x.outerRect(program.dialog());
        QCOMPARE(QPoint(dialogAtFirst.x, dialogAtFirst.y), desktop.centredOuterPosition(dialogAtFirst));
        const Rect mainOuter = x.outerRect(program.mainWindow());
        QCOMPARE(QPoint(mainOuter.x, mainOuter.y), desktop.centredOuterPosition(mainOuter));
        QCOMPARE(x.netWmName(program.dialog()).value_or("(no name)"), std::string());

        QTest::qWait(kSettleMs);
        QVERIFY2(dialogInFrontAndActive(program, x), qPrintable(at + QStringLiteral("after a while: ") + program.describe()));
        QCOMPARE(x.outerRect(program.dialog()), dialogAtFirst);
        QCOMPARE(x.netWmName(program.dialog()).value_or("(no name)"), std::string());

        // A click in the main window's editor: the dialog comes back, unmoved.
        const Rect mainClient = x.clientRect(program.mainWindow());
        QVERIFY(desktop.run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(mainClient.x + 40),
                             QString::number(mainClient.y + 200), QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(kSettleMs);
        QVERIFY2(waitFor([&] { return dialogInFrontAndActive(program, x); }, kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("after a click on the main window: ") + program.describe()));
        QCOMPARE(x.outerRect(program.dialog()), dialogAtFirst);
        QCOMPARE(x.netWmName(program.dialog()).value_or("(no name)"), std::string());

        // The keyboard reaches the code field: the code and Enter hand over.
        QVERIFY(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("secret7")}));
        QVERIFY(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(waitFor([&] { return !x.viewable(program.dialog()) && x.activeWindow() == program.mainWindow(); },
                         kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("after the code and Enter: ") + program.describe()));

        QVERIFY(desktop.run(QStringLiteral("wmctrl"),
                            {QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("0x") + QString::number(program.mainWindow(), 16)}));
        QVERIFY2(waitFor([&] { return program.process().state() == QProcess::NotRunning; }, kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("still running after closing its main window: ") + program.describe()));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
    }
}

QTEST_GUILESS_MAIN(DesktopStartupTest)
#include "test_desktop_startup.moc"
