// The program started as a person starts it, again and again, under a real
// window manager (openbox unless ORVELIN_DESKTOP_WM names another, or
// "none"): the session code dialog must come up in front, active and focused,
// at its centred place by its outer frame, with an empty caption, declared as
// the main window's dialog, and stay so; a click on the main window, or one of
// its menus closed with Escape, must bring it back without moving it; the code
// typed must be the one accepted (a text encoded in the window equals
// orvelin-codec's result with that code); closing the main window ends the run
// with 0. Each start prints how long the dialog took to come up.
// ORVELIN_DESKTOP_STARTS sets the number of starts per screen;
// ORVELIN_DESKTOP_PROGRAM runs another build of the program instead.

#include "desktop_session.h"
#include "program_windows.h"

#include "platform/codepage/cp1251.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

using namespace orvelin::desktop;

namespace {

constexpr int kWindowsTimeoutMs = 20000;
constexpr int kSettleMs = 400;
const QString kText = QStringLiteral("Orvelin desktop 42");

// The program under test: this build's, or another build's for comparison.
QString programUnderTest() {
    const QString other = qEnvironmentVariable("ORVELIN_DESKTOP_PROGRAM");
    return other.isEmpty() ? QStringLiteral(ORVELIN_PROGRAM) : other;
}

int startsPerScreen() {
    bool ok = false;
    const int starts = qEnvironmentVariableIntValue("ORVELIN_DESKTOP_STARTS", &ok);
    return ok && starts > 0 ? starts : 1;
}

bool dialogInFrontAndActive(DesktopSession& desktop, ProgramOnDesktop& program) {
    XProbe& x = desktop.probe();
    const WindowId dialog = program.dialog();
    if (!x.viewable(dialog) || x.inputFocus() != dialog) return false;
    // With no window manager there is no frame, stacking list or active window.
    if (!desktop.managed()) return true;
    const auto frame = x.frameExtents(dialog);
    return frame && frame->top > 0 && x.activeWindow() == dialog &&
           x.stackIndex(dialog) > x.stackIndex(program.mainWindow());
}

// Whether a menu of the program is on screen (an override-redirect window).
bool menuShown(DesktopSession& desktop, ProgramOnDesktop& program) {
    XProbe& x = desktop.probe();
    for (const WindowId window : x.rootChildren())
        if (x.pid(window) == long(program.process().processId()) && x.viewable(window) && x.isMenu(window)) return true;
    return false;
}

// An empty title bar: no name at all, or (where the window manager would
// show a placeholder for an empty one) nothing but spaces.
bool captionShowsNothing(const std::optional<std::string>& name) {
    return name && name->find_first_not_of(' ') == std::string::npos;
}

// What orvelin-codec makes of `text` with `code`, as UTF-8 the way the
// window's editor copies it.
QByteArray codecEncoded(const QString& text, const QString& code) {
    QProcess codec;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVELIN_CODE"), code);
    codec.setProcessEnvironment(environment);
    codec.start(QStringLiteral(ORVELIN_CODEC), {QStringLiteral("encode")});
    const std::string bytes = orvelin::cp1251::fromUtf16(text.toStdU16String());
    codec.write(bytes.data(), qint64(bytes.size()));
    codec.closeWriteChannel();
    if (!codec.waitForFinished(10000) || codec.exitCode() != 0) return "(orvelin-codec failed)";
    const QByteArray encoded = codec.readAllStandardOutput();
    return QString::fromStdU16String(orvelin::cp1251::toUtf16(std::string_view(encoded.data(), encoded.size())))
        .toUtf8();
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
    QTest::addColumn<QString>("scale");
    QTest::newRow("1024x768") << QSize(1024, 768) << QStringLiteral("1");
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QStringLiteral("1");
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QStringLiteral("1");
    QTest::newRow("1920x1200 at scale 1.5") << QSize(1920, 1200) << QStringLiteral("1.5");
    QTest::newRow("2560x1600 at scale 2") << QSize(2560, 1600) << QStringLiteral("2");
}

void DesktopStartupTest::everyStartShowsTheDialogInFrontAtItsPlace() {
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    DesktopSession desktop(screen);
    if (!desktop.failure().isEmpty() && desktop.failure().contains(QLatin1String("is it installed")))
        QSKIP(qPrintable(desktop.failure()));
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
    desktop.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), scale);
    XProbe& x = desktop.probe();
    // The toolkit's coordinates are whole numbers at its scale: in screen
    // pixels a place can be off by less than one of them.
    const int slack = scale == QLatin1String("1") ? 0 : 1;
    auto near = [slack](const QPoint& a, const QPoint& b) {
        return std::abs(a.x() - b.x()) <= slack && std::abs(a.y() - b.y()) <= slack;
    };
    auto topLeft = [](const Rect& r) { return QPoint(r.x, r.y); };
    QList<qint64> startupMs;

    for (int start = 1; start <= startsPerScreen(); ++start) {
        const QString at = QStringLiteral("%1, start %2: ").arg(desktop.windowManager()).arg(start);
        QElapsedTimer clock;
        clock.start();
        ProgramOnDesktop program(desktop, programUnderTest());
        QVERIFY2(program.waitForWindows(kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("no windows; ") + program.describe() + QStringLiteral("; said: ") +
                            QString::fromLocal8Bit(program.process().readAllStandardError())));
        const bool shown = waitFor([&] { return dialogInFrontAndActive(desktop, program); }, kWindowsTimeoutMs);
        startupMs.append(clock.elapsed());
        QVERIFY2(shown, qPrintable(at + program.describe()));

        // A window shown before the window manager published its owner's
        // frame is put right once the frame is known (fluxbox on a loaded
        // machine): the centred place is waited for, then must hold.
        const auto centred = [&](WindowId window) {
            const Rect place = x.outerRect(window);
            return near(topLeft(place), desktop.centredOuterPosition(place));
        };
        QVERIFY2(waitFor([&] { return centred(program.dialog()); }, kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("dialog not centred: ") + program.describe()));
        QVERIFY2(waitFor([&] { return centred(program.mainWindow()); }, kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("main window not centred: ") + program.describe()));
        const Rect dialogAtFirst = x.outerRect(program.dialog());
        QVERIFY2(captionShowsNothing(x.netWmName(program.dialog())), x.netWmName(program.dialog()).value_or("(no name)").c_str());
        QCOMPARE(x.transientFor(program.dialog()), program.mainWindow());

        QTest::qWait(kSettleMs);
        QVERIFY2(dialogInFrontAndActive(desktop, program),
                 qPrintable(at + QStringLiteral("after a while: ") + program.describe()));
        QVERIFY2(x.outerRect(program.dialog()) == dialogAtFirst,
                 qPrintable(at + QStringLiteral("moved from %1 after a while: ").arg(QString::fromStdString(dialogAtFirst.toString())) + program.describe()));
        QVERIFY2(captionShowsNothing(x.netWmName(program.dialog())), x.netWmName(program.dialog()).value_or("(no name)").c_str());

        // A click in the main window's editor: the dialog comes back, unmoved.
        const Rect mainClient = x.clientRect(program.mainWindow());
        const double factor = scale.toDouble();
        QVERIFY(desktop.run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(mainClient.x + 40),
                             QString::number(mainClient.y + 200), QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(kSettleMs);
        QVERIFY2(waitFor([&] { return dialogInFrontAndActive(desktop, program); }, kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("after a click on the main window: ") + program.describe()));
        QCOMPARE(x.outerRect(program.dialog()), dialogAtFirst);
        QVERIFY2(captionShowsNothing(x.netWmName(program.dialog())), x.netWmName(program.dialog()).value_or("(no name)").c_str());

        // The main window's first menu, opened with a click and closed with
        // Escape: the dialog comes back, unmoved.
        QVERIFY(desktop.run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(mainClient.x + int(15 * factor)),
                             QString::number(mainClient.y + int(8 * factor)), QStringLiteral("click"),
                             QStringLiteral("1")}));
        if (waitFor([&] { return menuShown(desktop, program); }, 500))
            QVERIFY(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
        QTest::qWait(kSettleMs);
        QVERIFY2(waitFor([&] { return dialogInFrontAndActive(desktop, program); }, kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("after a menu closed with Escape: ") + program.describe()));
        QCOMPARE(x.outerRect(program.dialog()), dialogAtFirst);

        // The keyboard reaches the code field: the code and Enter hand over.
        const QString code = QStringLiteral("Kq%1z8w").arg(start);
        QVERIFY(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("type"), code}));
        QVERIFY(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(waitFor(
                     [&] {
                         return !x.viewable(program.dialog()) &&
                                (desktop.managed() ? x.activeWindow() == program.mainWindow()
                                                   : x.inputFocus() == program.mainWindow());
                     },
                     kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("after the code and Enter: ") + program.describe()));

        // The code accepted is the one typed: a text encoded in the window
        // (Правка → Кодировать from the keyboard) is what orvelin-codec makes
        // of it with that code.
        auto clickInEditor = [&] {
            return desktop.run(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QString::number(mainClient.x + 40),
                                QString::number(mainClient.y + 200), QStringLiteral("click"), QStringLiteral("1")});
        };
        QVERIFY(clickInEditor());
        QVERIFY(desktop.run(QStringLiteral("xdotool"), {QStringLiteral("type"), kText}));
        auto key = [&](const char* keys) {
            return desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)});
        };
        QTest::qWait(100);
        QVERIFY(key("F10"));
        QTest::qWait(100);
        QVERIFY(key("Right"));
        // Правка opens with its first item chosen, at once or with Down;
        // Up wraps round to the last (Декодировать), and once more is Кодировать.
        if (!waitFor([&] { return menuShown(desktop, program); }, 500)) QVERIFY(key("Down"));
        QVERIFY2(waitFor([&] { return menuShown(desktop, program); }, 2000), qPrintable(at + QStringLiteral("no Правка menu")));
        for (const char* keys : {"Up", "Up", "Return"}) QVERIFY(key(keys));
        // A click puts the keyboard back in the editor, whatever the menus left.
        QVERIFY(waitFor([&] { return !menuShown(desktop, program); }, 2000));
        QVERIFY(clickInEditor());
        for (const char* keys : {"ctrl+a", "ctrl+c"}) QVERIFY(key(keys));
        const QByteArray expected = codecEncoded(kText, code);
        QByteArray copied;
        waitFor(
            [&] {
                copied = QByteArray::fromStdString(x.clipboardText(1000).value_or(std::string()));
                return copied == expected;
            },
            5000);
        QCOMPARE(copied, expected);

        if (desktop.managed())
            QVERIFY(desktop.run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"),
                                                           QStringLiteral("0x") + QString::number(program.mainWindow(), 16)}));
        else
            x.askToClose(program.mainWindow());
        QVERIFY2(waitFor([&] { return program.process().state() == QProcess::NotRunning; }, kWindowsTimeoutMs),
                 qPrintable(at + QStringLiteral("still running after closing its main window: ") + program.describe()));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
    }
    std::sort(startupMs.begin(), startupMs.end());
    qInfo("start-up under %s, %s: dialog in front after %lld ms (median of %lld, slowest %lld ms)",
          qPrintable(desktop.windowManager()), QTest::currentDataTag(),
          startupMs.at(startupMs.size() / 2), qlonglong(startupMs.size()), startupMs.last());
}

QTEST_GUILESS_MAIN(DesktopStartupTest)
#include "test_desktop_startup.moc"
