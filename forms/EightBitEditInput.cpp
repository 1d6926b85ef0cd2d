// The editor's input: keys, input methods, the mouse, the clipboard, drag and
// drop and the context menu. Every change goes through replaceRange.

#include "EightBitEdit.h"

#include "EightBitText.h"
#include "TextMimeData.h"
#include "platform/codepage/cp1251.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <optional>

using orvelin::editor::Pieces;

namespace {

// Matches one key with exactly these modifiers. The keypad flag is masked off, so a key on the
// number pad counts as the main one, but any other extra modifier fails the match: Ctrl+Shift+Z is
// not Ctrl+Z.
bool isKey(const QKeyEvent* event, int key, Qt::KeyboardModifiers modifiers)
{
    return event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == modifiers;
}

// The platform's Undo sequence, and Ctrl+Z on every platform as well.
bool isUndoKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Undo) || isKey(event, Qt::Key_Z, Qt::ControlModifier);
}

// Redo answers to the platform sequence, Ctrl+Y and Ctrl+Shift+Z, so users of either convention
// find it.
bool isRedoKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Redo) || isKey(event, Qt::Key_Y, Qt::ControlModifier) ||
           isKey(event, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// Ctrl+Insert copies too, next to the platform's Copy sequence.
bool isCopyKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Copy) || isKey(event, Qt::Key_Insert, Qt::ControlModifier);
}

// Shift+Delete cuts too, next to the platform's Cut sequence.
bool isCutKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Cut) || isKey(event, Qt::Key_Delete, Qt::ShiftModifier);
}

// Shift+Insert pastes too, next to the platform's Paste sequence.
bool isPasteKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Paste) || isKey(event, Qt::Key_Insert, Qt::ShiftModifier);
}

// Return or Enter alone or with Shift breaks the line; with Ctrl, Alt or Meta it is left to
// shortcuts, unless the platform's separator sequences claim it.
bool isLineBreakKey(const QKeyEvent* event)
{
    return event->matches(QKeySequence::InsertParagraphSeparator) ||
           event->matches(QKeySequence::InsertLineSeparator) ||
           ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)));
}

// Typed text the editor takes: printable once put into the code page, or a
// format character (the soft hyphen). Ctrl and Ctrl+Shift type nothing, so
// their keys stay shortcuts; Ctrl+Alt is AltGr on Windows and types.
QString typedText(const QKeyEvent* event)
{
    // Keys that produce no text, such as arrows or function keys, type nothing.
    if (event->text().isEmpty())
        return {};
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The comparison is exact, so Ctrl+Alt (AltGr) falls through and types.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return {};
    const QString text = eightbit::codePageCharactersOnly(event->text());
    // Only the first character decides. A tab or other control character rejects the whole text,
    // while a letter or a soft hyphen passes all of it.
    const QChar first = text.at(0);
    return first.isPrint() || first.category() == QChar::Other_Format ? text : QString();
}

}  // namespace

bool EightBitEdit::event(QEvent* event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as a KeyPress to this editor instead
    // of firing a window shortcut with the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Editing keys are the editor's own, before any shortcut of the window.
        if (isUndoKey(key) || isRedoKey(key) || isCopyKey(key) || isCutKey(key) || isPasteKey(key) ||
            key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::DeleteEndOfWord) ||
            key->matches(QKeySequence::DeleteStartOfWord) || !typedText(key).isEmpty() ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Left ||
            key->key() == Qt::Key_Right || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab inserts nothing and leaves the focus here.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void EightBitEdit::keyPressEvent(QKeyEvent* event)
{
    // Accepted first, so a handler that returns true leaves it accepted. Unhandled keys are
    // ignored again before the base class, so they propagate to the parent.
    event->accept();
    if (handleMovementKey(event) || handleEditingKey(event))
        return;
    event->ignore();
    QAbstractScrollArea::keyPressEvent(event);
}

bool EightBitEdit::handleEditingKey(QKeyEvent* event)
{
    // Copy and Select All come before the read-only check, so they work in a read-only editor.
    // Every other key is refused there and returns false, so it goes to the parent.
    if (isCopyKey(event)) {
        copy();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    if (readOnly_)
        return false;
    // A deleting key takes the selection when there is one, else the stretch
    // it names beside the caret.
    const auto eraseBesideCaret = [this](std::size_t from, std::size_t to) {
        if (hasSelection())
            removeSelection();
        else
            replaceRange(from, to, {}, false);
    };
    if (isUndoKey(event)) {
        undo();
    } else if (isRedoKey(event)) {
        redo();
    } else if (isCutKey(event)) {
        cut();
    } else if (isPasteKey(event)) {
        paste();
    } else if (isLineBreakKey(event)) {
        // Enter writes the two-byte CR LF break, the same pair that line-break checks elsewhere
        // look for.
        insertBytes("\r\n", false);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        eraseBesideCaret(caret_, nextWord(caret_));
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        eraseBesideCaret(previousWord(caret_), caret_);
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        eraseBesideCaret(caret_ > 0 ? previousCharacter(caret_) : caret_, caret_);
    } else if (event->matches(QKeySequence::Delete)) {
        // At the text's end the range is empty, as it is for Backspace at the start.
        eraseBesideCaret(caret_, caret_ < length8() ? nextCharacter(caret_) : caret_);
    } else {
        const QString text = typedText(event);
        // False lets keyPressEvent hand the key to the base class.
        if (text.isEmpty())
            return false;
        insertTypedText(text);
    }
    return true;
}

void EightBitEdit::insertTypedText(const QString& text)
{
    // Typed text goes in as CP1251 bytes and passes true to insertBytes, where Enter and paste
    // pass false.
    const std::string bytes = orvelin::cp1251::fromUtf16(text.toStdU16String());
    insertBytes(bytes, true);
}

namespace {

// Where a key sends the caret. Each move has a plain key and a Shift key,
// which keeps the anchor and so selects.
enum class CaretMove {
    NextCharacter,
    PreviousCharacter,
    NextWord,
    PreviousWord,
    RowStart,
    RowEnd,
    TextStart,
    TextEnd,
    NextRow,
    PreviousRow,
    NextPage,
    PreviousPage,
};

// One row of the table: the plain standard key moves the caret, and its Shift counterpart selects
// to the same place.
struct CaretKeys {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    CaretMove where;
};

// Scanned in order by caretKeyOf, so when two standard keys share a binding, the earlier row wins.
constexpr CaretKeys kCaretKeys[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, CaretMove::NextCharacter},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, CaretMove::PreviousCharacter},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, CaretMove::NextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, CaretMove::PreviousWord},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, CaretMove::RowStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, CaretMove::RowEnd},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, CaretMove::TextStart},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, CaretMove::TextEnd},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, CaretMove::NextRow},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, CaretMove::PreviousRow},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, CaretMove::NextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, CaretMove::PreviousPage},
};

struct CaretKey {
    CaretMove where;
    bool keepAnchor;
};

// For each row the plain key is tried before the select key. A key matching none of them yields
// nullopt, and the caller then tries editing keys.
std::optional<CaretKey> caretKeyOf(const QKeyEvent& event)
{
    for (const CaretKeys& keys : kCaretKeys) {
        if (event.matches(keys.move))
            return CaretKey{keys.where, false};
        if (event.matches(keys.select))
            return CaretKey{keys.where, true};
    }
    return std::nullopt;
}

}  // namespace

// Called before the read-only check of editing keys, so caret moves and selecting work in a
// read-only editor.
bool EightBitEdit::handleMovementKey(QKeyEvent* event)
{
    const std::optional<CaretKey> key = caretKeyOf(*event);
    if (!key)
        return false;
    const bool keep = key->keepAnchor;
    // Left and Right without Shift drop a selection at its edge.
    const bool collapse = !keep && hasSelection();
    switch (key->where) {
    case CaretMove::NextCharacter:
        // With anchor 10 and caret 4, Right puts the caret at 10, the selection's right edge,
        // rather than at 5.
        moveCaret(collapse ? std::max(anchor_, caret_) : nextCharacter(caret_), keep);
        break;
    case CaretMove::PreviousCharacter:
        moveCaret(collapse ? std::min(anchor_, caret_) : previousCharacter(caret_), keep);
        break;
    case CaretMove::NextWord:
        moveCaret(nextWord(caret_), keep);
        break;
    case CaretMove::PreviousWord:
        moveCaret(previousWord(caret_), keep);
        break;
    case CaretMove::RowStart:
        moveCaret(document_.rows().rowStart(caretRow()), keep);
        break;
    case CaretMove::RowEnd: {
        // A wrapped row's text end is also the next row's start. The flag marks the position as
        // this row's end, as hit tests do with atRowEnd.
        const std::size_t row = caretRow();
        const bool wrapped = !document_.rows().endsLine(document_.text(), row);
        moveCaret(document_.rows().rowTextEnd(document_.text(), row), keep, wrapped);
        break;
    }
    case CaretMove::TextStart:
        moveCaret(0, keep);
        break;
    case CaretMove::TextEnd:
        moveCaret(length8(), keep);
        break;
    case CaretMove::NextRow:
        moveVertically(1, keep);
        break;
    case CaretMove::PreviousRow:
        moveVertically(-1, keep);
        break;
    case CaretMove::NextPage:
        // The view scrolls by the visible row count and the caret moves by the same count, so the
        // caret keeps its place on screen.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visibleRows());
        moveVertically(visibleRows(), keep);
        break;
    case CaretMove::PreviousPage:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - visibleRows());
        moveVertically(-visibleRows(), keep);
        break;
    }
    return true;
}

// Up and Down keep to the column where the moves began.
void EightBitEdit::moveVertically(long long rows, bool keepAnchor)
{
    const std::size_t row = caretRow();
    // A non-negative wantedX_ is the column kept from an earlier vertical move; otherwise the
    // caret's own x on its row is used.
    const std::int64_t x = wantedX_ >= 0 ? wantedX_ : xOfPosition(row, caret_);
    // Clamped at row 0, so a page up near the top aims at the first row.
    long long target = std::max<long long>(static_cast<long long>(row) + rows, 0);
    if (!document_.rows().hasRow(static_cast<std::size_t>(target)))
        target = static_cast<long long>(document_.rows().rowCount()) - 1;  // all rows are laid out now
    if (target == static_cast<long long>(row)) {
        // Past the first or last row: to the text's start or end, as Qt's editors do.
        moveCaret(rows < 0 ? 0 : length8(), keepAnchor);
        return;
    }
    bool atRowEnd = false;
    const std::size_t position = positionAtX(static_cast<std::size_t>(target), x, atRowEnd);
    moveCaret(position, keepAnchor, atRowEnd);
    // Stored after the move. The next Up or Down then aims at this column again: from x 300,
    // through a row only 100 wide where the caret lands at its end, back to 300 on a longer row.
    wantedX_ = x;
}

// --- Input methods ----------------------------------------------------------------

void EightBitEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Ignored while read-only, so the input method commits nothing into the text.
    if (readOnly_) {
        event->ignore();
        return;
    }
    const std::string committed = eightbit::bytesFromForeignText(event->commitString());
    // An edit happens on a commit, on a replacement range, or when a new preedit starts over a
    // selection, which then goes. A preedit alone changes only what is painted.
    const bool entering = !event->commitString().isEmpty() || event->replacementLength() > 0 ||
                          (hasSelection() && event->preeditString() != preedit_);
    if (entering)
        commitFromInputMethod(committed, event->replacementStart(), event->replacementLength());
    // The preedit is kept apart from the text and only painted, which is why the viewport is
    // repainted.
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

// As Qt's editors do it, the selection goes first and the commit then
// replaces its range around the caret; here both are one replacement, so
// one undo step. A range that ends inside a line break takes the break
// whole, so no commit leaves half of one. The caret follows the edit as a
// text cursor does: after the commit when the range held it, else where it
// was.
void EightBitEdit::commitFromInputMethod(const std::string& committed, int replacementStart, int replacementLength)
{
    const auto& text = document_.text();
    // Offsets below are in the text as it is once the selection [s, e) is
    // gone; the selection stays in place until the one replacement.
    const std::size_t s = std::min(anchor_, caret_);
    const std::size_t e = std::max(anchor_, caret_);
    // Example: selection [2, 5) in 10 bytes gives gap 3 and left 7. byteAt(4) then reads real byte
    // 7, past the selection.
    const std::size_t gap = e - s;
    const std::size_t left = length8() - gap;
    const auto byteAt = [&](std::size_t x) { return text.at(x < s ? x : x + gap); };
    const auto splitsBreak = [&](std::size_t x) {
        // True when x falls between the CR and LF of one break: in "ab\r\ncd" with no selection, x
        // = 3 splits it.
        return x > 0 && x < left && byteAt(x - 1) == '\r' && byteAt(x) == '\n';
    };
    // replacementStart counts from s, where the caret stands once the selection is gone. The range
    // is clamped to [0, left], and a negative length counts as 0.
    const long long start = std::clamp<long long>(static_cast<long long>(s) + replacementStart, 0,
                                                  static_cast<long long>(left));
    std::size_t a = static_cast<std::size_t>(start);
    std::size_t b = static_cast<std::size_t>(
        std::clamp<long long>(start + std::max(0, replacementLength), start, static_cast<long long>(left)));
    // An empty range inside a break moves before the CR. A range moves its start back before the
    // CR and its end past the LF.
    if (a == b && splitsBreak(a)) {
        a = b = a - 1;
    } else {
        a -= splitsBreak(a) ? 1 : 0;
        b += splitsBreak(b) ? 1 : 0;
    }
    // One replacement of the text as it is: the selection, the range, and
    // what lies between them kept.
    const std::size_t from = std::min(a, s);
    // With selection [2, 5), start -1, length 1 and commit "x": a = 1, b = 2, so [1, 5) becomes
    // "x" and the caret goes to 2.
    const std::size_t to = b >= s ? b + gap : e;
    Pieces with;
    // With start +1 and length 1 instead, a = 3: real byte 5, between the selection and the range,
    // is kept ahead of the commit. [2, 7) is replaced, and the caret stays at 2.
    if (a > s)
        with = text.slice(e, a + gap);
    const Pieces typed = document_.stored(committed);
    with.insert(with.end(), typed.begin(), typed.end());
    if (b < s) {
        const Pieces kept = text.slice(b, s);
        with.insert(with.end(), kept.begin(), kept.end());
    }
    // Nothing to remove and nothing to insert leaves the text and undo history untouched.
    if (from == to && with.empty())
        return;
    std::size_t caret = s;
    if (s >= a && s <= b)
        caret = a + committed.size();
    else if (s > b)
        caret = s - (b - a) + committed.size();
    replaceRange(from, to, with, false, caret);
}

// What an input method sees of the text: the caret's line, at most 256 bytes
// either side.
std::pair<std::size_t, std::size_t> EightBitEdit::surroundingRange() const
{
    std::size_t from = caret_;
    // isBreakAt(from - 2) means a two-byte break ends at from. In "ab\r\ncd" with the caret at 5,
    // from stops at 4 and to runs to 6, giving "cd".
    while (from > 0 && caret_ - from < 256 && !(from >= 2 && isBreakAt(from - 2)))
        --from;
    std::size_t to = caret_;
    while (to < length8() && to - caret_ < 256 && !isBreakAt(to))
        ++to;
    return {from, to};
}

QVariant EightBitEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_ && isEnabled();
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Offsets are relative to the start of the surrounding range, not to the whole text.
        return static_cast<int>(caret_ - surroundingRange().first);
    case Qt::ImAnchorPosition: {
        const auto [from, to] = surroundingRange();
        // An anchor outside the surrounding range is reported at its nearer edge.
        return static_cast<int>(std::clamp(anchor_, from, to) - from);
    }
    case Qt::ImSurroundingText: {
        const auto [from, to] = surroundingRange();
        return eightbit::unicodeOf(document_.text().copy(from, to));
    }
    case Qt::ImCurrentSelection:
        return eightbit::unicodeOf(selectedText8());
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
        return readOnly_;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- Mouse --------------------------------------------------------------------------

void EightBitEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Hit hit = hitTest(event->position().toPoint());
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    selectingWords_ = false;
    // A third click soon after a double click, near it, selects the line
    // with its break, as Qt's editors do.
    const bool tripleClick = tripleClickClock_.isValid() &&
                             tripleClickClock_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                             (event->position().toPoint() - tripleClickPoint_).manhattanLength() <
                                 QApplication::startDragDistance();
    // Cleared on every press, so one double click arms at most one triple click.
    tripleClickClock_.invalidate();
    if (tripleClick && !shift) {
        const std::size_t end = lineEnd(hit.position);
        // With a line "ab" at offset 0 followed by CR LF, lineEnd is 2 and the selection is [0,
        // 4). The last line has no break to take.
        setSelection8(lineStart(hit.position), end < length8() ? end + 2 : end);
        pressedInSelection_ = false;
        selecting_ = false;
        return;
    }
    // A plain press inside the selection is held back: moving far enough starts a drag, and
    // releasing places the caret.
    if (!shift && hasSelection() && hit.position >= from && hit.position < to) {
        pressedInSelection_ = true;
        pressPoint_ = event->position().toPoint();
        return;
    }
    // With Shift the anchor stays and the selection extends to the press.
    moveCaret(hit.position, shift, hit.atRowEnd);
    selecting_ = true;
}

void EightBitEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    if (pressedInSelection_) {
        // The same threshold as QApplication uses, so small jitters during a click never start a
        // drag.
        if ((at - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            pressedInSelection_ = false;
            startDrag();
        }
        return;
    }
    if (!selecting_)
        return;
    const Hit hit = hitTest(at);
    // After a double click, dragging selects whole words and keeps the first word selected either
    // way. Going left, the anchor sits at that word's end and the caret at the hovered word's
    // start.
    if (selectingWords_) {
        const auto word = wordAround(hit.position);
        if (hit.position < wordAnchorFrom_)
            setSelection8(wordAnchorTo_, word.first);
        else
            setSelection8(wordAnchorFrom_, std::max(word.second, wordAnchorTo_));
        return;
    }
    moveCaret(hit.position, true, hit.atRowEnd);
}

void EightBitEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (pressedInSelection_) {
        // A press in the selection that never became a drag acts as a plain click: the caret goes
        // there and the selection ends.
        const Hit hit = hitTest(event->position().toPoint());
        moveCaret(hit.position, false, hit.atRowEnd);
    }
    pressedInSelection_ = false;
    selecting_ = false;
}

void EightBitEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitTest(event->position().toPoint());
    const auto word = wordAround(hit.position);
    // Kept for mouseMoveEvent, which grows the selection from this word.
    wordAnchorFrom_ = word.first;
    wordAnchorTo_ = word.second;
    setSelection8(word.first, word.second);
    pressedInSelection_ = false;
    selectingWords_ = true;
    selecting_ = true;
    // Starts the triple-click window measured in mousePressEvent.
    tripleClickClock_.start();
    tripleClickPoint_ = event->position().toPoint();
}

// --- Clipboard ------------------------------------------------------------------------

QMimeData* EightBitEdit::mimeDataOfSelection() const
{
    // Returns a new object owned by the caller. The clipboard or the drag takes it over.
    return new TextMimeData(document_.text().slice(std::min(anchor_, caret_), std::max(anchor_, caret_)),
                            QString::fromLatin1(kBytesMimeType));
}

namespace {

// Names the editor a drag left, process and all.
constexpr const char* kDragSourceMimeType = "application/x-orvelin-drag-source";

QByteArray dragSourceToken(const EightBitEdit* editor)
{
    // The process id and the editor's address together, so a drop from another process or another
    // editor never counts as from here.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(editor));
}

}  // namespace

QMimeData* EightBitEdit::createDragMimeData() const
{
    QMimeData* data = mimeDataOfSelection();
    data->setData(QString::fromLatin1(kDragSourceMimeType), dragSourceToken(this));
    return data;
}

bool EightBitEdit::isDraggedFromHere(const QMimeData* source) const
{
    return source && source->data(QString::fromLatin1(kDragSourceMimeType)) == dragSourceToken(this);
}

bool EightBitEdit::canInsert(const QMimeData* source) const
{
    // Null data, as from an empty clipboard, is refused here, so callers may dereference after
    // this check.
    return source && (source->hasFormat(QString::fromLatin1(kBytesMimeType)) || source->hasText());
}

std::string EightBitEdit::bytesFromMimeData(const QMimeData& source) const
{
    const QString bytesFormat = QString::fromLatin1(kBytesMimeType);
    // The editor's own byte format is used as is, cut at the first zero byte. Any other text goes
    // through the conversion from foreign text.
    if (source.hasFormat(bytesFormat)) {
        const QByteArray bytes = source.data(bytesFormat);
        return std::string(
            eightbit::beforeFirstZero(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    }
    return eightbit::bytesFromForeignText(source.text());
}

void EightBitEdit::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(mimeDataOfSelection());
}

void EightBitEdit::cut()
{
    // Copies before removing, so the clipboard holds the text that leaves.
    if (readOnly_ || !hasSelection())
        return;
    copy();
    removeSelection();
}

void EightBitEdit::paste()
{
    if (readOnly_)
        return;
    const QMimeData* source = QGuiApplication::clipboard()->mimeData();
    if (!canInsert(source))
        return;
    const std::string bytes = bytesFromMimeData(*source);
    insertBytes(bytes, false);
    ensureCaretVisible();
}

// --- Drag and drop ----------------------------------------------------------------------

void EightBitEdit::startDrag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(createDragMimeData());
    droppedOnSelf_ = false;
    // exec blocks until the drop ends. A drop on this editor runs dropEvent meanwhile and sets
    // droppedOnSelf_.
    const Qt::DropAction action = readOnly_ ? drag->exec(Qt::CopyAction, Qt::CopyAction)
                                            : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved out to another program: the text leaves here.
    if (action == Qt::MoveAction && !droppedOnSelf_ && !readOnly_)
        removeSelection();
}

// Entering is the first move: the same check and the same drop caret.
void EightBitEdit::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void EightBitEdit::dragMoveEvent(QDragMoveEvent* event)
{
    // Refusing here keeps the drop caret hidden and leaves the cursor showing no drop.
    if (readOnly_ || !canInsert(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropCaretShown_ = true;
    // Only painted. The text changes only in dropEvent.
    dropCaret_ = hitTest(event->position().toPoint()).position;
    viewport()->update();
}

void EightBitEdit::dragLeaveEvent(QDragLeaveEvent*)
{
    dropCaretShown_ = false;
    viewport()->update();
}

// Dropped text enters like pasted text at the drop point; text moved within
// the editor changes places with what lies between, as one undo step.
void EightBitEdit::dropEvent(QDropEvent* event)
{
    dropCaretShown_ = false;
    viewport()->update();
    if (readOnly_ || !canInsert(event->mimeData())) {
        event->ignore();
        return;
    }
    const std::size_t at = hitTest(event->position().toPoint()).position;
    const bool fromHere = isDraggedFromHere(event->mimeData());
    // Moving [10, 14) to 4 replaces [4, 14) with bytes 10–13 then 4–9, and the caret ends at 8. A
    // drop inside the selection changes nothing.
    if (fromHere && event->dropAction() == Qt::MoveAction && hasSelection()) {
        droppedOnSelf_ = true;
        const std::size_t from = std::min(anchor_, caret_);
        const std::size_t to = std::max(anchor_, caret_);
        const auto& text = document_.text();
        if (at < from) {
            Pieces moved = text.slice(from, to);
            const Pieces between = text.slice(at, from);
            moved.insert(moved.end(), between.begin(), between.end());
            // The caret after the moved text, on redo too.
            replaceRange(at, to, moved, false, at + (to - from));
        } else if (at > to) {
            Pieces between = text.slice(to, at);
            const Pieces moved = text.slice(from, to);
            between.insert(between.end(), moved.begin(), moved.end());
            // Moving right is the same swap: [from, at) becomes the bytes between, then the moved
            // bytes.
            replaceRange(from, at, between, false);
        }
        // droppedOnSelf_ is already set, so startDrag does not remove the moved text again.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (fromHere)
        droppedOnSelf_ = true;
    // The selection ends and the caret goes to the drop place, said as any
    // selection and caret change is.
    const std::string bytes = bytesFromMimeData(*event->mimeData());
    if (bytes.empty()) {
        moveCaret(at, false);
    } else if (!fitsCapacity(at, at, bytes.size())) {
        refuseOverCapacity();
    } else {
        replaceRange(at, at, document_.stored(bytes), false);
    }
    // A copy from this editor reports CopyAction. Text from elsewhere gets the action it proposed.
    event->setDropAction(fromHere ? Qt::CopyAction : event->proposedAction());
    event->accept();
}

// --- Context menu -------------------------------------------------------------------

QMenu* EightBitEdit::createStandardContextMenu()
{
    auto* menu = new QMenu(this);
    const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        // Qt's own text-control context, so these labels reuse Qt's translations.
        QString label = QCoreApplication::translate("QWidgetTextControl", text);
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        // Delete passes UnknownKey and so shows no shortcut after its label.
        if (key != QKeySequence::UnknownKey && !shortcut.isEmpty())
            label += QLatin1Char('\t') + shortcut;
        QAction* action = menu->addAction(label, this, slot);
        action->setEnabled(enabled);
        return action;
    };
    const bool editable = !readOnly_;
    add("&Undo", QKeySequence::Undo, editable && isUndoAvailable(), &EightBitEdit::undo);
    add("&Redo", QKeySequence::Redo, editable && isRedoAvailable(), &EightBitEdit::redo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, editable && hasSelection(), &EightBitEdit::cut);
    add("&Copy", QKeySequence::Copy, hasSelection(), &EightBitEdit::copy);
    add("&Paste", QKeySequence::Paste, editable && canInsert(QGuiApplication::clipboard()->mimeData()),
        &EightBitEdit::paste);
    add("Delete", QKeySequence::UnknownKey, editable && hasSelection(), &EightBitEdit::removeSelection);
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, length8() != 0, &EightBitEdit::selectAll);
    return menu;
}

void EightBitEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // popup does not block. The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
