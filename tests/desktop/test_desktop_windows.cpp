// The windows in this process, shown on a desktop of the test's own under
// openbox (or the window manager ORVELIN_DESKTOP_WM names), driven with real X input: however the main window is activated
// while a code is awaited, the session code dialog comes back in front,
// active, at its place; the main window maximises (the editor taking the
// room) and restores; F10 and Alt reach the menus; Alt with a letter types
// nothing.

#include "desktop_session.h"
#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "platform/ui/application.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <memory>

using namespace orvelin::desktop;
using namespace orvelin::testing;

namespace {

// Every wait in these tests gives up after this many milliseconds; a wait that runs out makes the
// check around it fail.
constexpr int kTimeoutMs = 10000;

// Set in main just before the tests run and cleared just after; every helper below dereferences
// it, so they may only be called from within the tests.
DesktopSession* desktop = nullptr;

// The native handle of a top-level widget, which the probe and xdotool take as the X window id.
WindowId idOf(QWidget* window) { return WindowId(window->winId()); }

// The main window's menu bar and its menus.
QMenuBar* menuBar() { return control<QMenuBar>(Uwens, "aiu1"); }
// Menus are looked up by object name among the children of Uwens, so a renamed menu makes the
// lookup fail.
QMenu* menu(const char* name) { return control<QMenu>(Uwens, name); }

// All five must hold at once: the dialog mapped, the window manager's active window, stacked above
// Uwens (a higher index is nearer the top), Qt's active window, and its code field holding focus.
bool dialogInFront() {
    XProbe& x = desktop->probe();
    const WindowId dialog = idOf(Trivor);
    return x.viewable(dialog) && x.activeWindow() == dialog && x.stackIndex(dialog) > x.stackIndex(idOf(Uwens)) &&
           QApplication::activeWindow() == Trivor && codeField()->hasFocus();
}

// A one-line snapshot of both windows for failure messages; the two window ids are printed in
// hexadecimal so they can be compared with each other at a glance.
QString describe() {
    XProbe& x = desktop->probe();
    return QStringLiteral("dialog %1 stack %2 outer %3; main stack %4; active 0x%5 (dialog 0x%6); Qt active %7")
        .arg(x.viewable(idOf(Trivor)) ? QStringLiteral("mapped") : QStringLiteral("UNMAPPED"))
        .arg(x.stackIndex(idOf(Trivor)))
        .arg(QString::fromStdString(x.outerRect(idOf(Trivor)).toString()))
        .arg(x.stackIndex(idOf(Uwens)))
        .arg(x.activeWindow(), 0, 16)
        .arg(idOf(Trivor), 0, 16)
        .arg(QApplication::activeWindow() ? QString::fromLatin1(QApplication::activeWindow()->metaObject()->className())
                                          : QStringLiteral("none"));
}

// True only when the session reports the xdotool run as successful.
bool xdotool(const QStringList& arguments) { return desktop->run(QStringLiteral("xdotool"), arguments); }

// Moves the pointer to root coordinates and clicks the left button in a single xdotool run, so the
// click is real X input at that spot.
bool clickAt(const QPoint& point) {
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool key(const QString& keys) { return xdotool({QStringLiteral("key"), keys}); }

// The code accepted, then the main window activated by the window manager,
// with the keyboard in the editor.
bool acceptCodeAndWork(FormsFixture& forms) {
    // Waits for both Qt's active window and the editor's focus, since the keys sent afterwards go
    // wherever focus is.
    forms.acceptCode();
    return xdotool({QStringLiteral("windowactivate"), QString::number(idOf(Uwens))}) &&
           waitFor([] { return QApplication::activeWindow() == Uwens && mainEditor()->hasFocus(); }, kTimeoutMs);
}

// Settles the windows as start-up leaves them, with the dialog in front.
// A window manager frames the windows after they are shown and publishes
// the frames when it is ready; a dialog shown before its owner's frame was
// known is put right then, so the place is waited for, not sampled.
std::unique_ptr<FormsFixture> freshForms() {
    auto forms = std::make_unique<FormsFixture>();
    // The result is not checked here; the dialog test verifies it at its start, and the other
    // tests accept the code first.
    waitFor(dialogInFront, kTimeoutMs);
    waitFor(
        [] {
            const Rect place = desktop->probe().outerRect(idOf(Trivor));
            // The dialog's outer top-left must equal the position the session computes for
            // centring a frame of that size.
            return QPoint(place.x, place.y) == desktop->centredOuterPosition(place);
        },
        kTimeoutMs);
    return forms;
}

}  // namespace

// QtTest calls init before and cleanup after every test function and every data row, so each case
// starts from a new FormsFixture.
class DesktopWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { forms_ = freshForms(); }
    // The fixture is destroyed before the next init builds another, so two sets of forms are never
    // on screen together.
    void cleanup() { forms_.reset(); }

    void dialogComesBackInFrontAfterAnyActivation_data();
    void dialogComesBackInFrontAfterAnyActivation();
    void mainWindowMaximisesAndRestores();
    void keyboardReachesTheMenus_data();
    void keyboardReachesTheMenus();
    void altWithALetterTypesNothing();

private:
    std::unique_ptr<FormsFixture> forms_;
};

// Each row's string picks one branch of the activation in the test below.
void DesktopWindowsTest::dialogComesBackInFrontAfterAnyActivation_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("click on the title bar") << QStringLiteral("title bar");
    QTest::newRow("click in the editor") << QStringLiteral("editor");
    QTest::newRow("a menu opened and closed with Escape") << QStringLiteral("menu");
    QTest::newRow("activated by the window manager") << QStringLiteral("window manager");
    QTest::newRow("Alt+Tab") << QStringLiteral("alt+tab");
}

void DesktopWindowsTest::dialogComesBackInFrontAfterAnyActivation() {
    QFETCH(QString, how);
    QVERIFY2(dialogInFront(), qPrintable(QStringLiteral("at start: ") + describe()));
    XProbe& x = desktop->probe();
    // The dialog's place before the activation, compared at the end to show it did not move.
    const Rect dialogPlace = x.outerRect(idOf(Trivor));
    QCOMPARE(QPoint(dialogPlace.x, dialogPlace.y), desktop->centredOuterPosition(dialogPlace));
    const Rect main = x.clientRect(idOf(Uwens));

    if (how == QLatin1String("title bar")) {
        // Ten pixels above the client area lies in the window manager's frame: with the client at
        // (100, 130) the click goes to (160, 120).
        QVERIFY(clickAt(QPoint(main.x + 60, main.y - 10)));
    } else if (how == QLatin1String("editor")) {
        const QPoint inEditor = mainEditor()->mapToGlobal(QPoint(30, 200));
        QVERIFY(clickAt(inEditor));
    } else if (how == QLatin1String("menu")) {
        // The N1 menu's title in the menu bar, clicked at its centre in screen coordinates.
        const QRect file = menuBar()->actionGeometry(menu("N1")->menuAction());
        QVERIFY(clickAt(menuBar()->mapToGlobal(file.center())));
        QVERIFY2(waitFor([] { return menu("N1")->isVisible(); }, kTimeoutMs), qPrintable(describe()));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(waitFor([] { return !menu("N1")->isVisible(); }, kTimeoutMs));
    } else if (how == QLatin1String("window manager")) {
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QString::number(idOf(Uwens))}));
    } else {
        QVERIFY(key(QStringLiteral("alt+Tab")));
    }
    // Lets the activation reach the windows before polling; otherwise the wait could pass on the
    // state from before it.
    QTest::qWait(300);
    QVERIFY2(waitFor(dialogInFront, kTimeoutMs), qPrintable(describe()));
    // Exact equality: the dialog must come back at the same place and size.
    QCOMPARE(x.outerRect(idOf(Trivor)), dialogPlace);
}

void DesktopWindowsTest::mainWindowMaximisesAndRestores() {
    // Accepting the code lets the main window be activated; the wait confirms the window manager
    // made it active.
    forms_->acceptCode();
    XProbe& x = desktop->probe();
    const WindowId main = idOf(Uwens);
    QVERIFY(waitFor([&] { return x.activeWindow() == main; }, kTimeoutMs));
    // Both maximise actions must be allowed, or the window manager may ignore the request below.
    const std::vector<std::string> allowed = x.allowedActions(main);
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        QVERIFY2(std::find(allowed.begin(), allowed.end(), action) != allowed.end(), action);
    // The designed size and the status panel's place, taken before maximising, are what restoring
    // must give back.
    const QSize designed = Uwens->size();
    const QRect panel = control<QLabel>(Uwens, "StatusPanel0")->geometry();

    // wmctrl takes the window id in hexadecimal with -i, and -b add sets both maximised states in
    // one request.
    QVERIFY(desktop->run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"),
                                                    QStringLiteral("0x") + QString::number(main, 16),
                                                    QStringLiteral("-b"),
                                                    QStringLiteral("add,maximized_vert,maximized_horz")}));
    // Requiring a width beyond the designed one rules out a maximised flag with no change of size.
    QVERIFY(waitFor([&] { return Uwens->isMaximized() && Uwens->width() > designed.width(); }, kTimeoutMs));
    QTest::qWait(200);
    const Rect outer = x.outerRect(main);
    // The whole width of the screen; some window managers (icewm, fluxbox)
    // push a maximised window's side borders off it.
    QVERIFY2(outer.x <= 0 && outer.x + outer.width >= desktop->screenSize().width(), outer.toString().c_str());
    const QRect toolBar = control<QToolBar>(Uwens, "ToolBar1")->geometry();
    const QRect status = control<QStatusBar>(Uwens, "StatusBar1")->geometry();
    // The editor spans the full width from the row under the tool bar to the row above the status
    // bar: tool bar bottom 49 and status top 980 give y 50 and height 930.
    QCOMPARE(mainEditor()->geometry(),
             QRect(0, toolBar.bottom() + 1, Uwens->width(), status.top() - toolBar.bottom() - 1));
    QCOMPARE(status.bottom(), Uwens->height() - 1);
    QCOMPARE(control<QLabel>(Uwens, "StatusPanel0")->geometry(), panel);

    QVERIFY(desktop->run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"),
                                                    QStringLiteral("0x") + QString::number(main, 16),
                                                    QStringLiteral("-b"),
                                                    QStringLiteral("remove,maximized_vert,maximized_horz")}));
    // Restoring must give back exactly the designed size, not merely leave the maximised state.
    QVERIFY(waitFor([&] { return !Uwens->isMaximized() && Uwens->size() == designed; }, kTimeoutMs));
    QCOMPARE(control<QLabel>(Uwens, "StatusPanel0")->geometry(), panel);
}

void DesktopWindowsTest::keyboardReachesTheMenus_data() {
    QTest::addColumn<QString>("enter");
    QTest::newRow("F10") << QStringLiteral("F10");
    QTest::newRow("Alt alone") << QStringLiteral("alt");
}

// F10 or Alt alone must highlight the N1 title, Right moves to Edit, Down opens it; the first
// Escape closes the popup and the second leaves the menu bar. The empty editor shows none of these
// keys typed anything.
void DesktopWindowsTest::keyboardReachesTheMenus() {
    QFETCH(QString, enter);
    QVERIFY(acceptCodeAndWork(*forms_));
    QVERIFY(key(enter));
    QVERIFY2(waitFor([] { return menuBar()->activeAction() == menu("N1")->menuAction(); }, kTimeoutMs),
             qPrintable(enter));
    QVERIFY(key(QStringLiteral("Right")));
    QVERIFY(waitFor([] { return menuBar()->activeAction() == menu("Edit")->menuAction(); }, kTimeoutMs));
    QVERIFY(key(QStringLiteral("Down")));
    QVERIFY(waitFor([] { return menu("Edit")->isVisible(); }, kTimeoutMs));
    QVERIFY(key(QStringLiteral("Escape")));
    QVERIFY(key(QStringLiteral("Escape")));
    QVERIFY(waitFor([] { return !menuBar()->activeAction() && !menu("Edit")->isVisible(); }, kTimeoutMs));
    QCOMPARE(mainEditor()->text8(), std::string());
}

void DesktopWindowsTest::altWithALetterTypesNothing() {
    QVERIFY(acceptCodeAndWork(*forms_));
    // Typing first shows the editor takes keys, so a missing letter later is the Alt combinations'
    // doing.
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("ab")}));
    QVERIFY(waitFor([] { return mainEditor()->text8() == "ab"; }, kTimeoutMs));
    for (const QString& keys : {QStringLiteral("alt+f"), QStringLiteral("alt+x"), QStringLiteral("alt+e")}) {
        QVERIFY(key(keys));
        // Gives a menu opened by the combination time to appear before it is looked for.
        QTest::qWait(100);
        // A menu the letter may have opened goes away again.
        if (QApplication::activePopupWidget()) QVERIFY(key(QStringLiteral("Escape")));
        // A highlighted menu title with no popup takes one more Escape to leave the menu bar.
        if (menuBar()->activeAction()) QVERIFY(key(QStringLiteral("Escape")));
    }
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("c")}));
    QVERIFY(waitFor([] { return mainEditor()->text8().size() == 3; }, kTimeoutMs));
    // Only "abc" passes: an f, x or e typed by the Alt combinations would show in the text.
    QCOMPARE(mainEditor()->text8(), std::string("abc"));
}

int main(int argc, char** argv) {
    DesktopSession session(QSize(1280, 1024));
    // A session that failed to start ends the program before any application object or test
    // exists.
    if (!session.failure().isEmpty()) {
        qCritical("%s", qPrintable(session.failure()));
        return 1;
    }
    // The session is entered and published before the application is built and the tests run.
    session.enterInThisProcess();
    desktop = &session;
    orvelin::platform::Application application(argc, argv);
    DesktopWindowsTest test;
    const int result = QTest::qExec(&test, argc, argv);
    // Cleared after the tests and before the session is destroyed at the end of main.
    desktop = nullptr;
    return result;
}

#include "test_desktop_windows.moc"
