// How assistive technology sees the editor: an editable text, as Qt's own
// plain text editor is seen, with its text, caret and selection, the text
// around an offset by characters, words, sentences, paragraphs and lines
// (the rows on screen), and edits made on a reader's behalf.
//
// Offsets count characters, and one byte is one character, so they are the
// editor's byte offsets. A screen reader asking never makes the editor
// convert hundreds of megabytes: a text asked for, a change told and the
// stretch word and sentence rules look at are all bounded.

#include "EightBitEdit.h"
#include "EightBitText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <algorithm>

namespace {

// The most one request returns, in characters.
constexpr std::size_t kTextLimit = std::size_t(1) << 20;
// The most of a change a reader is told (the start of a larger one).
constexpr std::size_t kChangeLimit = 64 * 1024;
// The value, the whole text for readers that ask for it that way.
constexpr std::size_t kValueLimit = 64 * 1024;
// How far either side of an offset word and sentence rules look.
constexpr std::size_t kBoundaryReach = 4096;

// A stretch of the text, for Qt's own rules of words, sentences and
// paragraphs, which read the whole of the text they are given.
class TextStretch : public QAccessibleTextInterface {
public:
    explicit TextStretch(QString text) : text_(std::move(text)) {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override { return text_.mid(startOffset, endOffset - startOffset); }
    int characterCount() const override { return static_cast<int>(text_.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString text_;
};

int offsetOf(std::size_t position)
{
    return static_cast<int>(std::min<std::size_t>(position, INT32_MAX));
}

std::size_t positionOf(int offset)
{
    return static_cast<std::size_t>(std::max(0, offset));
}

}  // namespace

class EightBitEditAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit EightBitEditAccessible(EightBitEdit* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Value)
            return QAccessibleWidget::text(kind);
        return eightbit::unicodeOf(editor()->text8(0, kValueLimit));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.readOnly = editor()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // --- Text -------------------------------------------------------------------

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !editor()->hasSelection())
            return;
        *startOffset = offsetOf(std::min(editor()->anchor8(), editor()->caret8()));
        *endOffset = offsetOf(std::max(editor()->anchor8(), editor()->caret8()));
    }
    int selectionCount() const override { return editor()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->setSelection8(editor()->caret8(), editor()->caret8());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            editor()->setSelection8(positionOf(startOffset), positionOf(endOffset));
    }

    int cursorPosition() const override { return offsetOf(editor()->caret8()); }
    void setCursorPosition(int position) override
    {
        editor()->setSelection8(positionOf(position), positionOf(position));
    }

    QString text(int startOffset, int endOffset) const override
    {
        const std::size_t from = positionOf(startOffset);
        const std::size_t to = endOffset < 0 ? editor()->length8() : positionOf(endOffset);
        if (to <= from)
            return {};
        return eightbit::unicodeOf(editor()->text8(from, std::min(to, from + kTextLimit)));
    }
    int characterCount() const override { return offsetOf(editor()->length8()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        return around(offset, boundary, 0, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        return around(offset, boundary, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        return around(offset, boundary, 1, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const std::size_t position = positionOf(offset);
        if (position >= editor()->length8())
            return {};
        const QRect box = editor()->characterRect8(position);
        return QRect(editor()->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = editor()->viewport()->mapFromGlobal(point);
        if (!editor()->viewport()->rect().contains(local))
            return -1;
        // A click goes to the nearer edge of a character; a point is in the
        // character whose box holds it.
        const std::size_t position = editor()->hitTest(local).position;
        if (position > 0 && editor()->characterRect8(position - 1).contains(local))
            return offsetOf(position - 1);
        return offsetOf(position);
    }
    void scrollToSubstring(int startIndex, int) override { editor()->cursorRect8(positionOf(startIndex)); }
    // Plain text: one run of no attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // --- Editable text ------------------------------------------------------------

    void deleteText(int startOffset, int endOffset) override
    {
        editor()->replaceForReaders(positionOf(startOffset), positionOf(endOffset), QString());
    }
    void insertText(int offset, const QString& text) override
    {
        editor()->replaceForReaders(positionOf(offset), positionOf(offset), text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        editor()->replaceForReaders(positionOf(startOffset), positionOf(endOffset), text);
    }

private:
    EightBitEdit* editor() const { return static_cast<EightBitEdit*>(widget()); }

    // The stretch at `offset` (step 0), or the one before (-1) or after (1) it.
    QString around(int offset, QAccessible::TextBoundaryType boundary, int step, int* startOffset,
                   int* endOffset) const
    {
        *startOffset = *endOffset = -1;
        const std::size_t length = editor()->length8();
        if (offset == -2)
            offset = cursorPosition();
        else if (offset == -1)
            offset = characterCount();
        if (offset < 0 || positionOf(offset) > length)
            return {};
        const std::size_t position = positionOf(offset);
        if (boundary == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = characterCount();
            return step == 0 ? text(0, characterCount()) : QString();
        }
        if (boundary == QAccessible::LineBoundary)
            return row(position, step, startOffset, endOffset);
        // Qt's rules on a stretch either side.
        const std::size_t from = position > kBoundaryReach ? position - kBoundaryReach : 0;
        const std::size_t to = std::min(length, position + kBoundaryReach);
        const TextStretch stretch(eightbit::unicodeOf(editor()->text8(from, to)));
        const int inStretch = static_cast<int>(position - from);
        QString found;
        if (step < 0)
            found = stretch.textBeforeOffset(inStretch, boundary, startOffset, endOffset);
        else if (step > 0)
            found = stretch.textAfterOffset(inStretch, boundary, startOffset, endOffset);
        else
            found = stretch.textAtOffset(inStretch, boundary, startOffset, endOffset);
        if (*startOffset >= 0) {
            *startOffset += offsetOf(from);
            *endOffset += offsetOf(from);
        }
        return found;
    }

    // A line is a row as the editor shows it, with the break that ends it.
    QString row(std::size_t position, int step, int* startOffset, int* endOffset) const
    {
        const auto& layout = editor()->document_.rows();
        std::size_t row = layout.rowOf(position);
        if ((step < 0 && row == 0) || (step > 0 && !layout.hasRow(row + 1)))
            return {};
        row = static_cast<std::size_t>(static_cast<long long>(row) + step);
        const std::size_t from = layout.rowStart(row);
        const std::size_t to = layout.hasRow(row + 1) ? layout.rowStart(row + 1) : editor()->length8();
        *startOffset = offsetOf(from);
        *endOffset = offsetOf(to);
        return text(*startOffset, *endOffset);
    }
};

namespace {

QAccessibleInterface* accessibleEditorFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("EightBitEdit") && object && object->isWidgetType())
        return new EightBitEditAccessible(static_cast<EightBitEdit*>(object));
    return nullptr;
}

}  // namespace

void EightBitEdit::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleEditorFor);
        return true;
    }();
    (void)installed;
}

QString EightBitEdit::textForReaders(std::size_t from, std::size_t to) const
{
    if (!QAccessible::isActive() || to <= from)
        return {};
    return eightbit::unicodeOf(text8(from, std::min(to, from + kChangeLimit)));
}

void EightBitEdit::tellReadersOfChange(const orvelin::editor::Change& change, const QString& removed)
{
    if (!QAccessible::isActive())
        return;
    const int at = offsetOf(change.at);
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, at, removed);
        QAccessible::updateAccessibility(&event);
    }
    const QString inserted = textForReaders(change.at, change.at + change.inserted);
    if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(this, at, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void EightBitEdit::tellReadersOfSelection(std::size_t oldAnchor, std::size_t oldCaret)
{
    if (!QAccessible::isActive())
        return;
    // A selection came, went or changed: as selectionChanged is emitted.
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    const bool sameRange = from == std::min(oldAnchor, oldCaret) && to == std::max(oldAnchor, oldCaret);
    if ((oldAnchor != oldCaret || from != to) && !sameRange) {
        QAccessibleTextSelectionEvent event(this, offsetOf(from), offsetOf(to));
        event.setCursorPosition(offsetOf(caret_));
        QAccessible::updateAccessibility(&event);
    }
    if (caret_ != oldCaret) {
        QAccessibleTextCursorEvent event(this, offsetOf(caret_));
        QAccessible::updateAccessibility(&event);
    }
}

void EightBitEdit::replaceForReaders(std::size_t from, std::size_t to, const QString& text)
{
    if (readOnly_)
        return;
    to = std::min(to, length8());
    from = std::min(from, to);
    if (from == to) {
        from = to = outsideBreak(from);
    } else {
        from = outsideBreak(from);
        if (to < length8() && isBreakAt(to - 1))
            ++to;
    }
    const std::string bytes = eightbit::bytesFromForeignText(text);
    if (!fitsCapacity(from, to, bytes.size())) {
        refuseOverCapacity();
        return;
    }
    document_.closeTyping();
    replaceRange(from, to, document_.stored(bytes), false);
}
