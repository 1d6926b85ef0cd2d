/*
 * Drives a real EightBitEdit through a sequence of Ops while keeping a TextModel, the expected
 * clipboard and an UndoHistory of what the editor should do, and throws Mismatch at the first
 * disagreement. apply hands each Op to a handler that first predicts the result on a copy of the
 * model. When the model can't cover the step, the handler returns false before anything is sent.
 * Otherwise it logs the step, sends it through the driver and compares. Where the model only
 * bounds the answer (word moves, long lines, layout moves, undo), the editor's caret or text is
 * read back and checked against those bounds. checkAll follows each accepted step, and recordEdit
 * follows each step that changed the text, so the undo and redo checks see every state.
 */
#include "editor_session.h"

#include "forms/EightBitEdit.h"
#include "platform/codepage/cp1251.h"
#include "platform/ui/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <algorithm>

namespace orvelin::editortest {

namespace {

// The text/plain form the editor is expected to put on the clipboard for these bytes, through the
// cp1251 table.
QString unicodeOf(const std::string& bytes)
{
    return QString::fromStdU16String(cp1251::toUtf16(bytes));
}

// A lone CR or LF has no agreed plain-text form; only the exact bytes say.
bool hasLoneBreak(const std::string& bytes)
{
    // A CR LF pair is skipped whole, so only a CR or LF outside such a pair counts: a, CR, LF, b
    // gives false, and a, CR, b gives true.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "\r\n") == 0)
            ++i;
        else if (bytes[i] == '\r' || bytes[i] == '\n')
            return true;
    }
    return false;
}

std::string firstDifference(const std::string& actual, const std::string& expected)
{
    // With both ends given, mismatch stops at the shorter string's end, so when one text is a
    // prefix of the other, at is the shorter length.
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(mismatch.first - actual.begin());
    const auto around = [&](const std::string& s) {
        const std::size_t from = at >= 8 ? at - 8 : 0;
        // Shows 24 bytes from 8 before the difference, with describe's escaping;
        // describe(setText(...)) begins with "setText8 ", 9 characters, which substr(9) drops.
        return describe(setText(s.substr(from, 24))).substr(9);
    };
    return "editor holds " + std::to_string(actual.size()) + " bytes, model " + std::to_string(expected.size()) +
           "; first difference at " + std::to_string(at) + ": editor " + around(actual) + ", model " +
           around(expected);
}

bool isCtrl(Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::ControlModifier;
}

bool isShift(Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::ShiftModifier;
}

// A line Home and End reach exactly: short enough for one row, and of
// characters of plain width.
bool isShortPlainLine(const std::string& line)
{
    // Only printable ASCII and bytes from 0xC0 up count as plain width; a longer line may wrap,
    // and then Home and End can stop at a row's edge instead of the line's.
    return line.size() <= 40 && std::all_of(line.begin(), line.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return (byte >= 0x20 && byte < 0x7F) || byte >= 0xC0;
           });
}

}  // namespace

EditorSession::EditorSession(EightBitEdit& editor, std::size_t capacity)
    : editor_(editor), driver_(editor), capacity_(capacity)
{
    // Starts from an empty clipboard so that it matches the default clipboard_, which holds no
    // bytes and empty text, at the first check.
    QGuiApplication::clipboard()->clear();
}

void EditorSession::note(const std::string& line)
{
    log_ += "  " + line + '\n';
}

// False means the model can't predict the step and nothing was sent to the editor, so a caller can
// try another Op; any disagreement throws from inside.
bool EditorSession::apply(const Op& op)
{
    switch (op.kind) {
    case Op::Kind::SetText:
        return applySetText(op);
    case Op::Kind::Select:
        // The model moves each end off the inside of a CR LF, while the editor gets the raw
        // positions; checkAll then demands that the editor end where the model does.
        model_.anchor = model_.validPosition(static_cast<std::size_t>(op.a));
        model_.caret = model_.validPosition(static_cast<std::size_t>(op.b));
        note(describe(op));
        editor_.setSelection8(static_cast<std::size_t>(op.a), static_cast<std::size_t>(op.b));
        checkAll(false);
        return true;
    case Op::Kind::Key:
        return applyKey(op);
    case Op::Kind::Type:
        return applyType(op);
    case Op::Kind::Commit:
        return applyCommit(op);
    case Op::Kind::PutOnClipboard:
        note(describe(op));
        // Another program owns the clipboard now, so clipboard_ takes its content whole, including
        // the exact bytes when there are any.
        clipboard_ = op.clip;
        EditorDriver::putOnClipboard(op.clip);
        checkAll(false);
        return true;
    case Op::Kind::Drop: {
        const std::size_t at = model_.validPosition(static_cast<std::size_t>(op.a));
        const std::string bytes = bytesFromClipboard(op.clip);
        // A drop that inserts nothing, or one aimed next to a zero-width character where the
        // position is ambiguous, is skipped.
        if (bytes.empty() || !model_.isDistinctPlace(at))
            return false;
        return applyInsertion(at, at, bytes, [&] {
            note(describe(op));
            driver_.dropFromOtherProgram(at, op.clip);
        });
    }
    case Op::Kind::DoubleClick: {
        const std::size_t at = model_.validPosition(static_cast<std::size_t>(op.a));
        if (!model_.isDistinctPlace(at))
            return false;
        note(describe(op));
        applyDoubleClick(at);
        return true;
    }
    }
    return false;
}

// The letter cases don't test the modifiers, so a session must send A, Z, Y, X, C and V only with
// Ctrl.
bool EditorSession::applyKey(const Op& op)
{
    const auto send = [&] {
        note(describe(op));
        driver_.pressKey(op.key, op.modifiers);
    };
    const bool ctrl = isCtrl(op.modifiers);
    switch (op.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return applyInsertion(model_.selectionStart(), model_.selectionEnd(), "\r\n", send);
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        const bool backward = op.key == Qt::Key_Backspace;
        // With a selection, Backspace and Delete both remove just the selection, with or without
        // Ctrl.
        if (model_.hasSelection())
            return applyRemoval(model_.selectionStart(), model_.selectionEnd(), send);
        if (ctrl)
            return applyWordRemoval(backward, op.modifiers);
        // previousCharacter and nextCharacter step over a CR LF whole, so one press removes both
        // bytes; at the start or end of the text the range is empty and nothing changes.
        return backward ? applyRemoval(model_.previousCharacter(model_.caret), model_.caret, send)
                        : applyRemoval(model_.caret, model_.nextCharacter(model_.caret), send);
    }
    case Qt::Key_A:
        send();
        model_.anchor = 0;
        model_.caret = model_.text.size();
        checkAll(false);
        return true;
    case Qt::Key_Z:
        applyUndo();
        return true;
    case Qt::Key_Y:
        applyRedo();
        return true;
    case Qt::Key_C:
    case Qt::Key_X:
        if (!model_.hasSelection()) {
            send();
            checkAll(false);
            return true;
        }
        if (op.key == Qt::Key_X) {
            // The cut is tried on a copy first, so that a removal gluing a CR to an LF is skipped
            // before clipboard_ changes.
            TextModel cut = model_;
            if (!cut.replace(model_.selectionStart(), model_.selectionEnd(), {}))
                return false;
            // A cut or copy is expected to put both the exact bytes and their cp1251 text on the
            // clipboard.
            clipboard_ = ClipboardContent{model_.selectedText(), unicodeOf(model_.selectedText())};
            return applyRemoval(model_.selectionStart(), model_.selectionEnd(), send);
        }
        clipboard_ = ClipboardContent{model_.selectedText(), unicodeOf(model_.selectedText())};
        send();
        checkAll(false);
        return true;
    case Qt::Key_V: {
        const std::string bytes = bytesFromClipboard(clipboard_);
        // Paste changes nothing when the clipboard is empty, or when it yields no bytes and no
        // selection is there to replace; with a selection, empty bytes still remove it.
        const bool nothingToPaste = !clipboard_.bytes && clipboard_.text.isEmpty();
        if (nothingToPaste || (bytes.empty() && !model_.hasSelection())) {
            send();
            checkAll(false);
            return true;
        }
        return applyInsertion(model_.selectionStart(), model_.selectionEnd(), bytes, send);
    }
    default:
        // Every other key is taken as a caret move.
        return applyMove(op.key, op.modifiers);
    }
}

bool EditorSession::applyInsertion(std::size_t from, std::size_t to, const std::string& bytes,
                                   const std::function<void()>& send)
{
    TextModel expected = model_;
    // False here means replace refused to glue a new CR LF, and the key is not sent.
    if (!expected.replace(from, to, bytes))
        return false;
    send();
    // Within the capacity the editor must take the edit exactly, with the caret after the inserted
    // bytes as replace placed it.
    if (expected.text.size() <= capacity_) {
        model_ = expected;
        expectText("the edit");
        recordEdit();
        checkAll(true);
        return true;
    }
    // Past the capacity the editor refuses the edit whole, or takes what fits.
    const std::string actual = editor_.text8();
    if (actual == model_.text) {
        // Refused whole: the text is unchanged and is no edit, but where the caret went isn't
        // modelled, so it is read back.
        readCaretBack();
        checkAll(false);
        return true;
    }
    TextModel fitted = model_;
    // What fits is the capacity less what remains of the old text: with capacity 10, a text of 8
    // bytes and 2 selected, 10 - (8 - 2) = 4 inserted bytes are kept.
    std::string part = bytes.substr(0, capacity_ - (model_.text.size() - (to - from)));
    // A cut that would end between CR and LF drops the CR as well, so a partial fit never leaves
    // half a break.
    if (!part.empty() && part.back() == '\r' && bytes.size() > part.size() && bytes[part.size()] == '\n')
        part.pop_back();
    if (fitted.replace(from, to, part) && actual == fitted.text) {
        model_ = fitted;
        recordEdit();
        checkAll(true);
        return true;
    }
    // fail always throws, so no return follows it.
    fail("an edit past the capacity of " + std::to_string(capacity_) + " bytes was taken: " +
         firstDifference(actual, model_.text));
}

bool EditorSession::applyRemoval(std::size_t from, std::size_t to, const std::function<void()>& send)
{
    TextModel expected = model_;
    // An empty range changes nothing, so it isn't recorded and checkAll doesn't demand that redo
    // be gone.
    if (from == to) {
        expected.anchor = expected.caret;
    } else if (!expected.replace(from, to, {})) {
        return false;
    }
    send();
    model_ = expected;
    expectText("the removal");
    if (from != to)
        recordEdit();
    checkAll(from != to);
    return true;
}

// Ctrl+Backspace and Ctrl+Delete: the model's word rule where it is clear;
// elsewhere the editor's choice is read back, and must still remove one
// stretch next to the caret and nothing else.
bool EditorSession::applyWordRemoval(bool backward, Qt::KeyboardModifiers modifiers)
{
    const Qt::Key key = backward ? Qt::Key_Backspace : Qt::Key_Delete;
    const auto send = [&] {
        note(describe(editortest::key(key, modifiers)));
        driver_.pressKey(key, modifiers);
    };
    const Target target = backward ? model_.previousWord(model_.caret) : model_.nextWord(model_.caret);
    // The stretch runs from the word target up to the caret for Backspace, and from the caret up
    // to the target for Delete.
    const std::size_t from = backward ? target.position : model_.caret;
    const std::size_t to = backward ? model_.caret : target.position;
    if (target.exact)
        return applyRemoval(from, to, send);
    // With an inexact target the prediction only screens out a step the model can't cover; the
    // editor's own choice is then judged.
    TextModel predicted = model_;
    if (from != to && !predicted.replace(from, to, {}))
        return false;
    send();
    const std::string actual = editor_.text8();
    if (actual.size() > model_.text.size())
        fail("a word removal added bytes: " + firstDifference(actual, model_.text));
    // Only the count of removed bytes is read back, and they must sit just before or after the
    // caret: with the caret at 10 and 20 bytes becoming 16 after Backspace, 4 were removed, so the
    // text must equal the model without [6, 10).
    const std::size_t removed = model_.text.size() - actual.size();
    if (backward ? removed > model_.caret : model_.caret + removed > model_.text.size())
        fail("a word removal took more than there is");
    const std::size_t start = backward ? model_.caret - removed : model_.caret;
    TextModel got = model_;
    got.anchor = got.caret = start;
    // replace fails only when the removal glues a CR to an LF; the editor's text is then taken as
    // it is, and checkAll is skipped.
    if (removed != 0 && !got.replace(start, start + removed, {})) {
        model_.text = actual;  // glued a CR and an LF: beyond what the model covers
        outOfModel_ = true;
        readCaretBack();
        recordEdit();  // still a step the editor's undo and redo pass through
        return true;
    }
    if (got.text != actual)
        fail("a word removal removed other bytes than those next to the caret: " + firstDifference(actual, got.text));
    model_ = got;
    if (removed != 0)
        recordEdit();
    checkAll(removed != 0);
    return true;
}

bool EditorSession::applyMove(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = isCtrl(modifiers);
    const bool shift = isShift(modifiers);
    Target target{model_.caret, true};
    std::size_t lower = 0;
    std::size_t upper = model_.text.size();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Ctrl moves by word and bounds the caret to its side of the old caret; a plain Left or
        // Right with a selection collapses it to that edge; otherwise one character, counting a CR
        // LF as one.
        const bool left = key == Qt::Key_Left;
        if (ctrl) {
            target = left ? model_.previousWord(model_.caret) : model_.nextWord(model_.caret);
            (left ? upper : lower) = model_.caret;
        } else if (!shift && model_.hasSelection())
            target.position = left ? model_.selectionStart() : model_.selectionEnd();
        else
            target.position = left ? model_.previousCharacter(model_.caret) : model_.nextCharacter(model_.caret);
        break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = key == Qt::Key_Home;
        if (ctrl) {
            target.position = home ? 0 : model_.text.size();
            break;
        }
        const std::size_t start = model_.lineStart(model_.caret);
        const std::size_t end = model_.lineEnd(model_.caret);
        target.position = home ? start : end;
        // Outside a short plain line, Home may stop anywhere from the line start to the caret and
        // End anywhere from the caret to the line end.
        target.exact = isShortPlainLine(model_.text.substr(start, end - start));
        lower = home ? start : model_.caret;
        upper = home ? model_.caret : end;
        break;
    }
    default:
        applyLayoutMove(key, modifiers);
        return true;
    }
    note(describe(editortest::key(key, modifiers)));
    // Kept so that a Shift move leaves the anchor in place, while any other move collapses it onto
    // the new caret.
    const std::size_t anchorBefore = model_.anchor;
    driver_.pressKey(key, modifiers);
    if (target.exact) {
        model_.caret = target.position;
    } else {
        const std::size_t caret = editor_.caret8();
        // The read-back caret must lie within the bounds and not between a CR and its LF.
        if (!model_.isValidPosition(caret) || caret < lower || caret > upper)
            fail("the caret went to " + std::to_string(caret) + ", outside " + std::to_string(lower) + ".." +
                 std::to_string(upper) + " or inside a line break");
        model_.caret = caret;
    }
    model_.anchor = shift ? anchorBefore : model_.caret;
    checkAll(false);
    return true;
}

// Up, Down, PageUp, PageDown: where they go depends on the layout; they go
// the right way, to a valid place, and keep or drop the anchor as asked.
void EditorSession::applyLayoutMove(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    note(describe(editortest::key(key, modifiers)));
    const TextModel before = model_;
    driver_.pressKey(key, modifiers);
    expectText("a move");
    readCaretBack();
    const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp;
    // Up and PageUp may leave the caret in place, for example on the first row, but never move it
    // later; Down and PageDown never move it earlier.
    if (up ? model_.caret > before.caret : model_.caret < before.caret)
        fail("the caret moved the wrong way, from " + std::to_string(before.caret) + " to " +
             std::to_string(model_.caret));
    if (isShift(modifiers) && model_.anchor != before.anchor)
        fail("a selecting move lost the anchor");
    // A move that changed neither end may keep an existing selection; any plain move that did
    // change them must leave none.
    const bool unmoved = model_.caret == before.caret && model_.anchor == before.anchor;
    if (!isShift(modifiers) && model_.anchor != model_.caret && !unmoved)
        fail("a plain move left a selection");
    checkAll(false);
}

bool EditorSession::applyType(const Op& op)
{
    const auto send = [&] {
        note(describe(op));
        driver_.typeCharacter(op.text, op.key);
    };
    // Tab is sent, and the text and selection must stay as they were.
    if (op.key == Qt::Key_Tab) {
        send();
        checkAll(false);
        return true;
    }
    // One character, and a break only from Enter: what the code page lacks is '?'.
    const std::string byte(1, op.text.size() == 2 ? '?' : static_cast<char>(cp1251::fromUnicode(op.text[0].unicode())));
    // A format character (the soft hyphen) is typed as Qt's editors type it.
    const QChar first = op.text[0];
    // A text of two UTF-16 units is taken as one character beyond the code page: its byte is '?'
    // and it is inserted like any printable character.
    const bool printable = op.text.size() == 2 || first.isPrint() || first.category() == QChar::Other_Format;
    if (printable)
        return applyInsertion(model_.selectionStart(), model_.selectionEnd(), byte, send);
    // A control character: a plain text editor may take it or not.
    TextModel typed = model_;
    // The editor may ignore a control character, or insert exactly that byte within the capacity;
    // any other result fails.
    if (!typed.replace(model_.selectionStart(), model_.selectionEnd(), byte))
        return false;
    send();
    const std::string actual = editor_.text8();
    if (actual == model_.text) {
        checkAll(false);
        return true;
    }
    if (actual != typed.text || typed.text.size() > capacity_)
        fail("typing a control character changed other bytes: " + firstDifference(actual, typed.text));
    model_ = typed;
    recordEdit();
    checkAll(true);
    return true;
}

// Qt's order: the selection goes first, then the commit replaces its range
// around the caret. A range that ends inside a line break takes the break
// whole; the caret stays where it was unless the range held it, as a text
// cursor follows an edit elsewhere.
bool EditorSession::applyCommit(const Op& op)
{
    TextModel expected = model_;
    const bool hadSelection = model_.hasSelection();
    if (hadSelection && !expected.replace(model_.selectionStart(), model_.selectionEnd(), {}))
        return false;
    const std::size_t caret = expected.caret;
    // The range is relative to the caret left after the selection goes, and op.a may be negative:
    // caret 5, a -2, b 3 gives [3, 6).
    std::size_t from = static_cast<std::size_t>(static_cast<long long>(caret) + op.a);
    std::size_t to = from + static_cast<std::size_t>(op.b);
    const auto splitsBreak = [&](std::size_t at) {
        return at > 0 && at < expected.text.size() && expected.text.compare(at - 1, 2, "\r\n") == 0;
    };
    // For the text a, b, CR, LF, c, d, an empty range at 3 moves to 2, before the CR; the range
    // [3, 5) widens to [2, 5).
    if (from == to && splitsBreak(from)) {
        from = to = from - 1;
    } else {
        from -= splitsBreak(from) ? 1 : 0;
        to += splitsBreak(to) ? 1 : 0;
    }
    const std::string bytes = bytesFromForeignText(op.text);
    // A commit past the capacity is skipped before anything is sent.
    if (!expected.replace(from, to, bytes) || expected.text.size() > capacity_)
        return false;
    // Before the range the caret stays put; after it, the caret shifts by the change in size;
    // inside it, the caret keeps the spot after the inserted bytes that replace set.
    if (caret < from)
        expected.caret = expected.anchor = caret;
    else if (caret > to)
        expected.caret = expected.anchor = caret - (to - from) + bytes.size();
    note(describe(op));
    driver_.commit(op.text, static_cast<int>(op.a), static_cast<int>(op.b));
    model_ = expected;
    expectText("the input method's commit");
    // A commit that removed no selection, replaced no range and inserted nothing is no edit.
    const bool edited = hadSelection || from != to || !bytes.empty();
    if (edited)
        recordEdit();
    checkAll(edited);
    return true;
}

bool EditorSession::applySetText(const Op& op)
{
    note(describe(op));
    const std::string bytes = bytesFromExactBytes(op.bytes);
    // The size is that of the text up to a zero byte; past the capacity setText8 must throw
    // PlatformError and leave the text and selection as they were.
    if (bytes.size() > capacity_) {
        bool refused = false;
        try {
            editor_.setText8(op.bytes);
        } catch (const platform::PlatformError&) {
            refused = true;
        }
        if (!refused)
            fail("setText8 past the capacity was not refused");
        expectText("a refused setText8");
        checkAll(false);
        return true;
    }
    // The editor gets the raw bytes and must stop at the first zero byte itself, as the model
    // does.
    editor_.setText8(op.bytes);
    model_.text = bytes;
    expectText("setText8");
    // Where setText8 puts the caret isn't modelled, so it is read back; the new text counts as a
    // state of the history.
    readCaretBack();
    recordEdit();
    checkAll(true);
    return true;
}

void EditorSession::applyUndo()
{
    note("key Ctrl+Z");
    driver_.pressKey(Qt::Key_Z, Qt::ControlModifier);
    const std::string actual = editor_.text8();
    // Which state an undo reaches isn't predicted: the editor's text must be one the history held
    // before, and the history's position moves there.
    const auto to = history_.undoneTo(actual);
    if (!to)
        fail("undo gave a text that never existed: " + firstDifference(actual, model_.text) + " (before the undo)");
    history_.moveTo(*to);
    model_.text = actual;
    readCaretBack();
    checkAll(false);
}

void EditorSession::applyRedo()
{
    note("key Ctrl+Y");
    driver_.pressKey(Qt::Key_Y, Qt::ControlModifier);
    const std::string actual = editor_.text8();
    // Likewise, the redone text must be one the history holds.
    const auto to = history_.redoneTo(actual);
    if (!to)
        fail("redo gave a text the history does not hold: " + firstDifference(actual, model_.text) +
             " (before the redo)");
    history_.moveTo(*to);
    model_.text = actual;
    readCaretBack();
    checkAll(false);
}

void EditorSession::undoAndRedoEverything()
{
    note("-- undo everything");
    for (std::size_t presses = 0; editor_.isUndoAvailable(); ++presses) {
        // The cap of the history's size plus 100 presses turns an undo that is offered forever
        // into a failure instead of an endless loop.
        if (presses > history_.size() + 100)
            fail("undo is still offered after more undos than edits");
        applyUndo();
    }
    // After all undos the text must be the first state, and after all redos the last.
    if (editor_.text8() != history_.first())
        fail("undo of everything does not give the start back: " + firstDifference(editor_.text8(), history_.first()));
    note("-- redo everything");
    for (std::size_t presses = 0; editor_.isRedoAvailable(); ++presses) {
        if (presses > history_.size() + 100)
            fail("redo is still offered after more redos than edits");
        applyRedo();
    }
    if (editor_.text8() != history_.last())
        fail("redo of everything does not give the end: " + firstDifference(editor_.text8(), history_.last()));
}

void EditorSession::applyDoubleClick(std::size_t position)
{
    // The word is found on the text before the click; when it is nullopt, only the unchanged text
    // and a valid selection are checked.
    const auto word = model_.wordAround(position);
    driver_.doubleClick(position);
    expectText("a double click");
    readCaretBack();
    const std::size_t start = model_.selectionStart();
    const std::size_t end = model_.selectionEnd();
    if (word && (start != word->first || end != word->second))
        fail("a double click at " + std::to_string(position) + " selected " + std::to_string(start) + ".." +
             std::to_string(end) + ", not the word " + std::to_string(word->first) + ".." +
             std::to_string(word->second));
    if (word && (start > position || end < position))
        fail("a double click at " + std::to_string(position) + " selected " + std::to_string(start) + ".." +
             std::to_string(end) + ", away from the click");
    checkAll(false);
}

void EditorSession::recordEdit()
{
    history_.recordEdit(model_.text);
}

void EditorSession::readCaretBack()
{
    const std::size_t caret = editor_.caret8();
    const std::size_t anchor = editor_.anchor8();
    // Each end must be within the text and not between a CR and its LF before the model takes it.
    if (!model_.isValidPosition(caret) || !model_.isValidPosition(anchor))
        fail("caret " + std::to_string(caret) + " or anchor " + std::to_string(anchor) +
             " is past the end or inside a line break");
    model_.caret = caret;
    model_.anchor = anchor;
}

void EditorSession::expectText(const std::string& what) const
{
    const std::string actual = editor_.text8();
    if (actual != model_.text)
        fail("bytes differ after " + what + ": " + firstDifference(actual, model_.text));
}

// afterEdit is true only for steps that changed the text, and such a step must clear redo.
void EditorSession::checkAll(bool afterEdit) const
{
    expectText("the step");
    if (editor_.length8() != model_.text.size())
        fail("length8() is " + std::to_string(editor_.length8()) + ", the text has " +
             std::to_string(model_.text.size()) + " bytes");
    if (editor_.caret8() != model_.caret || editor_.anchor8() != model_.anchor)
        fail("selection is " + std::to_string(editor_.anchor8()) + " -> " + std::to_string(editor_.caret8()) +
             ", model " + std::to_string(model_.anchor) + " -> " + std::to_string(model_.caret));
    if (editor_.selectedText8() != model_.selectedText())
        fail("selectedText8() differs: " + firstDifference(editor_.selectedText8(), model_.selectedText()));
    checkClipboard();
    // Undo and redo must be offered whenever the history has an earlier or later state; the
    // converse isn't checked.
    if (history_.hasEarlierText() && !editor_.isUndoAvailable())
        fail("undo is not offered although there are edits to undo");
    if (history_.hasLaterText() && !editor_.isRedoAvailable())
        fail("redo is not offered although there are undone edits");
    if (afterEdit && editor_.isRedoAvailable())
        fail("redo is still offered after a new edit");
}

void EditorSession::checkClipboard() const
{
    const ClipboardContent actual = EditorDriver::clipboard();
    if (actual.bytes != clipboard_.bytes)
        fail("the clipboard's exact bytes differ: " +
             (actual.bytes && clipboard_.bytes ? firstDifference(*actual.bytes, *clipboard_.bytes)
                                               : std::string(actual.bytes ? "unexpected bytes" : "no bytes")));
    // With a lone CR or LF in the exact bytes, only the bytes are compared and the text/plain
    // check is skipped.
    if (clipboard_.bytes && hasLoneBreak(*clipboard_.bytes))
        return;
    // Both sides are spelled with LF breaks, so a CR LF form and an LF form compare equal.
    if (withLfBreaks(actual.text) != withLfBreaks(clipboard_.text))
        fail("the clipboard's text differs: " + describe(type(actual.text)) + " instead of " +
             describe(type(clipboard_.text)));
}

void EditorSession::fail(const std::string& what) const
{
    // The report shows up to 80 bytes of model text from 40 before the model's caret, with both
    // selections, so the log points to the spot.
    const std::size_t from = model_.caret >= 40 ? model_.caret - 40 : 0;
    throw Mismatch(what + "\n  (editor caret " + std::to_string(editor_.caret8()) + ", anchor " +
                   std::to_string(editor_.anchor8()) + "; model caret " + std::to_string(model_.caret) +
                   ", anchor " + std::to_string(model_.anchor) + ", " + std::to_string(model_.text.size()) +
                   " bytes; model text from " + std::to_string(from) + ": " +
                   describe(setText(model_.text.substr(from, 80))).substr(9) + ")");
}

}  // namespace orvelin::editortest
