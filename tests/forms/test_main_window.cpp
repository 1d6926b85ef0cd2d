// The main window's commands as the user reaches them: Encode and Decode with
// their long-text notices, the codec's refusals, the character count, undo,
// the clipboard, a failure escaping a command, and keeping the session code
// dialog in front until a code is accepted.

#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "codec/codec.h"
#include "platform/ui/application.h"
#include "platform/ui/placement.h"
#include "platform/ui/prompts.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

using orvelin::platform::Icon;
using orvelin::platform::MessageBoxRequest;
using namespace orvelin::testing;

namespace {

// The notices expected once a text passes the long-text thresholds: more than 50000 characters to
// encode, more than 100000 to decode.
const QString kEncodeWarning =
    QStringLiteral("Кодирование текста длиной более 50 тысяч символов может занять некоторое время!");
const QString kDecodeWarning =
    QStringLiteral("Декодирование текста длиной более 100 тысяч символов может занять некоторое время!");
// The decoder's refusal, shown with the warning icon under the same caption as the errors.
const QString kNotEncoded =
    QStringLiteral("Текст не является закодированным либо код испорчен.\nДекодирование не возможно!");

// Each command is driven both ways, through the menu action and through the tool bar button, so
// rows can check that both give the same outcome.
enum class Route { MenuItem, ToolButton };

// N9 and ToolButton7 are the two ways to Encode; the action is triggered directly, while the
// button gets a real mouse click.
void encode(Route route) {
    if (route == Route::MenuItem)
        control<QAction>(Uwens, "N9")->trigger();
    else
        QTest::mouseClick(control<QToolButton>(Uwens, "ToolButton7"), Qt::LeftButton);
}

// N10 and ToolButton8 are the two ways to Decode, driven as in encode().
void decode(Route route) {
    if (route == Route::MenuItem)
        control<QAction>(Uwens, "N10")->trigger();
    else
        QTest::mouseClick(control<QToolButton>(Uwens, "ToolButton8"), Qt::LeftButton);
}

// Any command other than "encode" runs Decode.
void runCommand(const QString& command, Route route) {
    if (command == QLatin1String("encode"))
        encode(route);
    else
        decode(route);
}

// A text the decoder takes without complaint: its check character matches
// the first body character squared, 65 * 65 mod 255 = 145.
std::string decodableText(std::size_t length) { return std::string(length - 1, 'A') + '\x91'; }

// Checks one recorded box against text, caption, icon and owner; the failure box tests pass
// nullptr as the owner.
void expectBox(const MessageBoxRequest& box, const QString& text, const QString& caption, Icon icon,
               QWidget* owner) {
    QCOMPARE(box.text, text);
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.owner, owner);
}

}  // namespace

// Lets Route be a column type in data rows.
Q_DECLARE_METATYPE(Route)

class MainWindowTest : public FormsTestCase {
    Q_OBJECT

private slots:
    void waitsForCodeWithNoticeAndZeroCount();
    void commandsBeforeAcceptPassTheFieldAsItIs();
    void encodeThenDecodeGivesTextBack_data();
    void encodeThenDecodeGivesTextBack();
    void emptyEditorCodesNothing();
    void longTextGetsOneWarningAndOneDone_data();
    void longTextGetsOneWarningAndOneDone();
    void windowTakesNoInputOnlyWhileCoding();
    void refusedDecodeKeepsTextCaretAndScroll();
    void countFollowsTypingPastingCodingAndUndo();
    void undoRestoresTextBeforeCoding_data();
    void undoRestoresTextBeforeCoding();
    void decodeBackToTheTextBeforeHoldsItOnce();
    void copyWithoutSelectionKeepsClipboard_data();
    void copyWithoutSelectionKeepsClipboard();
    void failureInCommandShowsStandardErrorBox_data();
    void failureInCommandShowsStandardErrorBox();
    void encodeKnowsBeforeTheWorkWhetherTheResultFits_data();
    void encodeKnowsBeforeTheWorkWhetherTheResultFits();
    void activatingMainWindowBringsDialogBack();
    void afterAcceptActivationLeavesDialogHidden();
};

// Before a code is accepted, the tool bar and editor are disabled but the menu bar is not; the
// editor holds a three-line notice in Windows-1251 with CR LF breaks, yet the count reads zero.
void MainWindowTest::waitsForCodeWithNoticeAndZeroCount() {
    QVERIFY(Uwens->isVisible());
    QVERIFY(!control<QToolBar>(Uwens, "ToolBar1")->isEnabled());
    QVERIFY(!mainEditor()->isEnabled());
    QVERIFY(control<QMenuBar>(Uwens, "aiu1")->isEnabled());
    const std::string notice = mainEditor()->text8();
    // rfind from position 0 can match only at the start, so this is a starts-with test.
    QVERIFY(notice.rfind(bytes1251(QStringLiteral("     ВАЖНО! ")), 0) == 0);
    QVERIFY(notice.find(bytes1251(QStringLiteral("не копируйте с \r\nтекстового файла"))) != std::string::npos);
    QVERIFY(notice.find(bytes1251(QStringLiteral("меняется \r\nкодировка)"))) != std::string::npos);
    QCOMPARE(mainEditor()->lineCount(), std::size_t(3));
    QCOMPARE(forms_->statusText(), charCountText(0));
}

// No command checks for an accepted code: the codec judges whatever the field
// holds, and refuses a short code with its own box.
void MainWindowTest::commandsBeforeAcceptPassTheFieldAsItIs() {
    const std::string notice = mainEditor()->text8();
    // Three characters are below the codec's minimum code length of six, so Encode is refused with
    // one box and the editor keeps the notice.
    forms_->typeCode(QStringLiteral("abc"));
    control<QAction>(Uwens, "N9")->trigger();
    QCOMPARE(forms_->prompts.messages.size(), 1);
    expectBox(forms_->prompts.messages.at(0),
              QStringLiteral("Пароль должен быть по длине не меньше 6 и не больше 10"), QStringLiteral("Ошибка"),
              Icon::Error, Uwens);
    QCOMPARE(mainEditor()->text8(), notice);

    // typeCode adds to what the field holds, so it now reads "abcdefg", seven characters, which
    // the codec takes: still one box, and the notice is replaced by its encoding.
    forms_->typeCode(QStringLiteral("defg"));
    control<QAction>(Uwens, "N9")->trigger();
    QCOMPARE(forms_->prompts.messages.size(), 1);
    QVERIFY(mainEditor()->text8() != notice);
}

// Rows cover line breaks in every arrangement, Cyrillic as Windows-1251 bytes and every non-zero
// byte, and together they combine the two routes in all four ways.
void MainWindowTest::encodeThenDecodeGivesTextBack_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Route>("encodeRoute");
    QTest::addColumn<Route>("decodeRoute");
    QByteArray everyByte;
    for (int byte = 1; byte < 256; ++byte) everyByte.append(char(byte));
    QTest::newRow("plain, by buttons") << QByteArray("Hello, world") << Route::ToolButton << Route::ToolButton;
    QTest::newRow("CR LF lines, by menu") << QByteArray("one\r\ntwo\r\n\r\nthree") << Route::MenuItem
                                          << Route::MenuItem;
    QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc\n\rd\r") << Route::MenuItem << Route::ToolButton;
    QTest::newRow("only a line break") << QByteArray("\r\n") << Route::ToolButton << Route::MenuItem;
    QTest::newRow("Cyrillic") << QByteArray::fromStdString(bytes1251(QStringLiteral("Съешь же ещё этих булок")))
                              << Route::ToolButton << Route::ToolButton;
    QTest::newRow("every byte 1..255") << everyByte << Route::ToolButton << Route::ToolButton;
}

// The encoded form must differ from the input and the count follows its length; decoding must
// restore the bytes exactly, bring the count back to the input's length and raise no box.
void MainWindowTest::encodeThenDecodeGivesTextBack() {
    QFETCH(QByteArray, text);
    QFETCH(Route, encodeRoute);
    QFETCH(Route, decodeRoute);
    // The code has a Cyrillic letter and a hyphen, both typed through keyOf's Key_unknown path, so
    // non-Latin characters must reach the field through the event text.
    forms_->acceptCode(QStringLiteral("Ключ-42"));
    forms_->putText(text.toStdString());

    encode(encodeRoute);
    const std::string encoded = mainEditor()->text8();
    QVERIFY(encoded != text.toStdString());
    QCOMPARE(forms_->statusText(), charCountText(encoded.size()));

    decode(decodeRoute);
    QCOMPARE(QByteArray::fromStdString(mainEditor()->text8()), text);
    QCOMPARE(forms_->statusText(), charCountText(std::size_t(text.size())));
    QVERIFY(forms_->prompts.messages.isEmpty());
}

// With an empty editor both commands do nothing: no box of any kind, the editor stays empty and no
// undo step is recorded.
void MainWindowTest::emptyEditorCodesNothing() {
    forms_->acceptCode();
    encode(Route::ToolButton);
    decode(Route::MenuItem);
    QVERIFY(forms_->prompts.messages.isEmpty());
    QCOMPARE(mainEditor()->length8(), std::size_t(0));
    QVERIFY(!mainEditor()->isUndoAvailable());
}

// Each threshold is tested at its edge: 50000 and 100000 characters run quietly, one more brings
// the notice, and the rows over the threshold also switch route.
void MainWindowTest::longTextGetsOneWarningAndOneDone_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<Route>("route");
    QTest::newRow("encode 50000") << QStringLiteral("encode") << 50000 << QString() << Route::ToolButton;
    QTest::newRow("encode 50001") << QStringLiteral("encode") << 50001 << kEncodeWarning << Route::ToolButton;
    QTest::newRow("encode 50001 by menu") << QStringLiteral("encode") << 50001 << kEncodeWarning << Route::MenuItem;
    QTest::newRow("decode 100000") << QStringLiteral("decode") << 100000 << QString() << Route::MenuItem;
    QTest::newRow("decode 100001") << QStringLiteral("decode") << 100001 << kDecodeWarning << Route::MenuItem;
    QTest::newRow("decode 100001 by button") << QStringLiteral("decode") << 100001 << kDecodeWarning
                                             << Route::ToolButton;
}

void MainWindowTest::longTextGetsOneWarningAndOneDone() {
    QFETCH(QString, command);
    QFETCH(int, length);
    QFETCH(QString, warning);
    QFETCH(Route, route);
    forms_->acceptCode();
    // Encode takes any text, but Decode needs input it accepts, so decodableText builds one of the
    // wanted length.
    const std::string text =
        command == QLatin1String("encode") ? std::string(std::size_t(length), 'a') : decodableText(std::size_t(length));
    forms_->putText(text);
    QList<bool> windowEnabledAtBox;
    // The hook runs as each box is recorded, capturing whether the window was enabled at that
    // moment.
    forms_->prompts.onMessage = [&](const MessageBoxRequest&) { windowEnabledAtBox.append(Uwens->isEnabled()); };

    runCommand(command, route);
    QVERIFY(mainEditor()->text8() != text);
    // At or below the threshold neither the notice nor the done box appears.
    if (warning.isEmpty()) {
        QVERIFY(forms_->prompts.messages.isEmpty());
        return;
    }
    // Above it, exactly two boxes: the warning before the work and "Готово" after it, both over
    // the main window, with the window enabled each time.
    QCOMPARE(forms_->prompts.messages.size(), 2);
    expectBox(forms_->prompts.messages.at(0), warning, QStringLiteral("Предупреждение"), Icon::Information, Uwens);
    expectBox(forms_->prompts.messages.at(1), QStringLiteral("Готово"), QStringLiteral("Information"),
              Icon::Information, Uwens);
    QCOMPARE(windowEnabledAtBox, (QList<bool>{true, true}));
    // The long-run flag must be clear once the run ends; the Encode below, by the other route,
    // shows it blocks neither the action nor the button.
    QVERIFY(!Uwens->longTextRun());

    // The flag is clear again: the next command runs, by either route.
    const std::string afterFirst = mainEditor()->text8();
    forms_->prompts.clear();
    runCommand(QStringLiteral("encode"), route == Route::MenuItem ? Route::ToolButton : Route::MenuItem);
    QVERIFY(mainEditor()->text8() != afterFirst);
    QVERIFY(!Uwens->longTextRun());
}

// The window as a whole stops taking input while the codec runs (keys,
// clicks and menu shortcuts alike), yet nothing in it changes its look: every
// control keeps its enabled state. The editor keeps the focus.
void MainWindowTest::windowTakesNoInputOnlyWhileCoding() {
    forms_->acceptCode();
    forms_->putText("Hello");
    // Starts true so the check below fails if the hook never ran.
    bool tookInputAtBox = true;
    QList<bool> enabledAtBox;
    std::string textAfterInputAtBox;
    forms_->prompts.onMessage = [&](const MessageBoxRequest&) {
        tookInputAtBox = orvelin::platform::takesInput(Uwens);
        enabledAtBox = {Uwens->isEnabled(), control<QMenuBar>(Uwens, "aiu1")->isEnabled(),
                        control<QToolBar>(Uwens, "ToolBar1")->isEnabled(), mainEditor()->isEnabled()};
        // A typed key, the Open shortcut and a click on Open's button all arrive while the box is
        // up; none may change the text or open a file dialog.
        QTest::keyClick(mainEditor(), Qt::Key_X, Qt::NoModifier);
        QTest::keyClick(mainEditor(), Qt::Key_O, Qt::ControlModifier);                  // Open's shortcut
        QTest::mouseClick(control<QToolButton>(Uwens, "ToolButton1"), Qt::LeftButton);  // Open's button
        textAfterInputAtBox = mainEditor()->text8();
    };

    // "Hello" is not encoded text, so Decode is refused and raises the single box; that box is
    // asked for inside the command, so the hook sees the window as it is during coding.
    decode(Route::ToolButton);
    QCOMPARE(forms_->prompts.messages.size(), 1);
    QVERIFY(!tookInputAtBox);
    QCOMPARE(enabledAtBox, (QList<bool>{true, true, true, true}));
    QCOMPARE(textAfterInputAtBox, std::string("Hello"));
    QVERIFY(forms_->prompts.fileDialogs.isEmpty());
    // Once the command returns, the window takes input again, the editor is enabled and it keeps
    // the focus.
    QVERIFY(orvelin::platform::takesInput(Uwens));
    QVERIFY(mainEditor()->isEnabled());
    QCOMPARE(Uwens->focusWidget(), static_cast<QWidget*>(mainEditor()));
}

void MainWindowTest::refusedDecodeKeepsTextCaretAndScroll() {
    forms_->acceptCode();
    std::string text;
    // Three hundred lines of plain text, which the decoder refuses.
    for (int line = 0; line < 300; ++line) text += "line " + std::to_string(line) + "\r\n";
    forms_->putText(text);
    const std::size_t caret = text.find("line 150\r\n") + 2;
    mainEditor()->setSelection8(caret, caret);
    mainEditor()->verticalScrollBar()->setValue(120);
    // The refusal must not add an undo step, move the caret or scroll.
    const std::size_t undoSteps = mainEditor()->undoStepCount();

    decode(Route::MenuItem);
    QCOMPARE(forms_->prompts.messages.size(), 1);
    expectBox(forms_->prompts.messages.at(0), kNotEncoded, QStringLiteral("Ошибка"), Icon::Warning, Uwens);
    QCOMPARE(mainEditor()->text8(), text);
    QCOMPARE(mainEditor()->caret8(), caret);
    QCOMPARE(mainEditor()->verticalScrollBar()->value(), 120);
    QCOMPARE(mainEditor()->undoStepCount(), undoSteps);
}

void MainWindowTest::countFollowsTypingPastingCodingAndUndo() {
    forms_->acceptCode();
    QTest::keyClicks(mainEditor(), QStringLiteral("abc"));
    QCOMPARE(forms_->statusText(), charCountText(3));
    QTest::keyClick(mainEditor(), Qt::Key_Return);
    // Return inserts CR LF, two characters, so the count goes from 3 to 5.
    QCOMPARE(forms_->statusText(), charCountText(5));
    QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
    // ToolButton5 pastes the clipboard's three characters: 5 + 3 = 8, and the text shows CR LF
    // kept as two bytes.
    QTest::mouseClick(control<QToolButton>(Uwens, "ToolButton5"), Qt::LeftButton);
    QCOMPARE(forms_->statusText(), charCountText(8));
    QCOMPARE(mainEditor()->text8(), std::string("abc\r\nxyz"));

    encode(Route::MenuItem);
    QCOMPARE(forms_->statusText(), charCountText(mainEditor()->length8()));
    QVERIFY(mainEditor()->length8() > 8);
    // One Ctrl+Z undoes the whole Encode, so the count returns to 8.
    QTest::keyClick(mainEditor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(forms_->statusText(), charCountText(8));
}

void MainWindowTest::undoRestoresTextBeforeCoding_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("encode") << QStringLiteral("encode");
    QTest::newRow("decode") << QStringLiteral("decode");
}

// Each coding command is one step of the editor's undo history.
void MainWindowTest::undoRestoresTextBeforeCoding() {
    QFETCH(QString, command);
    forms_->acceptCode();
    forms_->putText("first line\r\nsecond line");
    encode(Route::ToolButton);
    // For the decode row, the encoding of the two lines is set again through putText, and that is
    // the text Decode must change and one Ctrl+Z restore, count included.
    if (command == QLatin1String("decode")) forms_->putText(mainEditor()->text8());
    const std::string before = mainEditor()->text8();

    runCommand(command, Route::ToolButton);
    QVERIFY(mainEditor()->text8() != before);
    QTest::keyClick(mainEditor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mainEditor()->text8(), before);
    QCOMPARE(forms_->statusText(), charCountText(before.size()));
}

// Encode then Decode: the decoded text is the one the Encode replaced, and
// the editor takes that same store back instead of holding a second copy.
// A Decode whose result is another text still gets all of it.
void MainWindowTest::decodeBackToTheTextBeforeHoldsItOnce() {
    forms_->acceptCode();
    const std::string plain = "first line\r\nsecond line, " + std::string(20000, 'x');
    forms_->putText(plain);
    // sharedText8 exposes the editor's text store; comparing its address after the round trip
    // shows Decode took that store back rather than a copy.
    const auto store = mainEditor()->sharedText8();
    encode(Route::ToolButton);
    const std::string encoded = mainEditor()->text8();
    decode(Route::MenuItem);
    QCOMPARE(mainEditor()->text8(), plain);
    QCOMPARE(mainEditor()->sharedText8().get(), store.get());
    QCOMPARE(mainEditor()->lineCount(), std::size_t(2));
    // Both steps undo and redo as before.
    QTest::keyClick(mainEditor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mainEditor()->text8(), encoded);
    QTest::keyClick(mainEditor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mainEditor()->text8(), plain);
    QTest::keyClick(mainEditor(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(mainEditor(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(mainEditor()->text8(), plain);

    // The text before the last step is another one: the result is whole.
    forms_->putText(plain.substr(0, 10000) + "y" + plain.substr(10001));
    forms_->putText(encoded);
    decode(Route::ToolButton);
    QCOMPARE(mainEditor()->text8(), plain);
    QVERIFY(forms_->prompts.messages.isEmpty());
}

void MainWindowTest::copyWithoutSelectionKeepsClipboard_data() {
    QTest::addColumn<Route>("route");
    QTest::newRow("menu item") << Route::MenuItem;
    QTest::newRow("tool button") << Route::ToolButton;
}

void MainWindowTest::copyWithoutSelectionKeepsClipboard() {
    QFETCH(Route, route);
    const auto copy = [route] {
        if (route == Route::MenuItem)
            control<QAction>(Uwens, "N3")->trigger();
        else
            QTest::mouseClick(control<QToolButton>(Uwens, "ToolButton4"), Qt::LeftButton);
    };
    forms_->acceptCode();
    forms_->putText("abc");
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));

    // With no selection, Copy must leave the clipboard as it was; after selectAll it must hold the
    // editor's three characters.
    copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    mainEditor()->selectAll();
    copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
}

void MainWindowTest::failureInCommandShowsStandardErrorBox_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("length");
    // The encoded text is at least twice as long: too much for the editor,
    // which still has room for the start notice.
    QTest::newRow("short text") << 1000 << 600;
    QTest::newRow("long text") << 60000 << 50001;
}

// The editor refusing the result escapes the command; the standard error box
// reports it, and neither the disabled window nor the long-run flag is left
// behind to block every later command.
void MainWindowTest::failureInCommandShowsStandardErrorBox() {
    QFETCH(int, capacity);
    QFETCH(int, length);
    // The default fixture is dropped first and then rebuilt at the row's capacity, so two sets of
    // windows never exist at once.
    forms_.reset();
    forms_ = std::make_unique<FormsFixture>(std::size_t(capacity));
    forms_->acceptCode();
    const std::string text(std::size_t(length), 'a');
    forms_->putText(text);

    encode(Route::ToolButton);
    const QList<MessageBoxRequest>& boxes = forms_->prompts.messages;
    // The failure box comes last, with the application title as caption and no owner; being the
    // only box, it shows the size was judged before any long-text notice.
    QVERIFY(!boxes.isEmpty());
    expectBox(boxes.last(), QStringLiteral("Text exceeds memo capacity."),
              orvelin::platform::applicationTitle(QCoreApplication::applicationFilePath()), Icon::Error, nullptr);
    // Known before the work: no long-text notice comes first.
    QCOMPARE(boxes.size(), 1);
    // The text is untouched, the window enabled and the long-run flag clear, and a later Encode by
    // the menu still changes the text.
    QCOMPARE(mainEditor()->text8(), text);
    QVERIFY(Uwens->isEnabled());
    QVERIFY(!Uwens->longTextRun());

    forms_->putText("short");
    forms_->prompts.clear();
    encode(Route::MenuItem);
    QVERIFY(mainEditor()->text8() != "short");
}

void MainWindowTest::encodeKnowsBeforeTheWorkWhetherTheResultFits_data() {
    QTest::addColumn<int>("spare");  // the editor's capacity less the encoded length
    QTest::newRow("the result fills the editor exactly") << 0;
    QTest::newRow("one character too long") << -1;
    QTest::newRow("far too long") << -100000;
}

// Past the long-text threshold, a result the editor cannot take is refused at
// once, with no long-text notice and no "Готово"; one that fits exactly, which
// the bound of four characters per character would have refused, is taken.
void MainWindowTest::encodeKnowsBeforeTheWorkWhetherTheResultFits() {
    QFETCH(int, spare);
    std::string text;
    // A 50001-character cycle of a to z passes the encode threshold, and encoding it through the
    // codec directly gives the exact result length.
    for (int k = 0; k < 50001; ++k) text += static_cast<char>('a' + k % 26);
    std::string encoded;
    QCOMPARE(orvelin::codec::encode(text, "secret7", encoded), orvelin::codec::Outcome::Ok);
    // Capacity is the encoded length plus spare, summed in signed 64-bit so a negative spare
    // subtracts instead of wrapping, and never below the input's length so putText still fits;
    // spare -1 gives one short of the encoded length.
    const std::size_t capacity = std::max(text.size(), std::size_t(std::int64_t(encoded.size()) + spare));
    forms_.reset();
    forms_ = std::make_unique<FormsFixture>(capacity);
    forms_->acceptCode(QStringLiteral("secret7"));
    forms_->putText(text);

    encode(Route::ToolButton);
    const QList<MessageBoxRequest>& boxes = forms_->prompts.messages;
    // When the result fits, the notice and "Готово" appear and the editor holds exactly the
    // codec's output.
    if (spare >= 0) {
        QCOMPARE(boxes.size(), 2);  // the notice and "Готово"
        QCOMPARE(mainEditor()->text8(), encoded);
        return;
    }
    // When it does not fit, only the failure box appears, with the text unchanged, the window
    // enabled and the flag clear.
    QCOMPARE(boxes.size(), 1);
    expectBox(boxes.first(), QStringLiteral("Text exceeds memo capacity."),
              orvelin::platform::applicationTitle(QCoreApplication::applicationFilePath()), Icon::Error, nullptr);
    QCOMPARE(mainEditor()->text8(), text);
    QVERIFY(Uwens->isEnabled());
    QVERIFY(!Uwens->longTextRun());
}

void MainWindowTest::activatingMainWindowBringsDialogBack() {
    // The dialog is first moved off centre, so the wait below can see it put back centred on the
    // primary screen.
    Trivor->move(0, 0);
    Uwens->activateWindow();
    const QSize primary = QGuiApplication::primaryScreen()->geometry().size();
    const QPoint centred = orvelin::platform::centredOnPrimary(primary, Trivor->frameGeometry().size());
    // QTRY_ macros poll, since moves and activation arrive from the window system asynchronously.
    QTRY_COMPARE(Trivor->frameGeometry().topLeft(), centred);
    QVERIFY(Trivor->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Trivor));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(codeField()));
}

void MainWindowTest::afterAcceptActivationLeavesDialogHidden() {
    forms_->acceptCode();
    Trivor->activateWindow();
    Uwens->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Uwens));
    // The 50 ms wait lets pending window events run, so the check that follows is not made before
    // they could have shown the dialog.
    QTest::qWait(50);
    QVERIFY(!Trivor->isVisible());
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Uwens));
}

ORVELIN_FORMS_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
