// The session code dialog: when Accept is possible, the full field refusing
// keys with a beep, Enter released accepting, and the hand-over to the main
// window.

#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "platform/ui/application.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <memory>

using namespace orvelin::testing;

// The slots drive the dialog Trivor through the fixture in forms_. They assume the code field
// starts empty and focused, as pasteIsCutToTenCharacters does when it pastes straight into it and
// expects exactly the pasted text.
class SessionDialogTest : public FormsTestCase {
    Q_OBJECT

private slots:
    void acceptFollowsCodeLength_data();
    void acceptFollowsCodeLength();
    void enterReleasedAcceptsWhateverModifiers_data();
    void enterReleasedAcceptsWhateverModifiers();
    void fullFieldRefusesKeyWithBeep_data();
    void fullFieldRefusesKeyWithBeep();
    void fullFieldStillEdits_data();
    void fullFieldStillEdits();
    void pasteIsCutToTenCharacters();
    void keyPressesFocusedButton_data();
    void keyPressesFocusedButton();
    void acceptHandsOverToMainWindow();
    void sessionCodeIsWindows1251();

private:
    // Ten characters fill the field, so any later key meets a full field.
    // fullFieldRefusesKeyWithBeep and fullFieldStillEdits compare against this exact text.
    void fillField() { forms_->typeCode(QStringLiteral("abcdefghij")); }
};

// The rows mark the bounds at 6 and 10 characters: 5 is refused, while 6 and 10 are accepted.
// Backspacing from 6 to 5 disables Accept again, and going from 10 down to 6 with four backspaces
// keeps it enabled. The button therefore follows the current length, not the longest length
// reached.
void SessionDialogTest::acceptFollowsCodeLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("nothing") << QString() << 0 << false;
    QTest::newRow("5 characters") << QStringLiteral("abcde") << 0 << false;
    QTest::newRow("6 characters") << QStringLiteral("abcdef") << 0 << true;
    QTest::newRow("10 characters") << QStringLiteral("abcdefghij") << 0 << true;
    QTest::newRow("6 then back to 5") << QStringLiteral("abcdef") << 1 << false;
    QTest::newRow("10 then back to 6") << QStringLiteral("abcdefghij") << 4 << true;
}

// Releasing Enter accepts exactly when the button is enabled.
void SessionDialogTest::acceptFollowsCodeLength() {
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(bool, acceptable);
    forms_->typeCode(typed);
    // With the caret at the end, each Backspace removes the last character: "abcdefghij" after 4
    // backspaces is "abcdef".
    for (int i = 0; i < backspaces; ++i) QTest::keyClick(codeField(), Qt::Key_Backspace);
    QCOMPARE(acceptButton()->isEnabled(), acceptable);

    // keyClick sends both press and release, so Return reaches the release that accepts. When the
    // code is too short, the dialog stays up and the editor stays disabled.
    QTest::keyClick(codeField(), Qt::Key_Return);
    QCOMPARE(Trivor->isVisible(), !acceptable);
    QCOMPARE(mainEditor()->isEnabled(), acceptable);
}

// Modifiers are held as int in the table; the Ctrl+Alt row joins two flags into one value, which
// the test casts back with Qt::KeyboardModifiers.
void SessionDialogTest::enterReleasedAcceptsWhateverModifiers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier);
}

void SessionDialogTest::enterReleasedAcceptsWhateverModifiers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    forms_->typeCode(QStringLiteral("secret7"));
    // Press and release are sent apart so the press alone can be seen to leave the dialog up.
    // "secret7" has 7 characters, inside the 6 to 10 range.
    QTest::keyPress(codeField(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(Trivor->isVisible(), "pressing alone must not accept");
    QTest::keyRelease(codeField(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!Trivor->isVisible());
}

// Every row meets a full field. Letters, space, Enter, Escape and paste are all refused there with
// one beep each, with or without the whole text selected.
void SessionDialogTest::fullFieldRefusesKeyWithBeep_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selectAll");
    QTest::newRow("letter") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << false;
    QTest::newRow("letter over a selection") << int(Qt::Key_X) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+V over a selection") << int(Qt::Key_V) << int(Qt::ControlModifier) << true;
}

void SessionDialogTest::fullFieldRefusesKeyWithBeep() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, selectAll);
    // The clipboard holds "zz" so that a Ctrl+V getting through would visibly change the ten
    // characters, or replace them when all are selected.
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    fillField();
    if (selectAll) codeField()->selectAll();
    // The beep counter is reset after filling, so only the key under test is counted.
    forms_->prompts.beeps = 0;

    // Only the press is sent, so no release reaches the field and the Enter row cannot accept
    // through the release.
    QTest::keyPress(codeField(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(codeField()->text(), QStringLiteral("abcdefghij"));
    QCOMPARE(forms_->prompts.beeps, 1);
    QVERIFY(Trivor->isVisible());
}

// Keys that shorten the text or only move the caret stay allowed when the field is full, and they
// make no beep. Delete needs the caret at 0 to remove "a". The other keys start from the caret at
// the end, position 10, which Left moves to 9.
void SessionDialogTest::fullFieldStillEdits_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("caretAtStart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << false << QStringLiteral("abcdefghi") << 9;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << true << QStringLiteral("bcdefghij") << 0;
    QTest::newRow("Left") << int(Qt::Key_Left) << false << QStringLiteral("abcdefghij") << 9;
    QTest::newRow("Home") << int(Qt::Key_Home) << false << QStringLiteral("abcdefghij") << 0;
}

void SessionDialogTest::fullFieldStillEdits() {
    QFETCH(int, key);
    QFETCH(bool, caretAtStart);
    QFETCH(QString, text);
    QFETCH(int, caret);
    fillField();
    if (caretAtStart) codeField()->setCursorPosition(0);
    forms_->prompts.beeps = 0;

    QTest::keyClick(codeField(), Qt::Key(key));
    QCOMPARE(codeField()->text(), text);
    QCOMPARE(codeField()->cursorPosition(), caret);
    QCOMPARE(forms_->prompts.beeps, 0);
}

// Pasting thirteen characters keeps the first ten with no beep, and ten characters are enough to
// enable Accept.
void SessionDialogTest::pasteIsCutToTenCharacters() {
    QGuiApplication::clipboard()->setText(QStringLiteral("0123456789abc"));
    QTest::keyClick(codeField(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(codeField()->text(), QStringLiteral("0123456789"));
    QVERIFY(acceptButton()->isEnabled());
    QCOMPARE(forms_->prompts.beeps, 0);
}

void SessionDialogTest::keyPressesFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

// Tab takes the focus to "Принять"; the key then presses it, once.
void SessionDialogTest::keyPressesFocusedButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // A valid code first, so the button is enabled and Tab can move focus onto it.
    forms_->typeCode(QStringLiteral("secret7"));
    QTest::keyClick(codeField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(acceptButton()));
    int clicks = 0;
    // Counting clicked shows that each of Enter, keypad Enter and Space presses the button once,
    // not twice.
    connect(acceptButton(), &QPushButton::clicked, this, [&clicks] { ++clicks; });
    QTest::keyClick(acceptButton(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicks, 1);
    QVERIFY(!Trivor->isVisible());
    QVERIFY(mainEditor()->isEnabled());
    // SessionCode() is compared through std::string, byte for byte, against the typed text.
    QCOMPARE(std::string(Trivor->SessionCode().view()), std::string("secret7"));
}

void SessionDialogTest::acceptHandsOverToMainWindow() {
    // The status text is read before accepting, so the test can show that the hand-over leaves it
    // as it was.
    const QString countBefore = forms_->statusText();
    forms_->acceptCode(QStringLiteral("secret7"));

    // After acceptance, the dialog and its controls are disabled as well as hidden. The main
    // window, its tool bar and its editor become usable, and the editor starts empty.
    QVERIFY(!Trivor->isVisible());
    QVERIFY(!Trivor->isEnabled());
    QVERIFY(!codeField()->isEnabled());
    QVERIFY(!acceptButton()->isEnabled());
    QVERIFY(Uwens->isVisible());
    QVERIFY(control<QToolBar>(Uwens, "ToolBar1")->isEnabled());
    QVERIFY(mainEditor()->isEnabled());
    QCOMPARE(mainEditor()->length8(), std::size_t(0));
    // The notice is gone for good: nothing to undo back to.
    QVERIFY(!mainEditor()->isUndoAvailable());
    QCOMPARE(forms_->statusText(), countBefore);
    // QTRY_COMPARE waits because activation passes through the event loop once the dialog closes;
    // only then is focus checked in the editor.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Uwens));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mainEditor()));
    // The code stays in the hidden dialog for the coding commands.
    QCOMPARE(std::string(Trivor->SessionCode().view()), std::string("secret7"));
}

// Eight characters typed give eight bytes: each of the six Cyrillic letters becomes a single byte,
// and the two digits stay ASCII.
void SessionDialogTest::sessionCodeIsWindows1251() {
    forms_->typeCode(QStringLiteral("пароль12"));
    QCOMPARE(std::string(Trivor->SessionCode().view()), std::string("\xEF\xE0\xF0\xEE\xEB\xFC" "12"));
}

ORVELIN_FORMS_TEST_MAIN(SessionDialogTest)
#include "test_session_dialog.moc"
