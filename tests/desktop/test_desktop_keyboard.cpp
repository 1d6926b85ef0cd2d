// The keyboard on a desktop of the test's own under openbox, with real X key
// presses: however the user leaves the main window's menus (Escape, a
// command, a window the command opened and the user closed), the next key
// typed lands in the editor; Enter and the keypad's Enter press the focused
// button of the session code dialog.

#include "desktop_test_main.h"
#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "forms/Code3.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace orvelin::desktop;
using namespace orvelin::testing;

namespace {

// Drives the program's forms inside this test process on a desktop session, sending real X key
// events through xdotool and waiting on Qt state rather than on fixed delays. Each test starts
// from a fresh FormsFixture whose session code dialog, Trivor, is active with its code field
// focused, and cleanup destroys it. One test accepts the code, types into the main window's
// editor, walks the menus with the row's keys while a timer closes the About window through
// wmctrl, then checks where the next key lands. The other types a code, tabs to the accept button
// and presses the row's Enter key.
constexpr int kTimeoutMs = 10000;

// Handed to the test main macro at the end of the file; the helpers below use it, so it must be
// set before any test runs.
DesktopSession* desktop = nullptr;

// xdotool and wmctrl are given the native window id as a decimal number.
QString idText(QWidget* window) { return QString::number(window->winId()); }

// Each helper returns what DesktopSession::run reports for the command, so a failed xdotool call
// fails the QVERIFY around it.
bool xdotool(const QStringList& arguments) { return desktop->run(QStringLiteral("xdotool"), arguments); }
bool key(const QString& keys) { return xdotool({QStringLiteral("key"), keys}); }
bool type(const QString& text) { return xdotool({QStringLiteral("type"), text}); }

}  // namespace

class DesktopKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        forms_ = std::make_unique<FormsFixture>();
        // Waiting here for the focused code field makes sure the first typed keys go to the
        // dialog.
        waitFor([] { return QApplication::activeWindow() == Trivor && codeField()->hasFocus(); }, kTimeoutMs);
    }
    void cleanup() { forms_.reset(); }

    void typingReachesEditorAfterMenus_data();
    void typingReachesEditorAfterMenus();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();

private:
    std::unique_ptr<FormsFixture> forms_;
};

void DesktopKeyboardTest::typingReachesEditorAfterMenus_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("opensAbout");
    // Each row's keys are sent one by one; opensAbout marks the rows whose keys end in the About
    // window, which the timer then closes.
    QTest::newRow("F10, Escape twice") << QStringLiteral("F10 Escape Escape") << false;
    QTest::newRow("Alt, Escape") << QStringLiteral("alt Escape") << false;
    QTest::newRow("F10, to the next menu, Escape twice") << QStringLiteral("F10 Right Escape Escape") << false;
    QTest::newRow("Alt, into a menu, Escape twice") << QStringLiteral("alt Down Escape Escape") << false;
    QTest::newRow("F10, command") << QStringLiteral("F10 Right Right Return") << false;
    QTest::newRow("F10, command with keypad Enter") << QStringLiteral("F10 Right Right KP_Enter") << false;
    QTest::newRow("Alt, command") << QStringLiteral("alt Right Right Down Return") << false;
    QTest::newRow("F10, About, closed") << QStringLiteral("F10 Left Return") << true;
    QTest::newRow("Alt, About, closed") << QStringLiteral("alt Left Return") << true;
}

void DesktopKeyboardTest::typingReachesEditorAfterMenus() {
    QFETCH(QString, keys);
    QFETCH(bool, opensAbout);
    forms_->acceptCode();
    QVERIFY(xdotool({QStringLiteral("windowactivate"), idText(Uwens)}));
    QVERIFY(waitFor([] { return QApplication::activeWindow() == Uwens && mainEditor()->hasFocus(); }, kTimeoutMs));
    QVERIFY(type(QStringLiteral("ab")));
    // Checking "ab" before the menus are touched means the final "abc" proves that the keys went
    // to the editor both before and after the menus.
    QVERIFY(waitFor([] { return mainEditor()->text8() == "ab"; }, kTimeoutMs));

    // The About window runs modally; the user closes it through the window
    // manager, as with its close box.
    bool aboutClosed = false;
    QTimer closer;
    // Fires every 50 ms; it closes FH at most once, and only while FH is the active window,
    // recording success in aboutClosed.
    QObject::connect(&closer, &QTimer::timeout, FH, [&aboutClosed] {
        if (aboutClosed || QApplication::activeWindow() != FH) return;
        aboutClosed = desktop->run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), idText(FH)});
    });
    closer.start(50);
    for (const QString& name : keys.split(QLatin1Char(' '))) {
        QVERIFY(key(name));
        // 150 ms between keys lets each menu open or close before the next key arrives.
        QTest::qWait(150);
    }
    if (opensAbout) QVERIFY(waitFor([&] { return aboutClosed && !FH->isVisible(); }, kTimeoutMs));
    // For the other rows, the closer must never have acted.
    QVERIFY(!aboutClosed || opensAbout);

    QVERIFY(waitFor([] { return !QApplication::activePopupWidget() && QApplication::activeWindow() == Uwens; },
                    kTimeoutMs));
    // No menu bar action is left highlighted, so the menu bar is no longer taking the keys.
    QVERIFY(!control<QMenuBar>(Uwens, "aiu1")->activeAction());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mainEditor()));
    QVERIFY(type(QStringLiteral("c")));
    QVERIFY2(waitFor([] { return mainEditor()->text8() == "abc"; }, kTimeoutMs), mainEditor()->text8().c_str());
}

void DesktopKeyboardTest::enterPressesFocusedButton_data() {
    QTest::addColumn<QString>("enter");
    QTest::newRow("Enter") << QStringLiteral("Return");
    QTest::newRow("keypad Enter") << QStringLiteral("KP_Enter");
}

void DesktopKeyboardTest::enterPressesFocusedButton() {
    QFETCH(QString, enter);
    QVERIFY(type(QStringLiteral("secret7")));
    // Typing the code enables the accept button; Tab then moves focus from the code field to it.
    QVERIFY(waitFor([] { return acceptButton()->isEnabled(); }, kTimeoutMs));
    QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY(waitFor([] { return acceptButton()->hasFocus(); }, kTimeoutMs));
    QVERIFY(key(enter));
    // Acceptance shows as the dialog hidden and the editor enabled; the stored session code must
    // then be exactly what was typed.
    QVERIFY(waitFor([] { return !Trivor->isVisible() && mainEditor()->isEnabled(); }, kTimeoutMs));
    QCOMPARE(std::string(Trivor->SessionCode().view()), std::string("secret7"));
}

ORVELIN_DESKTOP_WINDOWS_TEST_MAIN(DesktopKeyboardTest, desktop)

#include "test_desktop_keyboard.moc"
