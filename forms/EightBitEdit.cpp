/*
 * Implements the byte-for-byte editor on top of its document, turning Qt events and public calls
 * into document edits and keeping view, scroll bar, signals and screen readers in step with them.
 * Every text change goes through setWholeText, replaceRange or takeHistoryStep. Each one first
 * records the old anchor, caret and the removed text for readers, then changes the document, then
 * calls afterChange and finally emitSelectionSignals, so listeners see the new text and selection
 * together. Layout works in integer 1/64 pixel units from per-byte advances that updateFontMetrics
 * builds. Rows not yet laid out are finished in idle-time timer slices, and painting draws only
 * the exposed rows, in runs of bytes.
 */
#include "EightBitEdit.h"

#include "EightBitText.h"
#include "platform/ui/prompts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

using orvelin::editor::Change;
using orvelin::editor::Pieces;
using orvelin::editor::Selection;

namespace {

constexpr int kMargin = 4;  // left and right of the rows, and above the first
// Integer units keep the sum of many advances exact where adding qreal widths would drift; an
// advance of 7.3 px is kept as 467 units.
constexpr std::int64_t kUnit = 64;  // advances are kept in 1/64 pixel

// Twice the capacity, but never under 1 MiB: 256 MiB gives 512 MiB, while a test capacity of 1000
// bytes still gets 1048576.
std::size_t undoBudgetFor(std::size_t capacity)
{
    return std::max<std::size_t>(2 * capacity, std::size_t(1) << 20);
}

std::int64_t pixelsToUnits(qreal pixels)
{
    // Rounds to the nearest unit rather than truncating, so 7.3 px becomes 467, not 467.2 cut down
    // by chance of representation.
    return static_cast<std::int64_t>(std::llround(pixels * kUnit));
}

int unitsToPixels(std::int64_t units)
{
    // Adds half a unit before dividing, so it rounds to the nearest pixel: 96 units gives
    // (96+32)/64 = 2, and 95 gives 1.
    return static_cast<int>((units + kUnit / 2) / kUnit);
}

}  // namespace

// Row starts are kept in 32 bits.
static_assert(EightBitEdit::kCapacity < std::numeric_limits<orvelin::editor::RowStarts::Position>::max());

// The document gets its undo budget from the capacity; the metrics are computed here so the layout
// has advances and a line height before the first paint or resize.
EightBitEdit::EightBitEdit(QWidget* parent, std::size_t capacity)
    : QAbstractScrollArea(parent), capacity_(capacity), document_(undoBudgetFor(capacity))
{
    // Rows wrap at the viewport's width (see layOutAgain), so there is never anything to scroll
    // sideways to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so a growing text never narrows the editor and lays the
    // text out again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Turned off again by setReadOnly(true), so an input method offers no composition to a
    // read-only editor.
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The code page's scripts need no shaping; without it (and kerning) the
    // drawn advances are the ones the layout adds up.
    QFont unshaped;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    unshaped.setKerning(false);
    setFont(unshaped);
    updateFontMetrics();
    installAccessibility();
}

EightBitEdit::~EightBitEdit() = default;

// --- Text ---------------------------------------------------------------------

std::string EightBitEdit::text8() const
{
    const auto& text = document_.text();
    // A copy of every byte, which for a large text costs as much memory again; sharedText8 avoids
    // it.
    return text.copy(0, text.size());
}

std::string EightBitEdit::text8(std::size_t from, std::size_t to) const
{
    const auto& text = document_.text();
    // Both ends are clamped, from to to: on a 10-byte text, text8(12, 20) becomes [10, 10) and
    // gives an empty string rather than failing.
    to = std::min(to, text.size());
    return text.copy(std::min(from, to), to);
}

std::shared_ptr<const std::string> EightBitEdit::sharedText8()
{
    return document_.joinedStore();
}

QString EightBitEdit::overCapacityMessage()
{
    return QStringLiteral("Text exceeds memo capacity");
}

void EightBitEdit::setText8(std::string_view bytes)
{
    // The capacity is checked on the text after cutting at the first zero, so a longer input with
    // a zero inside the limit is accepted; the throw comes before any change, leaving text and
    // history as they were.
    const std::string_view text = eightbit::beforeFirstZero(bytes);
    if (text.size() > capacity_)
        throw orvelin::platform::PlatformError(overCapacityMessage());
    setWholeText(std::make_shared<const std::string>(text));
}

void EightBitEdit::setText8(std::string&& bytes)
{
    // The breaks count is marked unknown because nothing here has counted the CR LF pairs.
    setText8(orvelin::editor::CrLfText{std::move(bytes), orvelin::editor::TextHistory::kUnknown});
}

void EightBitEdit::setText8(orvelin::editor::CrLfText&& text)
{
    // The string is shrunk in place rather than copied, keeping the move cheap even when a zero
    // byte cuts it short.
    const std::size_t kept = eightbit::beforeFirstZero(text.bytes).size();
    if (kept != text.bytes.size()) {
        text.bytes.resize(kept);
        text.breaks = orvelin::editor::TextHistory::kUnknown;  // counted over bytes now cut off
    }
    if (text.bytes.size() > capacity_)
        throw orvelin::platform::PlatformError(overCapacityMessage());
    // The bytes are moved into the new store, so their contents are not copied again.
    setWholeText(std::make_shared<const std::string>(std::move(text.bytes)), text.breaks);
}

void EightBitEdit::setText8(const orvelin::editor::HeldText& held)
{
    // A held text is the editor's own: it has no zero byte and fits.
    setWholeText(held.store, held.breaks);
}

// One step of the undo history and one textChanged, the caret at the start.
void EightBitEdit::setWholeText(orvelin::editor::Store bytes, std::size_t breaks)
{
    // The old selection and the text readers are told was removed must be taken before replaceAll,
    // which leaves neither in the document.
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    const QString removed = textForReaders(0, length8());
    const Change change = document_.replaceAll(std::move(bytes), Selection{anchor_, caret_}, breaks);
    anchor_ = caret_ = 0;
    caretAtRowEnd_ = false;
    wantedX_ = -1;
    afterChange(change, removed);
    // Whole-text replacement always shows the text from its first row, matching the caret put at
    // 0.
    verticalScrollBar()->setValue(0);
    emitSelectionSignals(oldAnchor, oldCaret);
}

QString EightBitEdit::shownText(std::size_t from, std::size_t to) const
{
    const auto& text = document_.text();
    to = std::min(to, text.size());
    // Clamped like text8, then mapped byte by byte through the shown_ table that updateFontMetrics
    // built.
    return eightbit::shownText(text.copy(std::min(from, to), to), shown_);
}

bool EightBitEdit::fitsCapacity(std::size_t from, std::size_t to, std::size_t inserted) const
{
    // Expects from <= to <= length8(): a 100-byte text with [10, 20) replaced by 15 bytes gives
    // 100 - 10 + 15 = 105, compared with the capacity.
    return length8() - (to - from) + inserted <= capacity_;
}

// Typing or pasting past the capacity is refused and the text kept; said in
// the standard error box, since nothing may be thrown out of an event handler.
void EightBitEdit::refuseOverCapacity()
{
    orvelin::platform::showStandardErrorBox(overCapacityMessage());
}

bool EightBitEdit::replaceRange(std::size_t from, std::size_t to, const Pieces& with, bool typed,
                                std::size_t caretAfter)
{
    // The range is taken from the document's wholeBreaks before anything is measured, so the
    // capacity check, the removed text and the replace all use the range actually replaced.
    std::tie(from, to) = document_.wholeBreaks(from, to);
    const std::size_t inserted = orvelin::editor::totalSize(with);
    if (from == to && inserted == 0)
        return false;  // no change, no undo step: redo stays offered
    if (!fitsCapacity(from, to, inserted)) {
        refuseOverCapacity();
        return false;
    }
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    // With the default, the caret follows the insertion: from 10 with 3 bytes inserted puts it at
    // 13.
    const std::size_t end = caretAfter == kAfterInsertion ? from + inserted : caretAfter;
    // Captured before replace, since afterwards these bytes are gone from the text.
    const QString removed = textForReaders(from, to);
    const Change change =
        document_.replace(from, to, with, Selection{anchor_, caret_}, Selection{end, end}, typed);
    // An edit that brings a lone CR and a lone LF together makes them a line
    // break, which the caret never sits inside.
    anchor_ = caret_ = outsideBreak(end);
    caretAtRowEnd_ = false;
    wantedX_ = -1;
    afterChange(change, removed);
    emitSelectionSignals(oldAnchor, oldCaret);
    return true;
}

bool EightBitEdit::insertBytes(std::string_view bytes, bool typed)
{
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    // Checked before the bytes go into the text's store, which keeps them.
    if (!fitsCapacity(from, to, bytes.size())) {
        refuseOverCapacity();
        return false;
    }
    // Only an insertion at a bare caret is passed on as typed; a keystroke over a selection goes
    // in as an untyped step. replaceRange checks the capacity again on the range wholeBreaks
    // gives.
    return replaceRange(from, to, document_.stored(bytes), typed && from == to);
}

void EightBitEdit::removeSelection()
{
    // With nothing selected there is nothing to remove and no undo step is made.
    if (hasSelection())
        replaceRange(std::min(anchor_, caret_), std::max(anchor_, caret_), {}, false);
}

// The document has laid out its rows again; the view and the listeners follow.
void EightBitEdit::afterChange(const Change& change, const QString& removed)
{
    // The scroll bar's range is updated before ensureCaretVisible, so scrolling to the caret's row
    // is not cut short by a stale maximum.
    layOutRestLater();
    updateScrollBar();
    ensureCaretVisible();
    viewport()->update();
    emit textChanged();
    tellReadersOfChange(change, removed);
    // undoShown_ and redoShown_ hold the last reported states, so undoAvailable and redoAvailable
    // fire only when availability actually flips, not after every edit.
    if (undoShown_ != isUndoAvailable())
        emit undoAvailable(undoShown_ = isUndoAvailable());
    if (redoShown_ != isRedoAvailable())
        emit redoAvailable(redoShown_ = isRedoAvailable());
}

void EightBitEdit::clearUndoHistory()
{
    // Both flags end false after this, and each signal fires only if its flag was true before.
    document_.clearHistory();
    if (undoShown_)
        emit undoAvailable(undoShown_ = false);
    if (redoShown_)
        emit redoAvailable(redoShown_ = false);
}

void EightBitEdit::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    // The arrow cursor tells the user that clicks won't place a caret for typing; the repaint
    // hides or shows the caret, which paintEvent draws only when not read-only.
    viewport()->setCursor(readOnly ? Qt::ArrowCursor : Qt::IBeamCursor);
    viewport()->update();
}

void EightBitEdit::undo()
{
    // Without the check a history step would be taken with nothing to undo; the same guard applies
    // to redo.
    if (isUndoAvailable())
        takeHistoryStep(&orvelin::editor::Document::undo, document_.nextUndo());
}

void EightBitEdit::redo()
{
    if (isRedoAvailable())
        takeHistoryStep(&orvelin::editor::Document::redo, document_.nextRedo());
}

// The member-function pointer lets undo and redo share one path; `next` describes the step
// beforehand, so the text readers are told was removed is read while it still exists, and the step
// itself fills in the selection to restore.
void EightBitEdit::takeHistoryStep(Change (orvelin::editor::Document::*step)(Selection&), const Change& next)
{
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    Selection selection;
    const QString removed = textForReaders(next.at, next.at + next.removed);
    const Change change = (document_.*step)(selection);
    setSelectionQuietly(selection.anchor, selection.caret);
    afterChange(change, removed);
    emitSelectionSignals(oldAnchor, oldCaret);
}

void EightBitEdit::clear()
{
    // An empty text is not replaced, so clearing it makes no undo step and emits no textChanged;
    // the history is cleared either way.
    if (length8() != 0)
        setWholeText(nullptr);
    clearUndoHistory();
}

// --- Caret and selection ------------------------------------------------------

void EightBitEdit::setSelectionQuietly(std::size_t anchor, std::size_t caret)
{
    // Both ends are moved out of any CR LF pair, and the row-end and column memory are dropped,
    // since a set selection has neither.
    anchor_ = outsideBreak(anchor);
    caret_ = outsideBreak(caret);
    caretAtRowEnd_ = false;
    wantedX_ = -1;
}

void EightBitEdit::emitSelectionSignals(std::size_t oldAnchor, std::size_t oldCaret)
{
    // Swapping ends, as from (5, 10) to (10, 5), keeps the same range: cursorPositionChanged fires
    // but selectionChanged does not. selectionChanged also stays quiet when both old and new
    // selections are empty.
    const bool hadSelection = oldAnchor != oldCaret;
    const bool sameRange = std::min(oldAnchor, oldCaret) == std::min(anchor_, caret_) &&
                           std::max(oldAnchor, oldCaret) == std::max(anchor_, caret_);
    if (oldCaret != caret_)
        emit cursorPositionChanged();
    if ((hadSelection || hasSelection()) && !sameRange)
        emit selectionChanged();
    // copyAvailable fires only when a selection appears or disappears, not when an existing one
    // changes size.
    if (hadSelection != hasSelection())
        emit copyAvailable(hasSelection());
    tellReadersOfSelection(oldAnchor, oldCaret);
}

void EightBitEdit::setSelection8(std::size_t anchor, std::size_t caret)
{
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    document_.closeTyping();
    setSelectionQuietly(anchor, caret);
    ensureCaretVisible();
    viewport()->update();
    emitSelectionSignals(oldAnchor, oldCaret);
}

void EightBitEdit::moveCaret(std::size_t position, bool keepAnchor, bool atRowEnd)
{
    const std::size_t oldAnchor = anchor_;
    const std::size_t oldCaret = caret_;
    document_.closeTyping();
    // Only the caret is moved out of a break; when keepAnchor is false the anchor follows it,
    // collapsing the selection.
    caret_ = outsideBreak(position);
    if (!keepAnchor)
        anchor_ = caret_;
    caretAtRowEnd_ = atRowEnd;
    // Up and Down aim for the column of the last sideways move or click.
    wantedX_ = -1;
    ensureCaretVisible();
    viewport()->update();
    emitSelectionSignals(oldAnchor, oldCaret);
}

std::string EightBitEdit::selectedText8() const
{
    // min and max give the bytes in text order whichever way the selection was made.
    return document_.text().copy(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void EightBitEdit::selectAll()
{
    setSelection8(0, length8());
}

// --- Layout ---------------------------------------------------------------------

// The font's measures of the 256 bytes; only a change of font changes them.
void EightBitEdit::updateFontMetrics()
{
    // shown_ is rebuilt first, since the word kinds, the advances and the alone_ flags below all
    // read it.
    const QFontMetricsF metrics(font());
    shown_ = eightbit::shownCharacters();
    for (int byte = 0; byte < 256; ++byte)
        kinds_[byte] = eightbit::kindOf(static_cast<unsigned char>(byte), shown_);
    orvelin::editor::RowLayout::Advances advances{};
    for (int byte = 0; byte < 256; ++byte) {
        const auto value = static_cast<unsigned char>(byte);
        advances[byte] = pixelsToUnits(eightbit::advanceOf(value, shown_, metrics));
        // Tabs, invisible bytes and characters narrower than eightbit::kNarrowest are drawn on
        // their own, so their drawn width can't shift the characters after them within a run.
        alone_[byte] = value == '\t' || eightbit::invisible(value) ||
                       metrics.horizontalAdvance(shown_[byte]) < eightbit::kNarrowest;
    }
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    // At least 1, since visibleRows and hitTest divide by it.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    layOutAgain(advances);
}

// Lays the rows out for `advances` at the viewport's width, when either
// changed, keeping the top row's text on top.
void EightBitEdit::layOutAgain(const orvelin::editor::RowLayout::Advances& advances)
{
    // At least one unit, so a hidden or tiny viewport still gives the layout a positive width; a
    // 408 px viewport gives (408 - 8) * 64 = 25600 units.
    const std::int64_t width = std::max<std::int64_t>(kUnit, (viewport()->width() - 2 * kMargin) * kUnit);
    // The top row's first byte is taken before setMetrics moves the rows, so the same text can be
    // put back on top afterwards; a negative scroll value counts as 0.
    const std::size_t topStart = document_.rows().rowStart(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(0, verticalScrollBar()->value())), document_.rows().rowCount() - 1));
    // False means neither advances nor width changed, so the rows, scroll bar and picture stand as
    // they are.
    if (!document_.setMetrics(advances, width))
        return;
    layOutRestLater();
    updateScrollBar();
    verticalScrollBar()->setValue(static_cast<int>(document_.rows().rowOf(topStart)));
    viewport()->update();
}

int EightBitEdit::visibleRows() const
{
    // A 404 px viewport with 20 px rows gives (404 - 4) / 20 = 20 rows; never fewer than 1.
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

void EightBitEdit::updateScrollBar() const
{
    // QScrollBar takes an int, so the row count is clamped to INT32_MAX.
    const int rows = static_cast<int>(std::min<std::size_t>(document_.rows().rowCount(), INT32_MAX));
    // The maximum lets the last row sit at the bottom: 100 rows with 20 visible give 0 to 80.
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows()));
    verticalScrollBar()->setPageStep(visibleRows());
    verticalScrollBar()->setSingleStep(1);
}

std::size_t EightBitEdit::rowOfPosition(std::size_t position, bool atRowEnd) const
{
    const std::size_t row = document_.rows().rowOf(position);
    // A position at a wrap is both the end of one row and the start of the next; atRowEnd picks
    // the earlier row, unless that row ends in a line break, where the position can only be the
    // next row's start. With row 3 wrapped to start at 120, caret 120 at row end draws at the end
    // of row 2.
    if (atRowEnd && row > 0 && document_.rows().rowStart(row) == position && !document_.rows().endsLine(document_.text(), row - 1))
        return row - 1;
    return row;
}

std::size_t EightBitEdit::caretRow() const
{
    return rowOfPosition(caret_, caretAtRowEnd_);
}

// Scrolls no more than it takes to bring `row` on screen. Scrolling changes
// what is shown, not the text or the caret.
void EightBitEdit::scrollRowIntoView(std::size_t row) const
{
    updateScrollBar();  // finding the row may have laid out more rows
    const int wanted = static_cast<int>(row);
    const int top = verticalScrollBar()->value();
    // With top 10 and 20 rows visible, row 5 scrolls to 5, row 35 scrolls to 16 so it is the
    // bottom row, and rows 10 to 29 leave the scroll as it is.
    if (wanted < top)
        verticalScrollBar()->setValue(wanted);
    else if (wanted >= top + visibleRows())
        verticalScrollBar()->setValue(wanted - visibleRows() + 1);
}

void EightBitEdit::ensureCaretVisible()
{
    scrollRowIntoView(caretRow());
}

std::int64_t EightBitEdit::xOfPosition(std::size_t row, std::size_t position) const
{
    const auto& advances = document_.rows().advances();
    // The margin, plus the advances of every byte from the row's start up to `position`, in units.
    std::int64_t x = kMargin * kUnit;
    document_.text().forEachSpan(document_.rows().rowStart(row), position, [&](const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            x += advances[static_cast<unsigned char>(data[i])];
    });
    return x;
}

std::size_t EightBitEdit::positionAtX(std::size_t row, std::int64_t x, bool& atRowEnd) const
{
    const auto& text = document_.text();
    const auto& advances = document_.rows().advances();
    const std::size_t start = document_.rows().rowStart(row);
    const std::size_t end = document_.rows().rowTextEnd(text, row);
    std::int64_t left = kMargin * kUnit;
    std::size_t position = start;
    bool found = false;
    text.forEachSpan(start, end, [&](const char* data, std::size_t size) {
        // Returning from the lambda ends only the current span; the !found test keeps later spans
        // from doing any work.
        for (std::size_t i = 0; i < size && !found; ++i) {
            const std::int64_t advance = advances[static_cast<unsigned char>(data[i])];
            // x lands before a character unless it passes the character's midpoint: with left 256
            // and advance 640, any x below 576 stays before it.
            if (x < left + advance / 2) {
                found = true;
                return;
            }
            left += advance;
            ++position;
        }
    });
    // Set only when x lies past the row's last character on a wrapped row, so the caret is drawn
    // at this row's end rather than the next row's start.
    atRowEnd = !found && !document_.rows().endsLine(text, row);
    return position;
}

EightBitEdit::Hit EightBitEdit::hitTest(const QPoint& point) const
{
    const long long top = verticalScrollBar()->value();
    // Rows start kMargin / 2 below the top; a point above that counts as row -1 and is clamped to
    // 0. With y 45, a 20 px line and margin 4, (45 - 2) / 20 = 2 rows below the top.
    long long row = top + (point.y() - kMargin / 2 >= 0 ? (point.y() - kMargin / 2) / lineHeight_ : -1);
    row = std::clamp<long long>(row, 0, static_cast<long long>(document_.rows().rowCount()) - 1);
    Hit hit;
    hit.position = positionAtX(static_cast<std::size_t>(row), static_cast<std::int64_t>(point.x()) * kUnit,
                               hit.atRowEnd);
    return hit;
}

QRect EightBitEdit::rectOfPosition(std::size_t position, bool atRowEnd) const
{
    const std::size_t row = rowOfPosition(position, atRowEnd);
    // long long, since a row far above or below the scrolled top can give an offset beyond int
    // before it is cut down.
    const long long top = (static_cast<long long>(row) - verticalScrollBar()->value()) * lineHeight_ + kMargin / 2;
    return QRect(unitsToPixels(xOfPosition(row, position)), static_cast<int>(top), 1, lineHeight_);
}

QRect EightBitEdit::cursorRect8(std::size_t position) const
{
    position = outsideBreak(position);
    scrollRowIntoView(rowOfPosition(position, false));
    return rectOfPosition(position, false);
}

// The box a character is drawn in, in viewport coordinates, not scrolled to.
QRect EightBitEdit::characterRect8(std::size_t position) const
{
    const std::size_t row = rowOfPosition(position, false);
    const QRect caret = rectOfPosition(position, false);
    const std::size_t rowEnd = document_.rows().rowTextEnd(document_.text(), row);
    // Past the row's last character there is no next x, so the box is given a third of the line
    // height as its width.
    const int right = position < rowEnd ? unitsToPixels(xOfPosition(row, position + 1)) : caret.x() + lineHeight_ / 3;
    return QRect(caret.x(), caret.y(), std::max(1, right - caret.x()), caret.height());
}

QRect EightBitEdit::cursorRect() const
{
    return rectOfPosition(caret_, caretAtRowEnd_);
}

// --- Painting -------------------------------------------------------------------

void EightBitEdit::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    // The selection is painted only while the editor has focus; passing 0, 0 makes every byte
    // unselected.
    const bool showSelection = hasFocus() && hasSelection();
    const std::size_t selectionFrom = showSelection ? std::min(anchor_, caret_) : 0;
    const std::size_t selectionTo = showSelection ? std::max(anchor_, caret_) : 0;
    const std::size_t first = static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
    const int bottom = event->rect().bottom();
    int top = kMargin / 2;
    // Rows stop at the first one starting below the exposed rectangle, and rows ending above it
    // are skipped, so a partial repaint draws only what it must.
    for (std::size_t row = first; row < document_.rows().rowCount() && top <= bottom; ++row, top += lineHeight_) {
        if (top + lineHeight_ >= event->rect().top())
            paintRow(painter, row, top, selectionFrom, selectionTo);
    }
    const bool caretShown = hasFocus() && !readOnly_ && isEnabled();
    if (caretShown) {
        const QRect caret = cursorRect();
        // Input-method composition text is drawn underlined at the caret, over the text; the caret
        // is filled after everything, so it lies on top.
        if (!preedit_.isEmpty()) {
            QFont underlined = font();
            underlined.setUnderline(true);
            painter.setFont(underlined);
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(QPoint(caret.x(), caret.y() + ascent_), preedit_);
        }
        painter.fillRect(caret, palette().color(QPalette::Text));
    }
    // The drop caret is drawn whatever the focus, so a drag from another window still shows where
    // the drop will land.
    if (dropCaretShown_)
        painter.fillRect(rectOfPosition(dropCaret_, false), palette().color(QPalette::Text));
}

void EightBitEdit::paintRow(QPainter& painter, std::size_t row, int top, std::size_t selectionFrom,
                            std::size_t selectionTo)
{
    const auto& text = document_.text();
    const auto& advances = document_.rows().advances();
    const std::size_t start = document_.rows().rowStart(row);
    const std::size_t textEnd = document_.rows().rowTextEnd(text, row);
    // Hanging spaces aside, a row is as wide as the editor; draw no more.
    const std::size_t end = std::min(textEnd, start + 8192);
    const std::string bytes = text.copy(start, end);
    const int baseline = top + ascent_;
    const std::int64_t rightEdge = static_cast<std::int64_t>(viewport()->width()) * kUnit;
    const QColor textColour = palette().color(QPalette::Text);
    const QColor highlightColour = palette().color(QPalette::Highlight);
    const QColor highlightedTextColour = palette().color(QPalette::HighlightedText);

    std::int64_t x = kMargin * kUnit;
    std::size_t i = 0;
    // A run ends after a byte drawn alone, before one, where selection starts or ends, or at the
    // right edge: "ab\tc" draws as "ab", the tab, then "c".
    while (i < bytes.size() && x < rightEdge) {
        const std::size_t position = start + i;
        const bool selected = position >= selectionFrom && position < selectionTo;
        // A run: bytes drawn together, all selected or all not, no special one.
        QString run;
        const std::int64_t runX = x;
        std::size_t j = i;
        do {
            const auto byte = static_cast<unsigned char>(bytes[j]);
            if (alone_[byte] && j > i)
                break;
            run += eightbit::drawnCharacter(byte, shown_);
            x += advances[byte];
            ++j;
            if (alone_[byte])
                break;
        } while (j < bytes.size() && ((start + j >= selectionFrom && start + j < selectionTo) == selected) &&
                 x < rightEdge);
        // The run's rectangle comes from the exact unit sum, so the highlight meets the next run
        // without a gap.
        const QRectF area(runX / double(kUnit), top, (x - runX) / double(kUnit), lineHeight_);
        if (selected)
            painter.fillRect(area, highlightColour);
        painter.setPen(selected ? highlightedTextColour : textColour);
        painter.drawText(QPointF(runX / double(kUnit), baseline), run);
        i = j;
    }
    // A selected line break shows as a little selected space after the row.
    if (textEnd < text.size() && textEnd >= selectionFrom && textEnd < selectionTo && document_.rows().endsLine(text, row))
        painter.fillRect(QRectF(x / double(kUnit), top, lineHeight_ / 3.0, lineHeight_), highlightColour);
}

void EightBitEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The advances stay as they are; only the width changes, and layOutAgain does nothing when it
    // hasn't.
    layOutAgain(document_.rows().advances());
    updateScrollBar();
}

void EightBitEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Only a font change recomputes metrics; other changes, such as palette or enabled state, just
    // repaint.
    if (event->type() == QEvent::FontChange)
        updateFontMetrics();
    viewport()->update();
}

// Painting reads the scroll bar's value itself, so a full repaint replaces the base class's pixel
// scroll.
void EightBitEdit::scrollContentsBy(int, int)
{
    viewport()->update();
}

void EightBitEdit::layOutRestLater()
{
    // A zero-interval timer fires once the event loop has nothing else to do; an active one is not
    // restarted.
    if (!document_.rows().complete() && !restLayoutTimer_.isActive())
        restLayoutTimer_.start(0, this);
}

void EightBitEdit::timerEvent(QTimerEvent* event)
{
    // Timers other than the layout's are left to the base class.
    if (event->timerId() != restLayoutTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // A slice small enough that typing or scrolling never waits for it:
    // half a millisecond or so even where every row is a lone line break.
    constexpr std::size_t kSliceBytes = 64 * 1024;
    // False from layOutMore means every row is laid out, so the timer stops; the scroll bar range
    // is widened after each slice.
    if (!document_.layOutMore(kSliceBytes))
        restLayoutTimer_.stop();
    updateScrollBar();
}

void EightBitEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret and selection highlight depend on focus, so gaining or losing it must repaint.
    viewport()->update();
}

void EightBitEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
