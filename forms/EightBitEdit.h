#pragma once
// The main window's editor: a plain-text editor that holds 8-bit text byte for
// byte. Line breaks are CR LF; a lone CR or LF is kept apart and shown with a
// visible mark; a character the code page lacks becomes '?' as it enters.
//
// The bytes live in the editor's document (editor/: a piece table, one byte
// per character, so they stay exact under any edit) and only the rows on
// screen are drawn. An edit costs the pieces it touches and the rows it lays
// out again, plus a search among the row starts. A whole new text is laid out
// as far as the screen shows it; the rest of its rows follow in idle time, a
// slice at a time, and the scroll bar grows to them.

#include "CrLfBreaks.h"
#include "Document.h"
#include "EightBitText.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class QInputMethodEvent;
class QMenu;
class QMimeData;

class EightBitEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The most the editor takes, in bytes; more is refused with
    // overCapacityMessage().
    static constexpr std::size_t kCapacity = std::size_t(256) * 1024 * 1024;
    // "Text exceeds memo capacity", for the editor and for Open alike.
    static QString overCapacityMessage();

    // Shown in place of a lone CR and a lone LF: back to the margin, down a
    // line. The code page has neither, so they can only come from real bytes,
    // never from typing or pasting; common fonts draw both.
    static constexpr char16_t kLoneCarriageReturnMark = u'\u21A4';
    static constexpr char16_t kLoneLineFeedMark = u'\u21A7';

    // Clipboard format carrying the selection's exact bytes, so a copy pasted
    // back into an editor gives the same bytes, lone CR and LF included.
    static constexpr const char* kBytesMimeType = "application/x-orvelin-text8";

    // `capacity` other than kCapacity is for tests, which can't afford 256 MiB.
    explicit EightBitEdit(QWidget* parent = nullptr, std::size_t capacity = kCapacity);
    ~EightBitEdit() override;

    // The most this editor takes, in bytes.
    std::size_t capacity() const { return capacity_; }

    // The whole text as bytes, line breaks as CR LF.
    std::string text8() const;
    // The bytes of [from, to), clamped to the text.
    std::string text8(std::size_t from, std::size_t to) const;
    // The same without a copy: the text's own store. Not const: when edits
    // left the text in pieces, they are first joined into one store (the
    // bytes stay the same).
    std::shared_ptr<const std::string> sharedText8();

    // Replaces the whole text as one step of the undo history. The text ends
    // before its first zero byte. Throws PlatformError("Text exceeds memo
    // capacity") when too large; the editor then keeps its text.
    void setText8(std::string_view bytes);
    void setText8(const char* bytes) { setText8(std::string_view(bytes)); }
    // Takes the bytes over without copying them.
    void setText8(std::string&& bytes);
    // The same for a text whose CR LF pairs its maker has counted (text
    // that entered through withCrLfBreaksCounted): a big one is not counted
    // again.
    void setText8(orvelin::editor::CrLfText&& text);
    // A text the undo history holds, made the whole text again without a
    // copy: the text before the last step, as textBeforeLastStep() gave it.
    void setText8(const orvelin::editor::HeldText& held);
    // The text undo would put back, shared, when the last step replaced the
    // whole text (Open, Encode, Decode); no store otherwise. A Decode that
    // gives back the text the last Encode replaced takes this one.
    orvelin::editor::HeldText textBeforeLastStep() const { return document_.textBeforeLastStep(); }

    // Length of text8(), without building it.
    std::size_t length8() const { return document_.text().size(); }
    // Lines the text has: CR LF pairs plus one.
    std::size_t lineCount() const { return document_.breakCount() + 1; }
    // What [from, to) shows: the code page's characters, the marks for lone
    // CR and LF, U+2029 for a line break.
    QString shownText(std::size_t from, std::size_t to) const;
    QString shownText() const { return shownText(0, length8()); }

    // The caret's byte offset, never between CR and LF.
    std::size_t caret8() const { return caret_; }
    // The other end of the selection (the caret when nothing is selected).
    std::size_t anchor8() const { return anchor_; }
    // Clamped to the length; an offset inside a CR LF moves to its start.
    void setSelection8(std::size_t anchor, std::size_t caret);
    std::string selectedText8() const;
    bool hasSelection() const { return anchor_ != caret_; }
    // The caret rectangle of `position` in viewport coordinates, scrolled
    // into view first.
    QRect cursorRect8(std::size_t position) const;
    QRect cursorRect() const;

    bool isUndoAvailable() const { return document_.canUndo(); }
    bool isRedoAvailable() const { return document_.canRedo(); }
    std::size_t undoStepCount() const { return document_.undoCount(); }
    void clearUndoHistory();

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // What a drag of the selection carries: the clipboard's forms, and which
    // editor it left, so a drop back into it moves the text.
    QMimeData* createDragMimeData() const;

    // Undo, Redo, Cut, Copy, Paste, Delete and Select All, as Qt's editors
    // offer them (and with their translations).
    QMenu* createStandardContextMenu();

    // The rows the text is laid out in at the current width, all of them
    // laid out first.
    std::size_t rowCount() const { return document_.rows().allRowCount(); }

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    // Empties the editor and its undo history.
    void clear();

signals:
    void textChanged();
    void undoAvailable(bool available);
    void redoAvailable(bool available);
    void copyAvailable(bool available);
    void selectionChanged();
    void cursorPositionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Hit {
        std::size_t position = 0;
        bool atRowEnd = false;
    };

    // Text changes, all through here.
    // The caret ends after the inserted pieces, or at `caretAfter` (an
    // offset in the edited text) when given.
    bool replaceRange(std::size_t from, std::size_t to, const orvelin::editor::Pieces& with, bool typed,
                      std::size_t caretAfter = kAfterInsertion);
    static constexpr std::size_t kAfterInsertion = std::size_t(-1);
    bool insertBytes(std::string_view bytes, bool typed);
    // `removed` is what the change took out, as textForReaders gave it.
    void afterChange(const orvelin::editor::Change& change, const QString& removed);
    // Undo or redo: one step of the history (`next` is what it will do), its selection restored.
    void takeHistoryStep(orvelin::editor::Change (orvelin::editor::Document::*step)(orvelin::editor::Selection&),
                         const orvelin::editor::Change& next);
    void setWholeText(orvelin::editor::Store bytes, std::size_t breaks = orvelin::editor::TextHistory::kUnknown);
    bool fitsCapacity(std::size_t from, std::size_t to, std::size_t inserted) const;
    void refuseOverCapacity();
    void removeSelection();

    // Caret and selection.
    void moveCaret(std::size_t position, bool keepAnchor, bool atRowEnd = false);
    void setSelectionQuietly(std::size_t anchor, std::size_t caret);
    void emitSelectionSignals(std::size_t oldAnchor, std::size_t oldCaret);
    // The document's rules (TextRules.h) on this editor's text.
    std::size_t outsideBreak(std::size_t position) const
    {
        return orvelin::editor::outsideBreak(document_.text(), position);
    }
    std::size_t nextCharacter(std::size_t position) const
    {
        return orvelin::editor::nextCharacter(document_.text(), position);
    }
    std::size_t previousCharacter(std::size_t position) const
    {
        return orvelin::editor::previousCharacter(document_.text(), position);
    }
    std::size_t nextWord(std::size_t position) const
    {
        return orvelin::editor::nextWord(document_.text(), position, kinds_);
    }
    std::size_t previousWord(std::size_t position) const
    {
        return orvelin::editor::previousWord(document_.text(), position, kinds_);
    }
    std::pair<std::size_t, std::size_t> wordAround(std::size_t position) const
    {
        return orvelin::editor::wordAround(document_.text(), position, kinds_);
    }
    std::size_t lineStart(std::size_t position) const { return orvelin::editor::lineStart(document_.text(), position); }
    std::size_t lineEnd(std::size_t position) const { return orvelin::editor::lineEnd(document_.text(), position); }
    bool isBreakAt(std::size_t position) const { return orvelin::editor::isBreakAt(document_.text(), position); }

    // Keys.
    bool handleEditingKey(QKeyEvent* event);
    bool handleMovementKey(QKeyEvent* event);
    void insertTypedText(const QString& text);
    void moveVertically(long long rows, bool keepAnchor);
    std::pair<std::size_t, std::size_t> surroundingRange() const;
    void commitFromInputMethod(const std::string& committed, int replacementStart, int replacementLength);

    // Screen readers (EightBitEditAccessible.cpp): [from, to) as they are
    // told it, or nothing while none listens; a change and a caret or
    // selection move, told to them.
    friend class EightBitEditAccessible;
    static void installAccessibility();
    QString textForReaders(std::size_t from, std::size_t to) const;
    void tellReadersOfChange(const orvelin::editor::Change& change, const QString& removed);
    void tellReadersOfSelection(std::size_t oldAnchor, std::size_t oldCaret);
    // An edit asked for by assistive technology; a line break goes whole.
    void replaceForReaders(std::size_t from, std::size_t to, const QString& text);
    QRect characterRect8(std::size_t position) const;

    // Layout and painting.
    void updateFontMetrics();
    void layOutAgain(const orvelin::editor::RowLayout::Advances& advances);
    void updateScrollBar() const;
    // Lays out the rows not yet laid out in idle time, a slice at a time.
    void layOutRestLater();
    void scrollRowIntoView(std::size_t row) const;
    void ensureCaretVisible();
    std::size_t caretRow() const;
    std::size_t rowOfPosition(std::size_t position, bool atRowEnd) const;
    int visibleRows() const;
    std::int64_t xOfPosition(std::size_t row, std::size_t position) const;
    std::size_t positionAtX(std::size_t row, std::int64_t x, bool& atRowEnd) const;
    Hit hitTest(const QPoint& point) const;
    QRect rectOfPosition(std::size_t position, bool atRowEnd) const;
    void paintRow(QPainter& painter, std::size_t row, int top, std::size_t selectionFrom, std::size_t selectionTo);

    // Clipboard and drag and drop.
    QMimeData* mimeDataOfSelection() const;
    bool canInsert(const QMimeData* source) const;
    bool isDraggedFromHere(const QMimeData* source) const;
    std::string bytesFromMimeData(const QMimeData& source) const;
    void startDrag();

    std::size_t capacity_;
    orvelin::editor::Document document_;
    std::array<QChar, 256> shown_{};
    orvelin::editor::CharKinds kinds_{};
    // Bytes drawn one by one rather than in runs (see eightbit::invisible).
    std::array<bool, 256> alone_{};
    int ascent_ = 0;
    int lineHeight_ = 1;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    bool caretAtRowEnd_ = false;
    std::int64_t wantedX_ = -1;
    bool readOnly_ = false;
    QString preedit_;
    // Mouse.
    bool selecting_ = false;
    bool pressedInSelection_ = false;
    QPoint pressPoint_;
    std::size_t wordAnchorFrom_ = 0;
    std::size_t wordAnchorTo_ = 0;
    bool selectingWords_ = false;
    QElapsedTimer tripleClickClock_;
    QPoint tripleClickPoint_;
    // Drag and drop.
    bool dropCaretShown_ = false;
    std::size_t dropCaret_ = 0;
    bool droppedOnSelf_ = false;
    // Idle time's layout of the rows not yet laid out.
    QBasicTimer restLayoutTimer_;
    // Signals' last reported states.
    bool undoShown_ = false;
    bool redoShown_ = false;
};
