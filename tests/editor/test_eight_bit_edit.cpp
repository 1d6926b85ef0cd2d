// The 8-bit editor: bytes in and out unchanged, what enters from the keyboard,
// the clipboard and input methods, one-step replacement, the capacity, long
// lines held in short blocks, and marks the fonts can draw.

#include "forms/EightBitEdit.h"
#include "forms/FormLook.h"
#include "platform/codepage/cp1251.h"
#include "platform/ui/prompts.h"
#include "support/recording_prompts.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// Wraps the array's bytes as a string_view without copying. The explicit size keeps zero bytes
// inside the view, which the rows that end a text at a zero need. The view is valid only while
// `bytes` lives and is not changed.
std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Copies every byte of the string, zeros included, so comparing against an expected QByteArray
// sees the whole text and not just the part before a zero.
QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Builds the 255 byte values 1 through 255 in ascending order. Zero is left out because the editor
// ends a text at its first zero, as the keepsEveryByte rows show.
QByteArray allNonzeroBytes()
{
    QByteArray bytes;
    // Values from 128 to 255 become negative `char`s under the cast, but the stored byte is the
    // same.
    for (int value = 1; value < 256; ++value)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// Every byte value next to every kind of break, the no-break space last.
QByteArray everyByteAndBreak()
{
    // The lone CR and the lone LF are kept apart by the `x`, so the only CR LF in the result is
    // the one before 0xA0. Values 10 and 13 from the first part are not adjacent either. The whole
    // text is therefore two lines, as keepsEveryByte expects.
    return allNonzeroBytes() + QByteArray("\rx\n\r\n\xA0");
}

// The text as Unicode, exactly as the bytes read in the code page.
QString unicodeOf(const QByteArray& bytes)
{
    // Gives the Unicode text through the code page's own table, so tests can say what other
    // programs should see on the clipboard without spelling out each character.
    return QString::fromStdU16String(orvelin::cp1251::toUtf16(view(bytes)));
}

// The editor holds exactly `bytes`, by both of its measures.
void compareHeld(const EightBitEdit& editor, const QByteArray& bytes)
{
    // Checks both `text8` and `length8`, so a count that differs from the held bytes fails even
    // when the text itself matches.
    QCOMPARE(bytesOf(editor.text8()), bytes);
    QCOMPARE(editor.length8(), static_cast<std::size_t>(bytes.size()));
}

// What the editor shows, line breaks as U+2029.
QString shownText(const EightBitEdit& editor)
{
    // The shown text is where the break marks appear, unlike `text8`, which gives the raw bytes.
    return editor.shownText();
}

// One key event per character, as a keyboard delivers it: a character
// outside the BMP arrives whole, not as two halves.
void typeCharacters(QWidget* target, const QString& text)
{
    // `toUcs4` yields one element per code point, so a surrogate pair becomes a single event. The
    // key code is 0 so that only the event's text matters to the editor.
    for (const char32_t codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

// Sends a commit with no preedit, as an input method does when composition finishes, so the editor
// must insert the committed string in one go.
void commitFromInputMethod(QWidget* target, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

// Only plain text goes on the clipboard, with none of the editor's byte data, so `paste` has to
// take the Unicode path and encode it.
void pasteFromOtherProgram(EightBitEdit* editor, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    editor->paste();
}

// Drops at the centre of the caret's rectangle, so the text lands where the caret already stands.
void dropFromOtherProgram(EightBitEdit* editor, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPoint at = editor->cursorRect8(editor->caret8()).center();
    // The enter event goes first because a viewport normally takes a drop only after accepting the
    // drag that brought it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
}


// Where the editor once cut long lines into blocks: edits there must still
// keep every byte.
constexpr int kSoftBlockLength = 8192;

// Letters and digits with no space: like an encoded text.
QByteArray lineWithoutSpaces(int length)
{
    // There are 36 characters, none of them a space or a break. The loop overshoots and then
    // `truncate` cuts back: a length of 40 grows to 72 and is cut to 40.
    static const QByteArray letters("abcdefghijklmnopqrstuvwxyz0123456789");
    QByteArray line;
    while (line.size() < length)
        line += letters;
    line.truncate(length);
    return line;
}

// A short line, then one long line; `kSoftBlockLength` bytes into the long
// line is where edits are tried.
const QByteArray kShortLine("ab\r\n");
// 2 × 8192 + 100 = 16484 bytes, so the line crosses the 8192 mark twice, at 8192 and at 16384.
QByteArray longLine()
{
    return lineWithoutSpaces(2 * kSoftBlockLength + 100);
}

// The short line, then the long line with `removed` bytes from `at` replaced.
QByteArray longLineEdited(int at, int removed, const QByteArray& inserted)
{
    // `at` counts within the long line, not the whole text. The four bytes of `kShortLine` come
    // before it, so long-line offset 8192 is whole-text offset 8196. `replace` acts on a fresh
    // copy from `longLine()`.
    return kShortLine + longLine().replace(at, removed, inserted);
}

void placeCaret(EightBitEdit* editor, int anchor, int position)
{
    // The anchor comes first and the caret second; equal values give a bare caret with nothing
    // selected.
    editor->setSelection8(std::size_t(anchor), std::size_t(position));
}

void putBytesOnClipboard(const QByteArray& bytes)
{
    // Only the editor's own bytes format is set, with no plain text, so a paste that works here
    // must read that format. The clipboard takes ownership of the QMimeData passed to
    // `setMimeData`, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(EightBitEdit::kBytesMimeType), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

// Each private slot is one test, and each `_data` slot fills the rows its namesake runs once per
// row. `init` and `cleanup` run around every one of them, so each test starts with a fresh window
// and an empty editor.
class EightBitEditTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keepsEveryByte_data();
    void keepsEveryByte();
    void showsLoneBreaksAsMarks();

    void typedLineBreakIsCrLf_data();
    void typedLineBreakIsCrLf();
    void characterOutsideCodePageEntersAsQuestionMark_data();
    void characterOutsideCodePageEntersAsQuestionMark();
    void pastedLineBreaksBecomeCrLf_data();
    void pastedLineBreaksBecomeCrLf();
    void tabInsertsNothingAndKeepsFocus_data();
    void tabInsertsNothingAndKeepsFocus();

    void copyThenPasteGivesSameBytes_data();
    void copyThenPasteGivesSameBytes();
    void copyTakesOnlyTheSelection();
    void copyAcrossSoftBreakTakesOnlyItsBytes();

    void replacementIsOneUndoStep_data();
    void replacementIsOneUndoStep();
    void textOverCapacityIsRefused_data();
    void textOverCapacityIsRefused();

    void longLinesAreHeldInShortBlocks_data();
    void longLinesAreHeldInShortBlocks();
    void editsNextToSoftBreaksKeepBytes_data();
    void editsNextToSoftBreaksKeepBytes();
    void pastedLongTextIsHeldInShortBlocks_data();
    void pastedLongTextIsHeldInShortBlocks();

    void loneBreakMarksAreDrawable_data();
    void loneBreakMarksAreDrawable();

    void entryPastCapacityIsRefusedInErrorBox_data();
    void entryPastCapacityIsRefusedInErrorBox();
    void wordMovesStepOverLineBreaksWhole_data();
    void wordMovesStepOverLineBreaksWhole();
    void textMovedWithinEditorIsOneUndoStep_data();
    void textMovedWithinEditorIsOneUndoStep();
    void contextMenuOffersStandardCommands();
    void undoOfWholeTextBringsItsRowsBack();
    void fontChangeLaysTheRowsOutAgain();
    void inputMethodSeesTheCaretsLine_data();
    void inputMethodSeesTheCaretsLine();
    void copiedTextStaysThroughLaterEdits();
    void assistiveTechnologySeesEditableText();
    void upAndDownKeepTheColumnOfTheLastSidewaysMove_data();
    void upAndDownKeepTheColumnOfTheLastSidewaysMove();
    void ctrlWithPrintableTextTypesNothing_data();
    void ctrlWithPrintableTextTypesNothing();
    void dropsReportTheSelectionAndCaret_data();
    void dropsReportTheSelectionAndCaret();
    void tripleClickSelectsTheLine_data();
    void tripleClickSelectsTheLine();
    void readersReadTheTextAroundAnOffset_data();
    void readersReadTheTextAroundAnOffset();
    void readersReadCaretAndSelectionAndEdit();

private:
    // Owns the window, and through Qt parenting the editor and its neighbour. `editor_` only
    // points into it and is cleared in `cleanup`.
    std::unique_ptr<QWidget> window_;
    EightBitEdit* editor_ = nullptr;
};

void EightBitEditTest::init()
{
    // A neighbour that takes the focus too, so a Tab that moved the focus
    // would have somewhere to go.
    window_ = std::make_unique<QWidget>();
    // The layout and both widgets are parented to the window, so resetting `window_` deletes them
    // all.
    auto* layout = new QVBoxLayout(window_.get());
    editor_ = new EightBitEdit(window_.get());
    layout->addWidget(editor_);
    layout->addWidget(new QLineEdit(window_.get()));
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // Focus checks only hold once the window is active; without this wait `hasFocus` can be false
    // on a slow system.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    editor_->setFocus();
    // `QTRY_VERIFY` keeps polling until the focus-in event has been delivered.
    QTRY_VERIFY(editor_->hasFocus());
}

void EightBitEditTest::cleanup()
{
    // Deleting the window deletes the editor with it, so `editor_` is cleared right after to leave
    // no dangling pointer for the next test.
    window_.reset();
    editor_ = nullptr;
}

void EightBitEditTest::keepsEveryByte_data()
{
    // The columns are the bytes given, the bytes expected to be held, and the line count expected
    // from `lineCount`.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<int>("paragraphs");

    // Rows in which nothing is dropped use the same bytes for the given and the held columns.
    const auto row = [](const char* name, const QByteArray& bytes, int paragraphs) {
        QTest::newRow(name) << bytes << bytes << paragraphs;
    };
    // This is one line even though bytes 10 and 13 are in it, because neither is next to the
    // other.
    row("every nonzero byte", allNonzeroBytes(), 1);
    row("every byte and every break", everyByteAndBreak(), 2);
    row("lone CR", "a\rb", 1);
    row("lone LF", "a\nb", 1);
    row("CR LF", "a\r\nb", 2);
    // An LF followed by a CR is not a pair, so both stay lone breaks and the text is one line.
    row("LF CR is two lone breaks", "a\n\rb", 1);
    // The first CR has no LF after it and stays lone; the CR LF after it makes two lines.
    row("CR before CR LF", "a\r\r\nb", 2);
    row("LF after CR LF", "a\r\n\nb", 2);
    // Two CR LF pairs give three lines: the empty one before the first pair, "ab", and the empty
    // one after the last pair.
    row("breaks at both ends", "\r\nab\r\n", 3);
    row("lone breaks at both ends", "\rab\n", 1);
    // Each of these bytes must come back unchanged, even though the widget may show it
    // differently.
    row("characters the widget likes to alter", "\xA0 \xAD\x98\x7F\t\x0B\x0C\x1F", 1);
    // An empty text still counts as one line.
    row("empty", QByteArray(), 1);

    // The editor holds no zero: a text ends before its first one.
    QTest::newRow("zero in the middle") << QByteArray("ab\0cd", 5) << QByteArray("ab") << 1;
    // A zero at the start leaves nothing held, yet the text is still one line.
    QTest::newRow("zero first") << QByteArray("\0ab", 3) << QByteArray() << 1;
    // The zero falls between CR and LF, so only the CR is kept, and it stays lone: one line.
    QTest::newRow("zero splits CR LF") << QByteArray("a\r\0\nb", 5) << QByteArray("a\r") << 1;
}

void EightBitEditTest::keepsEveryByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kept);
    QFETCH(int, paragraphs);

    // `setText8` takes a view, so the row's zeros reach the editor, which must then stop at the
    // first one.
    editor_->setText8(view(bytes));

    compareHeld(*editor_, kept);
    // Only CR LF pairs start a new line. For example, "a\r\r\nb" has one pair and therefore two
    // lines.
    QCOMPARE(editor_->lineCount(), std::size_t(paragraphs));
}

void EightBitEditTest::showsLoneBreaksAsMarks()
{
    // A string literal with no zeros, so the implicit conversion to a view takes all eight bytes.
    editor_->setText8("a\rb\nc\r\nd");
    // A lone CR is expected as U+21A4, a lone LF as U+21A7, and a CR LF as a single U+2029, one
    // shown character for two bytes.
    QCOMPARE(shownText(*editor_), QStringLiteral("a\u21A4b\u21A7c\u2029d"));
}

void EightBitEditTest::typedLineBreakIsCrLf_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // These cover Return and keypad Enter, each with and without Shift; every one must give the
    // same CR LF.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier);
}

void EightBitEditTest::typedLineBreakIsCrLf()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    // Typing before and after the break checks that the caret ends up after both break bytes, not
    // between them.
    QTest::keyClicks(editor_, QStringLiteral("ab"));
    QTest::keyClick(editor_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(editor_, QStringLiteral("c"));

    // Five bytes are held and four characters are shown: the CR LF is two bytes but only one
    // U+2029.
    compareHeld(*editor_, "ab\r\nc");
    QCOMPARE(shownText(*editor_), QStringLiteral("ab\u2029c"));
}

void EightBitEditTest::characterOutsideCodePageEntersAsQuestionMark_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("bytes");

    // Each row names the entry route, what enters, what must be shown, and the bytes that must be
    // held.
    QTest::newRow("typed umlaut") << "typed" << QStringLiteral("aäb") << QStringLiteral("a?b") << QByteArray("a?b");
    // The emoji is two UTF-16 units but becomes a single '?', so it is counted per code point.
    QTest::newRow("typed emoji") << "typed" << QStringLiteral("a😀b") << QStringLiteral("a?b") << QByteArray("a?b");
    // A typed mark character must not turn into a CR byte; it becomes '?' like any other character
    // outside the code page.
    QTest::newRow("typed CR mark") << "typed" << QStringLiteral("\u21A4") << QStringLiteral("?") << QByteArray("?");
    // These letters have bytes in the code page, so they enter unchanged and are held as the three
    // bytes given.
    QTest::newRow("typed code page letters") << "typed" << QStringLiteral("Жё€") << QStringLiteral("Жё€")
                                             << QByteArray("\xC6\xB8\x88");
    // Pasting follows the same rule as typing: one '?' for each character outside the code page,
    // the emoji included.
    QTest::newRow("pasted") << "pasted" << QStringLiteral("xä😀€y") << QStringLiteral("x??€y") << QByteArray("x??\x88y");
    // Dropped text also turns its LF into CR LF, shown as a single U+2029.
    QTest::newRow("dropped") << "dropped" << QStringLiteral("xä\ny") << QStringLiteral("x?\u2029y")
                             << QByteArray("x?\r\ny");
    QTest::newRow("pasted LF mark") << "pasted" << QStringLiteral("\u21A7") << QStringLiteral("?") << QByteArray("?");
    // An input method commit is encoded character by character too: only the middle character has
    // a byte.
    QTest::newRow("input method") << "input method" << QStringLiteral("äЖ😀") << QStringLiteral("?Ж?")
                                  << QByteArray("?\xC6?");
}

void EightBitEditTest::characterOutsideCodePageEntersAsQuestionMark()
{
    QFETCH(QString, route);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    QFETCH(QByteArray, bytes);

    // Any route other than the first three goes to the input method; the rows use only these four
    // names.
    if (route == "typed")
        typeCharacters(editor_, entered);
    else if (route == "pasted")
        pasteFromOtherProgram(editor_, entered);
    else if (route == "dropped")
        dropFromOtherProgram(editor_, entered);
    else
        commitFromInputMethod(editor_, entered);

    // What the user sees is what gets encoded.
    QCOMPARE(shownText(*editor_), shown);
    // The shown text and the held bytes are checked together, so a '?' in one must be a '?' in the
    // other.
    compareHeld(*editor_, bytes);
}

void EightBitEditTest::pastedLineBreaksBecomeCrLf_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("LF") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
    // From other programs every break becomes CR LF, even a lone CR.
    QTest::newRow("CR") << QStringLiteral("a\rb") << QByteArray("a\r\nb");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("blank line, LF only") << QStringLiteral("a\n\nb\n") << QByteArray("a\r\n\r\nb\r\n");
    // This reads as CR LF, then a lone CR, then "b", then a lone LF, then "c". Each of the three
    // breaks becomes CR LF, for "a\r\n\r\nb\r\nc".
    QTest::newRow("mixed") << QStringLiteral("a\r\n\rb\nc") << QByteArray("a\r\n\r\nb\r\nc");
    // Both Unicode separators become CR LF as well.
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << QByteArray("a\r\nb\r\nc");
    // The literal is split after \xA0 so that the "c" is not read as another hex digit of the
    // escape.
    QTest::newRow("tab and no-break space kept") << QStringLiteral("a\tb\u00A0c") << QByteArray("a\tb\xA0" "c");
    // The pasted text stops at the embedded QChar(0), as `setText8` stops at a zero byte.
    QTest::newRow("ends before a zero") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << QByteArray("ab");
}

void EightBitEditTest::pastedLineBreaksBecomeCrLf()
{
    QFETCH(QString, pasted);
    QFETCH(QByteArray, bytes);

    pasteFromOtherProgram(editor_, pasted);

    compareHeld(*editor_, bytes);
    // The line count is the number of CR LF pairs plus one. For example, "a\r\n\r\nb\r\n" has
    // three pairs and so four lines.
    QCOMPARE(editor_->lineCount(), std::size_t(bytes.count("\r\n") + 1));
}

void EightBitEditTest::tabInsertsNothingAndKeepsFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
    // Qt delivers Shift+Tab as `Key_Backtab`, so that key is the one sent.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier);
}

void EightBitEditTest::tabInsertsNothingAndKeepsFocus()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    editor_->setText8("ab");

    // If Tab moved the focus, the QLineEdit added in `init` would take it, and `hasFocus` below
    // would fail.
    QTest::keyClick(editor_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(editor_->text8(), std::string("ab"));
    QVERIFY(editor_->hasFocus());
}

void EightBitEditTest::copyThenPasteGivesSameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("byKeys");

    // `byKeys` chooses between the shortcuts and the `copy` and `paste` calls, so both routes must
    // keep every byte.
    QTest::newRow("every byte and break, commands") << everyByteAndBreak() << false;
    QTest::newRow("every byte and break, Ctrl+C Ctrl+V") << everyByteAndBreak() << true;
    QTest::newRow("lone CR alone") << QByteArray("\r") << false;
    QTest::newRow("lone LF then CR LF") << QByteArray("\n\r\n") << true;
    // The text is 25,500 bytes and more, longer than 8192, so the copied stretch crosses the
    // soft-block mark.
    QTest::newRow("long line of every byte") << allNonzeroBytes().repeated(100) + everyByteAndBreak() << false;
}

void EightBitEditTest::copyThenPasteGivesSameBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, byKeys);
    editor_->setText8(view(bytes));

    editor_->selectAll();
    if (byKeys)
        QTest::keyClick(editor_, Qt::Key_C, Qt::ControlModifier);
    else
        editor_->copy();
    // Other programs get the text as it reads in the code page, real CR and
    // LF in place of the marks.
    QCOMPARE(QGuiApplication::clipboard()->text(), unicodeOf(bytes));

    // The editor is emptied before pasting, so the result is the clipboard's content alone.
    editor_->setText8("");
    if (byKeys)
        QTest::keyClick(editor_, Qt::Key_V, Qt::ControlModifier);
    else
        editor_->paste();

    // Pasted plain text turns a lone CR into CR LF, as pastedLineBreaksBecomeCrLf expects. Lone
    // breaks here can therefore come back only through the byte data in `kBytesMimeType` that the
    // copy also places on the clipboard.
    compareHeld(*editor_, bytes);
}

void EightBitEditTest::copyTakesOnlyTheSelection()
{
    editor_->setText8("a\rb\r\nc\nd");
    // The offsets are a 0, CR 1, b 2, CR 3, LF 4, c 5, LF 6, d 7; the range 1 to 6 holds five
    // bytes.
    editor_->setSelection8(1, 6);  // CR, b, CR LF, c
    editor_->copy();
    // Other programs get the lone CR as a real CR, and the pair as a real CR LF.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\rb\r\nc"));

    // `length8` is 8 here, so the caret sits at the very end with nothing selected.
    editor_->setSelection8(editor_->length8(), editor_->length8());
    editor_->paste();

    // The lone CR comes back lone in the pasted copy, so the bytes format was read rather than the
    // text.
    QCOMPARE(editor_->text8(), std::string("a\rb\r\nc\nd\rb\r\nc"));
}

void EightBitEditTest::copyAcrossSoftBreakTakesOnlyItsBytes()
{
    editor_->setText8(view(kShortLine + longLine()));
    // 4 + 8192 = 8196, the whole-text offset of the first soft mark in the long line.
    const int afterSoft = kShortLine.size() + kSoftBlockLength;
    placeCaret(editor_, afterSoft - 3, afterSoft + 3);  // three bytes either side

    editor_->copy();

    // The clipboard holds exactly the six bytes from long-line offset 8189, with nothing added
    // where the soft block ends. `fromLatin1` is exact here because the line is plain ASCII.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(longLine().mid(kSoftBlockLength - 3, 6)));
}

void EightBitEditTest::replacementIsOneUndoStep_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QByteArray>("after");

    // Each row gives the text before, whether that text was typed or set, and the text that
    // replaces it.
    QTest::newRow("set text replaced") << QByteArray("plain\r\ntext") << false << QByteArray("\x80\x9A\xA1\xB4");
    // Typing makes its own undo steps; the later replacement must still undo as one step back to
    // "hello".
    QTest::newRow("typed text replaced") << QByteArray("hello") << true << QByteArray("encoded");
    // An undo must bring back the lone breaks as they were, not as CR LF.
    QTest::newRow("lone breaks come back") << QByteArray("a\rb\nc\r\n\xA0") << false << QByteArray("x");
    QTest::newRow("emptied") << everyByteAndBreak() << false << QByteArray();
    QTest::newRow("filled from empty") << QByteArray() << false << everyByteAndBreak();
    QTest::newRow("long line comes back") << kShortLine + longLine() << false << QByteArray("x");
    // The replacement here is 2 × 16484 + 4 bytes, two long lines and one break.
    QTest::newRow("long line replaced") << QByteArray("x") << false << longLine() + kShortLine + longLine();
}

void EightBitEditTest::replacementIsOneUndoStep()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, typed);
    QFETCH(QByteArray, after);
    if (typed)
        QTest::keyClicks(editor_, QString::fromLatin1(before));
    else
        editor_->setText8(view(before));
    // The spy is made after the first text is in place, so only the replacement is counted.
    QSignalSpy changes(editor_, &EightBitEdit::textChanged);

    editor_->setText8(view(after));
    // The whole replacement must fire `textChanged` once, not once per block or per line.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(bytesOf(editor_->text8()), after);

    // One undo gives back the exact earlier bytes and one redo the new ones, so the replacement is
    // a single step.
    editor_->undo();
    QCOMPARE(bytesOf(editor_->text8()), before);
    editor_->redo();
    QCOMPARE(bytesOf(editor_->text8()), after);
}

void EightBitEditTest::textOverCapacityIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");

    // The editor made below holds eight bytes, so eight are accepted and nine are not.
    QTest::newRow("exactly the capacity") << QByteArray("12345678") << true;
    QTest::newRow("one byte over") << QByteArray("123456789") << false;
    // Nine bytes are given, but the text ends at the zero and four are held, so it fits. The
    // literal is split so that "6789" is not read as part of an octal escape.
    QTest::newRow("over only past a zero") << QByteArray("1234\0" "6789", 9) << true;
}

void EightBitEditTest::textOverCapacityIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    // The 8 in the second argument is the capacity the rows above measure against.
    EightBitEdit small(nullptr, 8);
    small.setText8("old");
    // The undo step count is recorded first so that a refusal can be shown to add no step.
    const std::size_t undoSteps = small.undoStepCount();
    QSignalSpy changes(&small, &EightBitEdit::textChanged);

    QString refusal;
    // A refused text is reported by throwing PlatformError; the message is kept so it can be
    // compared.
    try {
        small.setText8(view(bytes));
    } catch (const orvelin::platform::PlatformError& error) {
        refusal = error.message();
    }

    if (accepted) {
        QCOMPARE(refusal, QString());
        // The expected text is the bytes up to the first zero. `find` gives npos when there is
        // none, and `substr` then takes everything.
        QCOMPARE(small.text8(), std::string(view(bytes).substr(0, view(bytes).find('\0'))));
        return;
    }
    QCOMPARE(refusal, QStringLiteral("Text exceeds memo capacity"));
    // After a refusal the old text, the signal count and the undo steps must all be as they were
    // before the call.
    QCOMPARE(small.text8(), std::string("old"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(small.undoStepCount(), undoSteps);
}

void EightBitEditTest::longLinesAreHeldInShortBlocks_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // 3 × 8192 + 5 = 24581 bytes, spanning three block marks and a little more.
    const QByteArray line = lineWithoutSpaces(3 * kSoftBlockLength + 5);
    QTest::newRow("line without spaces") << line;
    // 3 × 8192 / 255 is 96 in integer division, so the text is 96 × 255 = 24480 bytes. It holds
    // spaces and lone CR and LF bytes but no pair, so it is one line.
    QTest::newRow("every byte, spaces among them") << allNonzeroBytes().repeated(3 * kSoftBlockLength / 255);
    QTest::newRow("two long lines") << line + "\r\n" + line;
    // The CR LF falls at offset 8192, exactly where a block of the first line would end.
    QTest::newRow("CR LF where a block would end") << line.left(kSoftBlockLength) + "\r\n" + line;
    // Each lone break falls at offset 8191 of its stretch, and neither may start a new line.
    QTest::newRow("lone breaks where a block ends")
        << line.left(kSoftBlockLength - 1) + "\r" + line.left(kSoftBlockLength - 1) + "\n" + line;
    // A line of exactly 8192 bytes tests the case where it just fills one block.
    QTest::newRow("exactly one block long") << line.left(kSoftBlockLength);
}

void EightBitEditTest::longLinesAreHeldInShortBlocks()
{
    QFETCH(QByteArray, bytes);

    editor_->setText8(view(bytes));

    compareHeld(*editor_, bytes);
    // The line count must depend only on the CR LF pairs, not on how many blocks the long lines
    // take.
    QCOMPARE(editor_->lineCount(), std::size_t(bytes.count("\r\n") + 1));
}

void EightBitEditTest::editsNextToSoftBreaksKeepBytes_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArray>("bytes");

    // Offsets here are in the long line, and the edits in `performEdit` are placed at the matching
    // whole-text offset 8196.
    const int soft = kSoftBlockLength;  // the first soft break, in bytes of the long line
    // Backspace at the mark removes the byte just before it, at long-line offset 8191.
    QTest::newRow("Backspace after a soft break") << "backspace after" << longLineEdited(soft - 1, 1, "");
    // Delete at the mark removes the byte at 8192, the first byte of the second block.
    QTest::newRow("Delete before a soft break") << "delete before" << longLineEdited(soft, 1, "");
    // Enter inserts CR LF at 8192, splitting the long line into two real lines.
    QTest::newRow("Enter after a soft break") << "enter after" << longLineEdited(soft, 0, "\r\n");
    QTest::newRow("Enter before a soft break") << "enter before" << longLineEdited(soft, 0, "\r\n");
    QTest::newRow("typed after a soft break") << "type after" << longLineEdited(soft, 0, "Z");
    // Right moves one byte past the mark, so "Z" lands at 8193.
    QTest::newRow("Right over a soft break, then typed")
        << "right over" << longLineEdited(soft + 1, 0, "Z");
    // Left moves one byte back, so "Z" lands at 8191.
    QTest::newRow("Left over a soft break, then typed") << "left over" << longLineEdited(soft - 1, 0, "Z");
    // The selection from 8190 to 8194 covers two bytes on each side of the mark; all four go.
    QTest::newRow("selection across a soft break deleted")
        << "delete across" << longLineEdited(soft - 2, 4, "");
    // Qt keeps the later block's format when a deletion starts at a block's
    // start; the CR LF before the line must stay all the same.
    QTest::newRow("selection from a line's start into a soft block deleted")
        << "delete from line start" << longLineEdited(0, soft + 3, "");
    // Backspace right after the short line's CR LF takes both bytes, joining "ab" to the long
    // line.
    QTest::newRow("Backspace after a CR LF") << "backspace after hard" << QByteArray("ab") + longLine();
    // Qt would give a break entered into an emptied soft block that block's
    // soft format.
    QTest::newRow("input method commits a break over a whole soft block")
        << "commit break" << longLineEdited(soft, soft, "\r\ny");
}

// `edit` done on the short line and long line as set.
void performEdit(EightBitEdit* editor, const QString& edit)
{
    // The long line starts after the four bytes of `kShortLine`.
    const int lineStart = kShortLine.size();
    // 4 + 8192 = 8196, the first soft mark in whole-text offsets.
    const int afterSoft = lineStart + kSoftBlockLength;
    // Maps each row's `edit` name to the keys or calls it performs. The lambdas capture by
    // reference, which holds because they run before this function returns.
    const std::map<QString, std::function<void()>> edits{
        {"backspace after", [&] { placeCaret(editor, afterSoft, afterSoft); QTest::keyClick(editor, Qt::Key_Backspace); }},
        {"delete before", [&] { placeCaret(editor, afterSoft, afterSoft); QTest::keyClick(editor, Qt::Key_Delete); }},
        {"enter after", [&] { placeCaret(editor, afterSoft, afterSoft); QTest::keyClick(editor, Qt::Key_Return); }},
        {"enter before", [&] { placeCaret(editor, afterSoft, afterSoft); QTest::keyClick(editor, Qt::Key_Return); }},
        {"type after", [&] { placeCaret(editor, afterSoft, afterSoft); QTest::keyClicks(editor, "Z"); }},
        {"right over", [&] {
             placeCaret(editor, afterSoft, afterSoft);
             QTest::keyClick(editor, Qt::Key_Right);
             QTest::keyClicks(editor, "Z");
         }},
        {"left over", [&] {
             placeCaret(editor, afterSoft, afterSoft);
             QTest::keyClick(editor, Qt::Key_Left);
             QTest::keyClicks(editor, "Z");
         }},
        {"delete across", [&] { placeCaret(editor, afterSoft - 2, afterSoft + 2); QTest::keyClick(editor, Qt::Key_Delete); }},
        {"delete from line start", [&] { placeCaret(editor, lineStart, afterSoft + 3); QTest::keyClick(editor, Qt::Key_Delete); }},
        {"backspace after hard", [&] { placeCaret(editor, lineStart, lineStart); QTest::keyClick(editor, Qt::Key_Backspace); }},
        {"commit break", [&] {
             // The selection covers 8196 to 16388, which is long-line bytes 8192 to 16383, the
             // whole second block. The committed LF is held as CR LF.
             placeCaret(editor, afterSoft, afterSoft + kSoftBlockLength);
             commitFromInputMethod(editor, "\ny");
         }},
    };
    // `at` throws for a name not in the map, so a misspelt row fails instead of doing nothing.
    edits.at(edit)();
}

void EightBitEditTest::editsNextToSoftBreaksKeepBytes()
{
    QFETCH(QString, edit);
    QFETCH(QByteArray, bytes);
    const QByteArray before = kShortLine + longLine();
    editor_->setText8(view(before));
    // The set text has one CR LF, so it must read as exactly two lines before any edit.
    QCOMPARE(editor_->lineCount(), std::size_t(2));

    performEdit(editor_, edit);

    compareHeld(*editor_, bytes);
    // No line left over or empty where an edit went.
    QCOMPARE(editor_->lineCount(), std::size_t(bytes.count("\r\n") + 1));
    // Each edit must undo as one step straight back to the bytes as they were set.
    editor_->undo();
    compareHeld(*editor_, before);
}

void EightBitEditTest::pastedLongTextIsHeldInShortBlocks_data()
{
    QTest::addColumn<QByteArray>("pasted");
    QTest::addColumn<int>("times");

    // 3 × 8192 + 7 = 24583 bytes. `toUpper` makes them differ from the lowercase line, so a byte
    // pasted in the wrong place shows in the comparison.
    QTest::newRow("one long paste") << lineWithoutSpaces(3 * kSoftBlockLength + 7).toUpper() << 1;
    // A full block's worth of bytes, pasted three times at the same point.
    QTest::newRow("pasted again and again into one line") << lineWithoutSpaces(kSoftBlockLength).toUpper() << 3;
}

void EightBitEditTest::pastedLongTextIsHeldInShortBlocks()
{
    QFETCH(QByteArray, pasted);
    QFETCH(int, times);
    editor_->setText8(view(longLine()));
    // The caret is put at 100, well inside the first block of the line.
    placeCaret(editor_, 100, 100);
    putBytesOnClipboard(pasted);

    // After each paste the caret must stand after what was pasted, so the copies line up one after
    // another as `repeated(times)` expects.
    for (int paste = 0; paste < times; ++paste)
        editor_->paste();

    compareHeld(*editor_, longLine().insert(100, pasted.repeated(times)));
    // The pasted bytes hold no break, so the text stays one line however many blocks it fills.
    QCOMPARE(editor_->lineCount(), std::size_t(1));
}

void EightBitEditTest::loneBreakMarksAreDrawable_data()
{
    QTest::addColumn<bool>("inMainWindow");

    QTest::newRow("editor's own font") << false;
    QTest::newRow("in the main window's font") << true;
}

// Both marks drawn, not as the same empty box, and never standing for a
// character the code page has.
void EightBitEditTest::loneBreakMarksAreDrawable()
{
    QFETCH(bool, inMainWindow);
    QWidget window;
    // The second row gives the parent the form font, which the editor is expected to inherit.
    if (inMainWindow)
        window.setFont(orvelin::forms::formFont());
    const EightBitEdit editor(&window);
    const QFontMetrics metrics(editor.font());

    // Each mark needs a glyph in the font actually used, and must have no byte in the code page,
    // so a shown mark can never stand for a character that would be saved as a byte.
    for (const char16_t mark : {EightBitEdit::kLoneCarriageReturnMark, EightBitEdit::kLoneLineFeedMark}) {
        // On failure the message names the mark's code point in hex.
        QVERIFY2(metrics.inFont(QChar(mark)), qPrintable(QString::number(mark, 16)));
        QVERIFY(!orvelin::cp1251::hasByteFor(mark));
    }
    QVERIFY(EightBitEdit::kLoneCarriageReturnMark != EightBitEdit::kLoneLineFeedMark);
}

void EightBitEditTest::entryPastCapacityIsRefusedInErrorBox_data()
{
    QTest::addColumn<QString>("route");

    QTest::newRow("typed") << "typed";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("pasted") << "pasted";
    QTest::newRow("dropped") << "dropped";
    QTest::newRow("input method") << "input method";
}

// Past the capacity an entry is refused whole and said in the standard error
// box; nothing is thrown out of the event handler and the text stays.
void EightBitEditTest::entryPastCapacityIsRefusedInErrorBox()
{
    QFETCH(QString, route);
    // The test reads `prompts.messages` at the end to find the one error message the editor gave.
    orvelin::testing::RecordingPrompts prompts;
    EightBitEdit small(nullptr, 8);
    small.show();
    // Seven bytes in a capacity of eight leaves room for exactly one more byte.
    small.setText8("1234567");
    // With the caret at 3, an accepted byte would land between "123" and "4567".
    small.setSelection8(3, 3);
    QSignalSpy changes(&small, &EightBitEdit::textChanged);

    if (route == "typed") {
        // The "a" makes eight bytes and fits; the "b" would make nine and is refused.
        typeCharacters(&small, QStringLiteral("ab"));
    } else if (route == "enter") {
        // Enter would add CR LF, two bytes at once, so it is refused whole.
        QTest::keyClick(&small, Qt::Key_Return);
    } else if (route == "pasted") {
        // Each of these three routes delivers two bytes together, and each is refused whole.
        pasteFromOtherProgram(&small, QStringLiteral("xy"));
    } else if (route == "dropped") {
        dropFromOtherProgram(&small, QStringLiteral("xy"));
    } else {
        commitFromInputMethod(&small, QStringLiteral("xy"));
    }

    // Typing takes the one byte that fits, then refuses the next.
    const bool oneFits = route == "typed";
    // Only typing changes the text, to "123a4567"; every other route leaves the seven bytes.
    QCOMPARE(small.text8(), std::string(oneFits ? "123a4567" : "1234567"));
    QCOMPARE(changes.count(), oneFits ? 1 : 0);
    // Exactly one error message is expected, even for typing, where only the second key is
    // refused.
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages.at(0).text, QStringLiteral("Text exceeds memo capacity."));
    QCOMPARE(prompts.messages.at(0).icon, orvelin::platform::Icon::Error);
}

void EightBitEditTest::wordMovesStepOverLineBreaksWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QByteArray>("after");

    // In "ab cd\r\nef" the offsets are a 0, b 1, space 2, c 3, d 4, CR 5, LF 6, e 7, f 8.
    const int ctrl = Qt::ControlModifier;
    const QByteArray text("ab cd\r\nef");
    // From 0, Ctrl+Right skips "ab " and stops at 3, the start of "cd".
    QTest::newRow("Ctrl+Right to the next word") << text << 0 << int(Qt::Key_Right) << ctrl << 3 << text;
    // From 3 it stops at 5, the line's end before the CR, not after the break.
    QTest::newRow("Ctrl+Right to the line end") << text << 3 << int(Qt::Key_Right) << ctrl << 5 << text;
    // From the line's end one move steps over both break bytes to 7, never to 6.
    QTest::newRow("Ctrl+Right over the break") << text << 5 << int(Qt::Key_Right) << ctrl << 7 << text;
    QTest::newRow("Ctrl+Left over the break") << text << 7 << int(Qt::Key_Left) << ctrl << 5 << text;
    QTest::newRow("Ctrl+Left to the word start") << text << 5 << int(Qt::Key_Left) << ctrl << 3 << text;
    // Ctrl+Delete at 1 takes "b " up to the next word, leaving "acd".
    QTest::newRow("Ctrl+Delete takes the word's rest") << text << 1 << int(Qt::Key_Delete) << ctrl << 1
                                                       << QByteArray("acd\r\nef");
    // At a line's end Ctrl+Delete takes the CR LF whole.
    QTest::newRow("Ctrl+Delete takes the break whole") << text << 5 << int(Qt::Key_Delete) << ctrl << 5
                                                       << QByteArray("ab cdef");
    // Ctrl+Backspace at the start of the next line takes the CR LF whole, leaving the caret at 5.
    QTest::newRow("Ctrl+Backspace takes the break whole") << text << 7 << int(Qt::Key_Backspace) << ctrl << 5
                                                          << QByteArray("ab cdef");
    // From 5, Ctrl+Backspace takes "cd" back to the word start at 3.
    QTest::newRow("Ctrl+Backspace takes the word") << text << 5 << int(Qt::Key_Backspace) << ctrl << 3
                                                   << QByteArray("ab \r\nef");
    // A lone CR and a lone LF that an edit brings together are a line break:
    // the caret must not be left between them.
    QTest::newRow("Ctrl+Delete joining a lone CR and LF") << QByteArray("\rword\nx") << 1 << int(Qt::Key_Delete)
                                                          << ctrl << 0 << QByteArray("\r\nx");
    // Delete at 1 removes "z", so the CR and LF become a pair; the caret must end at 0, before the
    // pair.
    QTest::newRow("Delete joining a lone CR and LF") << QByteArray("\rz\n") << 1 << int(Qt::Key_Delete) << 0 << 0
                                                     << QByteArray("\r\n");
    // Backspace at 2 removes "z"; the caret must again end at 0 and not between the CR and LF.
    QTest::newRow("Backspace joining a lone CR and LF") << QByteArray("\rz\n") << 2 << int(Qt::Key_Backspace) << 0
                                                        << 0 << QByteArray("\r\n");
    // 9000 bytes in one line: a word move goes to its end, as for any line.
    const QByteArray line(9000, 'a');
    // From 0 one Ctrl+Right must reach 9000, the line's end, without stopping at the 8192 mark.
    QTest::newRow("Ctrl+Right along a long line") << line << 0 << int(Qt::Key_Right) << ctrl << 9000 << line;
    // Ctrl+Delete at 100 takes the rest of the single word, leaving 100 bytes.
    QTest::newRow("Ctrl+Delete in a long line") << line << 100 << int(Qt::Key_Delete) << ctrl << 100
                                                << line.left(100);
    // Ctrl+Backspace from 8193 takes all the bytes back to 0, across the 8192 mark.
    QTest::newRow("Ctrl+Backspace in a long line") << line << 8193 << int(Qt::Key_Backspace) << ctrl << 0
                                                   << line.mid(8193);
}

void EightBitEditTest::wordMovesStepOverLineBreaksWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, caret);
    QFETCH(QByteArray, after);
    editor_->setText8(view(bytes));
    placeCaret(editor_, from, from);

    QTest::keyClick(editor_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // The caret and the bytes are both checked, so a move that lands between CR and LF fails even
    // if the text is right.
    QCOMPARE(editor_->caret8(), std::size_t(caret));
    compareHeld(*editor_, after);
}

void EightBitEditTest::textMovedWithinEditorIsOneUndoStep_data()
{
    QTest::addColumn<int>("dropAt");
    QTest::addColumn<QByteArray>("after");

    // "cd" selected in "ab cd\r\nef gh".
    QTest::newRow("moved back") << 0 << QByteArray("cdab \r\nef gh");
    // Offset 10 is before "g" in the text as it was, so "cd" lands between "ef " and "gh".
    QTest::newRow("moved on, past a break") << 10 << QByteArray("ab \r\nef cdgh");
    // Offset 4 lies inside the selected "cd", so nothing moves.
    QTest::newRow("dropped on itself") << 4 << QByteArray("ab cd\r\nef gh");
}

// A move inside the editor is delivered as a drop from the editor itself;
// Qt's own drop path is never taken.
void EightBitEditTest::textMovedWithinEditorIsOneUndoStep()
{
    QFETCH(int, dropAt);
    QFETCH(QByteArray, after);
    const QByteArray before("ab cd\r\nef gh");
    editor_->setText8(view(before));
    placeCaret(editor_, 3, 5);
    // The undo step count is recorded first so the move can be shown to add exactly one step.
    const std::size_t steps = editor_->undoStepCount();

    // What a drag started on the selection carries, dropped back here.
    const std::unique_ptr<QMimeData> data(editor_->createDragMimeData());
    // The drop point is the centre of the caret rectangle at `dropAt`, in the viewport's
    // coordinates.
    const QPoint at = editor_->cursorRect8(std::size_t(dropAt)).center();
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor_->viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor_->viewport(), &drop);

    compareHeld(*editor_, after);
    // When nothing moved there is nothing to undo, so the undo checks are skipped.
    if (after == before)
        return;
    QCOMPARE(editor_->undoStepCount(), steps + 1);
    // The caret after the move is recorded so that redo can be shown to put it back the same way.
    const std::size_t caretAfterMove = editor_->caret8();
    editor_->undo();
    compareHeld(*editor_, before);
    // Redo does the move again, caret and all.
    editor_->redo();
    compareHeld(*editor_, after);
    QCOMPARE(editor_->caret8(), caretAfterMove);
    // After redo the anchor equals the caret, so the move leaves nothing selected.
    QCOMPARE(editor_->anchor8(), caretAfterMove);
}

void EightBitEditTest::contextMenuOffersStandardCommands()
{
    editor_->setText8("abc");
    // Selecting "ab" means Copy has something to copy.
    placeCaret(editor_, 0, 2);
    const std::unique_ptr<QMenu> menu(editor_->createStandardContextMenu());
    QStringList labels;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The text before the first tab is kept, which drops any shortcut shown after a tab in the
        // label.
        labels << action->text().section(QLatin1Char('\t'), 0, 0);
        enabled << action->isEnabled();
    }
    // Separators are skipped, so seven commands remain, in this order.
    QCOMPARE(labels, (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}));
    // Index 1 is Redo, which is off because nothing has been undone yet.
    QCOMPARE(enabled.at(1), false);  // nothing to redo
    // Index 3 is Copy, enabled by the selection made above.
    QCOMPARE(enabled.at(3), true);   // a selection to copy

    // The expression comes down to the last action, which the labels above show is Select All.
    menu->actions().at(menu->actions().indexOf(menu->actions().last()))->trigger();  // Select All
    QCOMPARE(editor_->selectedText8(), std::string("abc"));
}

// The rows of a replaced text are kept for its undo, but only while the
// editor's width is what they were laid out for.
void EightBitEditTest::undoOfWholeTextBringsItsRowsBack()
{
    // The prose is 45 bytes × 200 = 9000, plus "\r\nend", and its spaces let it wrap into many
    // rows. `encoded` is 20000 bytes with no space.
    const QByteArray prose = QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(200) + "\r\nend";
    const QByteArray encoded = lineWithoutSpaces(20000);
    // Lays the same bytes out in a fresh editor of the same size and counts its rows, as the
    // expected value. Each call makes and drops its own editor.
    const auto rowsOf = [&](const QByteArray& bytes) {
        EightBitEdit fresh;
        fresh.resize(editor_->size());
        fresh.show();
        fresh.setText8(view(bytes));
        return fresh.rowCount();
    };
    editor_->setText8(view(prose));
    editor_->setText8(view(encoded));
    // Undoing the second `setText8` must bring back the rows the prose takes, as a fresh layout
    // would.
    editor_->undo();
    QCOMPARE(editor_->rowCount(), rowsOf(prose));

    // Widening by 57 pixels makes the kept rows no longer fit the width; `QTRY_COMPARE` waits
    // until the layout matches again.
    window_->resize(window_->width() + 57, window_->height());
    QTRY_COMPARE(editor_->rowCount(), rowsOf(prose));
    // After the width change, redo and undo must still give the row counts of a fresh layout at
    // the new width.
    editor_->redo();
    QCOMPARE(editor_->rowCount(), rowsOf(encoded));
    editor_->undo();
    QCOMPARE(editor_->rowCount(), rowsOf(prose));
    compareHeld(*editor_, prose);
}

// A larger font takes more rows, and taller ones: the editor lays its text
// out again for it, as an editor given that font from the start does.
void EightBitEditTest::fontChangeLaysTheRowsOutAgain()
{
    // 45 × 100 = 4500 bytes of wrapping prose.
    const QByteArray prose = QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(100);
    editor_->setText8(view(prose));
    const std::size_t rowsBefore = editor_->rowCount();
    // The height of the caret rectangle at offset 0 stands for the height of a row.
    const int rowHeightBefore = editor_->cursorRect8(0).height();
    QFont larger = editor_->font();
    // A font set in pixels has no point size (it gives −1), so its pixel size is doubled instead.
    if (larger.pointSizeF() > 0)
        larger.setPointSizeF(larger.pointSizeF() * 2);
    else
        larger.setPixelSize(larger.pixelSize() * 2);

    editor_->setFont(larger);

    // An editor that is given the font before its text is the expected result for the changed one.
    EightBitEdit fresh;
    fresh.setFont(larger);
    fresh.resize(editor_->size());
    fresh.show();
    fresh.setText8(view(prose));
    QVERIFY(editor_->rowCount() > rowsBefore);
    QCOMPARE(editor_->rowCount(), fresh.rowCount());
    // The rows must be both more numerous and taller, and must match the fresh editor in both.
    QVERIFY(editor_->cursorRect8(0).height() > rowHeightBefore);
    QCOMPARE(editor_->cursorRect8(0).height(), fresh.cursorRect8(0).height());
}

void EightBitEditTest::inputMethodSeesTheCaretsLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("surrounding");
    QTest::addColumn<int>("caretInIt");
    QTest::addColumn<int>("anchorInIt");

    // The offsets are a 0, b 1, CR 2, LF 3, c 4, d 5, \xE9 6, x 7, CR 8, LF 9, f 10, g 11. The
    // middle line runs from 4 to 8.
    const QByteArray lines("ab\r\ncd\xE9x\r\nfg");
    // Caret 7 and anchor 5 become 3 and 1 counted from the middle line's start at 4.
    QTest::newRow("selection within the middle line") << lines << 5 << 7 << QStringLiteral("cdйx") << 3 << 1;
    // The anchor at 1 is before the line, so it is given as 0, the line's start.
    QTest::newRow("anchor on the line above") << lines << 1 << 6 << QStringLiteral("cdйx") << 2 << 0;
    // The anchor at 12 is past the line, so it is given as 4, the line's length.
    QTest::newRow("anchor on the line below") << lines << 12 << 5 << QStringLiteral("cdйx") << 1 << 4;
    QTest::newRow("caret at the text's start") << QByteArray("abc") << 0 << 0 << QStringLiteral("abc") << 0 << 0;
    // The last line "fg" starts at 10, so caret 12 is 2 within it.
    QTest::newRow("caret after the last break") << lines << 12 << 12 << QStringLiteral("fg") << 2 << 2;
    // This local `longLine` hides the function of that name. It is 600 bytes, and with the caret
    // at 300 only bytes 44 to 555 are shown.
    const QByteArray longLine = QByteArray(300, 'a') + QByteArray(300, 'b');
    QTest::newRow("long line: 256 bytes either side")
        << longLine << 300 << 300 << QString(QByteArray(256, 'a') + QByteArray(256, 'b')) << 256 << 256;
}

// An input method is shown the caret's line, no more than 256 bytes either
// side of the caret, with the caret and anchor counted from its start.
void EightBitEditTest::inputMethodSeesTheCaretsLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, surrounding);
    QFETCH(int, caretInIt);
    QFETCH(int, anchorInIt);
    editor_->setText8(view(text));
    editor_->setSelection8(std::size_t(anchor), std::size_t(caret));

    // Asked as an input method asks.
    QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition);
    QApplication::sendEvent(editor_, &query);
    QCOMPARE(query.value(Qt::ImSurroundingText).toString(), surrounding);
    QCOMPARE(query.value(Qt::ImCursorPosition).toInt(), caretInIt);
    QCOMPARE(query.value(Qt::ImAnchorPosition).toInt(), anchorInIt);
}

// The clipboard holds the copied stretch itself, made into each form only
// when asked for: edits afterwards change nothing there.
void EightBitEditTest::copiedTextStaysThroughLaterEdits()
{
    // Holds a lone CR, a CR LF and a byte above 0x7F, so the byte data and the text differ.
    editor_->setText8("ab\rc\r\n\xE9");
    editor_->selectAll();
    editor_->copy();
    // Typing after Select All replaces the whole text, and `setText8` then replaces it again.
    typeCharacters(editor_, QStringLiteral("x"));
    editor_->setText8("other");

    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // The byte form still gives the copied bytes, lone CR included.
    QCOMPARE(copied->data(QString::fromLatin1(EightBitEdit::kBytesMimeType)), QByteArray("ab\rc\r\n\xE9"));
    // The text form gives the same stretch with real CR and CR LF and the letter the code page
    // reads.
    QCOMPARE(copied->text(), QStringLiteral("ab\rc\r\n\u0439"));
}

void EightBitEditTest::assistiveTechnologySeesEditableText()
{
    editor_->setText8("ab\r\n\xC6");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor_);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    // The accessible value reads through the code page, with real CR LF in place of the shown
    // separator.
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("ab\r\n\u0416"));
    QVERIFY(accessible->state().editable);
    QVERIFY(!accessible->state().readOnly);
    // The same interface reflects the change as soon as it is made, with no new query.
    editor_->setReadOnly(true);
    QVERIFY(accessible->state().readOnly);
}

void EightBitEditTest::upAndDownKeepTheColumnOfTheLastSidewaysMove_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("caret");

    // Each row is six bytes: the first spans 0 to 5, then CR LF at 6 and 7, the second spans 8 to
    // 13, then CR LF at 14 and 15, and the third spans 16 to 21.
    const QByteArray even("abcdef\r\nabcdef\r\nabcdef");
    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    const int left = Qt::Key_Left;
    const int right = Qt::Key_Right;
    const int end = Qt::Key_End;
    const int home = Qt::Key_Home;
    // From 1, Down goes to 9. Three Rights move to 12, column 4, so the next Down lands at 20,
    // column 4 of the third row.
    QTest::newRow("Down, Right three times, Down")
        << even << 1 << QList<int>{down, right, right, right, down} << 20;
    // From 3, Down goes to 11 and Left to 10, column 2, so Down lands at 18.
    QTest::newRow("Down, Left, Down") << even << 3 << QList<int>{down, left, down} << 18;
    // From 17, Up goes to 9 and End to 14, column 6, so Up lands at 6, the end of the first row.
    QTest::newRow("Up, End, Up") << even << 17 << QList<int>{up, end, up} << 6;
    // From 4, Down goes to 12 and Home to 8, column 0, so Down lands at 16.
    QTest::newRow("Down, Home, Down") << even << 4 << QList<int>{down, home, down} << 16;
    // With no sideways move between, the column of the first row holds
    // across a shorter row.
    QTest::newRow("Down over a short line") << QByteArray("abcdef\r\nab\r\nabcdef") << 5 << QList<int>{down, down}
                                            << 17;
}

// Up and Down go to the column of the last sideways move, not the one the
// vertical moves started from.
void EightBitEditTest::upAndDownKeepTheColumnOfTheLastSidewaysMove()
{
    QFETCH(QByteArray, text);
    QFETCH(int, from);
    QFETCH(QList<int>, keys);
    QFETCH(int, caret);
    // Monospaced, so a column is the same place on every line.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Turning off shaping keeps each character one fixed width, so columns line up between rows.
    fixed.setStyleStrategy(QFont::PreferNoShaping);
    editor_->setFont(fixed);
    editor_->setText8(view(text));
    placeCaret(editor_, from, from);
    // In the short-line row the caret goes from 5 to 10, the end of "ab", then to 17, back at
    // column 5 because no sideways key came between.
    for (const int key : keys)
        QTest::keyClick(editor_, Qt::Key(key));
    QCOMPARE(editor_->caret8(), std::size_t(caret));
}

void EightBitEditTest::ctrlWithPrintableTextTypesNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("types");

    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    // Each row gives the key, its modifiers, the text it carries, and whether that text is typed.
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << QStringLiteral("1") << false;
    QTest::newRow("Ctrl+period") << int(Qt::Key_Period) << ctrl << QStringLiteral(".") << false;
    QTest::newRow("Ctrl+minus") << int(Qt::Key_Minus) << ctrl << QStringLiteral("-") << false;
    QTest::newRow("Ctrl+Shift+1") << int(Qt::Key_Exclam) << (ctrl | shift) << QStringLiteral("!") << false;
    // The key code here is above 0x7F, so only the typing half of the test runs for it.
    QTest::newRow("Ctrl+Cyrillic letter") << 0x0416 << ctrl << QStringLiteral("ж") << false;
    QTest::newRow("keypad Ctrl+1") << int(Qt::Key_1) << (ctrl | int(Qt::KeypadModifier)) << QStringLiteral("1")
                                   << false;
    // AltGr arrives as Ctrl+Alt on Windows: its characters are typed.
    QTest::newRow("AltGr as Ctrl+Alt") << int(Qt::Key_At) << (ctrl | int(Qt::AltModifier)) << QStringLiteral("@")
                                       << true;
    // Shift alone is ordinary typing and must enter "!".
    QTest::newRow("Shift+1") << int(Qt::Key_Exclam) << shift << QStringLiteral("!") << true;
}

// Ctrl, or Ctrl+Shift, with a key carrying text types nothing, and leaves
// the key to the window's shortcuts.
void EightBitEditTest::ctrlWithPrintableTextTypesNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, types);
    editor_->setText8("ab");
    placeCaret(editor_, 1, 1);
    const auto mods = Qt::KeyboardModifiers(modifiers);

    // The ShortcutOverride event goes first, as Qt sends it before the key press. Accepting it
    // would keep the key from the window's shortcuts, so it must be accepted only for keys that
    // type.
    QKeyEvent override(QEvent::ShortcutOverride, key, mods, text);
    // A QKeyEvent starts out accepted, so it is cleared here to let the flag show only the
    // editor's answer.
    override.ignore();
    QApplication::sendEvent(editor_, &override);
    QCOMPARE(override.isAccepted(), types);

    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(editor_, &press);
    QApplication::sendEvent(editor_, &release);
    // The expected byte is the typed text run through the code page.
    const std::string typed = orvelin::cp1251::fromUtf16(text.toStdU16String());
    // With the caret at 1, a typed byte goes between "a" and "b".
    QCOMPARE(editor_->text8(), types ? "a" + typed + "b" : std::string("ab"));

    if (types || key > 0x7F)
        return;  // (QTest clicks only keys of ASCII characters)
    // A shortcut of the window on the same key fires while the editor has the focus.
    QAction action(window_.get());
    // The keypad modifier is left out of the shortcut and of the click, so the shortcut matches
    // the plain key.
    action.setShortcut(QKeyCombination(mods & ~Qt::KeypadModifier, Qt::Key(key)));
    window_->addAction(&action);
    QSignalSpy triggered(&action, &QAction::triggered);
    QTest::keyClick(editor_, Qt::Key(key), mods & ~Qt::KeypadModifier);
    // The shortcut must fire exactly once, and the editor's text must stay "ab".
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(editor_->text8(), std::string("ab"));
}

void EightBitEditTest::dropsReportTheSelectionAndCaret_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<int>("dropAt");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("caretAfter");

    // The selection 1 to 3 stays as text. "xy" goes in at 5, giving "abcdexyf", and the caret ends
    // at 7, after it.
    QTest::newRow("drop beside a selection") << 1 << 3 << QStringLiteral("xy") << 5 << QByteArray("abcdexyf") << 7;
    // A drop inside the selection inserts there and does not replace it: "abxycdef", with the
    // caret at 4.
    QTest::newRow("drop into a selection") << 1 << 4 << QStringLiteral("xy") << 2 << QByteArray("abxycdef") << 4;
    // An empty drop inserts nothing, but it still ends the selection and moves the caret to 5.
    QTest::newRow("empty drop beside a selection") << 1 << 3 << QString() << 5 << QByteArray("abcdef") << 5;
    // With no selection, only the caret moves, from 0 to 4.
    QTest::newRow("empty drop elsewhere") << 0 << 0 << QString() << 4 << QByteArray("abcdef") << 4;
}

// A drop from another program ends the selection and moves the caret, and
// says so as a selection or caret change would.
void EightBitEditTest::dropsReportTheSelectionAndCaret()
{
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, dropped);
    QFETCH(int, dropAt);
    QFETCH(QByteArray, after);
    QFETCH(int, caretAfter);
    editor_->setText8("abcdef");
    placeCaret(editor_, anchor, caret);
    QSignalSpy selectionChanges(editor_, &EightBitEdit::selectionChanged);
    QSignalSpy copyChanges(editor_, &EightBitEdit::copyAvailable);
    QSignalSpy caretMoves(editor_, &EightBitEdit::cursorPositionChanged);

    QMimeData data;
    data.setText(dropped);
    const QPoint at = editor_->cursorRect8(std::size_t(dropAt)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor_->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor_->viewport(), &drop);

    compareHeld(*editor_, after);
    QCOMPARE(editor_->caret8(), std::size_t(caretAfter));
    QCOMPARE(editor_->anchor8(), std::size_t(caretAfter));
    // The caret signal fires once unless the caret was already at `caretAfter`.
    QCOMPARE(caretMoves.count(), caret == caretAfter ? 0 : 1);
    const bool hadSelection = anchor != caret;
    // `selectionChanged` and `copyAvailable` fire once, and only when a selection was ended.
    QCOMPARE(selectionChanges.count(), hadSelection ? 1 : 0);
    QCOMPARE(copyChanges.count(), hadSelection ? 1 : 0);
    // The one `copyAvailable` must carry false, since nothing is left to copy.
    if (hadSelection)
        QCOMPARE(copyChanges.at(0).at(0).toBool(), false);
}

// The lines span 0 to 4 with CR LF at 5 and 6, 7 to 11 with CR LF at 12 and 13, and 14 to 15. The
// text is 16 bytes long.
void EightBitEditTest::tripleClickSelectsTheLine_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // "ab cd", "ef gh" and "ij": a line is selected with its break.
    QTest::newRow("first line") << 1 << 0 << 7;
    // The middle line is selected from 7 to 14, its CR LF included.
    QTest::newRow("middle line") << 9 << 7 << 14;
    // The last line has no break, so its selection ends at the text's end, 16.
    QTest::newRow("last line, no break after") << 15 << 14 << 16;
}

void EightBitEditTest::tripleClickSelectsTheLine()
{
    QFETCH(int, at);
    QFETCH(int, from);
    QFETCH(int, to);
    editor_->setText8("ab cd\r\nef gh\r\nij");
    const QPoint point = editor_->cursorRect8(std::size_t(at)).center();
    // A double-click followed by a click at the same point counts as a triple-click when it comes
    // within the double-click interval.
    QTest::mouseDClick(editor_->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseClick(editor_->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    // `min` and `max` are used so that either direction of the selection passes.
    QCOMPARE(std::min(editor_->anchor8(), editor_->caret8()), std::size_t(from));
    QCOMPARE(std::max(editor_->anchor8(), editor_->caret8()), std::size_t(to));
}

// One editor's text as a screen reader asks for it.
QAccessibleTextInterface* textInterfaceOf(EightBitEdit* editor)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
    // Gives null when the editor has no accessible interface; callers check this with QVERIFY.
    return accessible ? accessible->textInterface() : nullptr;
}

void EightBitEditTest::readersReadTheTextAroundAnOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    // `step` picks the text before the offset, at it, or after it.
    QTest::addColumn<int>("step");  // -1 before, 0 at, 1 after
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const int character = QAccessible::CharBoundary;
    const int word = QAccessible::WordBoundary;
    const int line = QAccessible::LineBoundary;
    const int paragraph = QAccessible::ParagraphBoundary;
    // The text: "Жук ел. Ok" CR LF "next"; offsets are bytes.
    QTest::newRow("character") << 1 << character << 0 << QStringLiteral("у") << 1 << 2;
    QTest::newRow("character after") << 1 << character << 1 << QStringLiteral("к") << 2 << 3;
    QTest::newRow("word") << 5 << word << 0 << QStringLiteral("ел") << 4 << 6;
    // The word before "ел" is the space at 3 to 4.
    QTest::newRow("word before") << 5 << word << -1 << QStringLiteral(" ") << 3 << 4;
    // The first line runs from 0 to 12, including its CR LF.
    QTest::newRow("first line with its break") << 2 << line << 0 << QStringLiteral("Жук ел. Ok\r\n") << 0 << 12;
    QTest::newRow("line after") << 2 << line << 1 << QStringLiteral("next") << 12 << 16;
    QTest::newRow("line before") << 13 << line << -1 << QStringLiteral("Жук ел. Ok\r\n") << 0 << 12;
    // Past the last line there is nothing: empty text, and −1 for both ends.
    QTest::newRow("no line after the last") << 13 << line << 1 << QString() << -1 << -1;
    // Offset 16, the text's end, still belongs to the last line.
    QTest::newRow("last line at the end") << 16 << line << 0 << QStringLiteral("next") << 12 << 16;
    QTest::newRow("paragraph") << 14 << paragraph << 0 << QStringLiteral("next") << 12 << 16;
}

// Text at, before and after an offset by characters, words and lines, in
// character offsets that are the editor's byte offsets.
void EightBitEditTest::readersReadTheTextAroundAnOffset()
{
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(int, step);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    editor_->setText8("\xC6\xF3\xEA \xE5\xEB. Ok\r\nnext");
    QAccessibleTextInterface* reader = textInterfaceOf(editor_);
    QVERIFY(reader);
    // The character count equals the 16 bytes set.
    QCOMPARE(reader->characterCount(), 16);
    QCOMPARE(reader->text(0, 3), QStringLiteral("Жук"));

    int from = 0;
    int to = 0;
    const auto type = QAccessible::TextBoundaryType(boundary);
    // `step` picks one of the three calls; all three fill `from` and `to`.
    const QString found = step < 0   ? reader->textBeforeOffset(offset, type, &from, &to)
                          : step > 0 ? reader->textAfterOffset(offset, type, &from, &to)
                                     : reader->textAtOffset(offset, type, &from, &to);
    QCOMPARE(found, text);
    QCOMPARE(from, start);
    QCOMPARE(to, end);
}

void EightBitEditTest::readersReadCaretAndSelectionAndEdit()
{
    editor_->setText8("ab\r\ncd");
    QAccessibleTextInterface* reader = textInterfaceOf(editor_);
    QVERIFY(reader);
    // In "ab\r\ncd" the offsets are a 0, b 1, CR 2, LF 3, c 4, d 5. The anchor is 1 and the caret
    // 5.
    placeCaret(editor_, 1, 5);
    QCOMPARE(reader->cursorPosition(), 5);
    QCOMPARE(reader->selectionCount(), 1);
    int from = 0;
    int to = 0;
    // The selection is reported from low to high, 1 to 5.
    reader->selection(0, &from, &to);
    QCOMPARE(from, 1);
    QCOMPARE(to, 5);

    // A reader moves the caret and selects, as a user would.
    reader->setSelection(0, 0, 2);
    // A reader's selection of 0 to 2 selects "ab" in the editor itself.
    QCOMPARE(editor_->selectedText8(), std::string("ab"));
    // Setting the caret ends the selection, so the count drops to 0.
    reader->setCursorPosition(4);
    QCOMPARE(editor_->caret8(), std::size_t(4));
    QCOMPARE(reader->selectionCount(), 0);
    // The editor is laid out, so the character at 0 has a real rectangle.
    QVERIFY(reader->characterRect(0).isValid());

    // Edits on its behalf are the editor's own edits: line breaks whole.
    QAccessibleEditableTextInterface* editing = QAccessible::queryAccessibleInterface(editor_)->editableTextInterface();
    // The editable interface comes from a second query of the same editor.
    QVERIFY(editing);
    // Inserting at 6, the end, turns the LF into CR LF and the letter into its single code-page
    // byte.
    editing->insertText(6, QStringLiteral("\nЖ"));
    compareHeld(*editor_, QByteArray("ab\r\ncd\r\n\xC6"));
    editing->deleteText(1, 3);  // ends inside the first break: takes it whole
    compareHeld(*editor_, QByteArray("acd\r\n\xC6"));
    // Replacing 0 to 1 puts "z" in place of "a".
    editing->replaceText(0, 1, QStringLiteral("z"));
    compareHeld(*editor_, QByteArray("zcd\r\n\xC6"));
    // Undo reverses only the last edit, the replacement.
    editor_->undo();
    compareHeld(*editor_, QByteArray("acd\r\n\xC6"));
}

// Creates the application object and runs every private slot in turn, with `init` before and
// `cleanup` after each.
QTEST_MAIN(EightBitEditTest)
#include "test_eight_bit_edit.moc"
