#pragma once
// The editor's document: its bytes with their undo history and the rows they
// are laid out in, kept together through every command. No edit cuts a CR LF
// in two: a range that starts or ends inside one is widened to take it whole,
// and an insertion inside one goes before it.

#include "RowLayout.h"
#include "TextHistory.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace orvelin::editor {

class Document {
public:
    explicit Document(std::size_t historyBudget) : history_(historyBudget) {}

    const PieceText& text() const { return history_.text(); }
    std::size_t size() const { return history_.text().size(); }
    const RowLayout& rows() const { return layout_; }
    // Number of CR LF pairs.
    std::size_t breakCount() const { return history_.breakCount(); }

    // Pieces holding `bytes`, ready for replace().
    Pieces stored(std::string_view bytes) { return history_.stored(bytes); }
    // The text as one store; its pieces are joined first when there are
    // several (the bytes stay the same).
    Store joinedStore() { return history_.joinedStore(); }

    // [from, to) as replace() takes it: clamped to the text, and no CR LF cut.
    std::pair<std::size_t, std::size_t> wholeBreaks(std::size_t from, std::size_t to) const;

    // Puts `with` in place of wholeBreaks(from, to) as one undo step (a
    // typed step right after the previous typed one joins it), with the
    // selections to restore on undo and redo; the rows follow.
    Change replace(std::size_t from, std::size_t to, const Pieces& with, Selection before, Selection after,
                   bool typed);
    // A whole new text as one undo step, the caret at its start. `breaks`,
    // when the caller has counted them, is its number of CR LF pairs.
    Change replaceAll(std::string&& bytes, Selection before, std::size_t breaks = TextHistory::kUnknown);
    // The same with a store taken as it is, shared: a text the history holds.
    Change replaceAll(Store store, Selection before, std::size_t breaks = TextHistory::kUnknown);
    HeldText textBeforeLastStep() const { return history_.textBeforeLastStep(); }

    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    std::size_t undoCount() const { return history_.undoCount(); }
    // What the next undo or redo will do, before it is done.
    Change nextUndo() const { return history_.nextUndo(); }
    Change nextRedo() const { return history_.nextRedo(); }
    // One step back or forward; `selection` becomes the one it restores.
    Change undo(Selection& selection);
    Change redo(Selection& selection);
    void clearHistory() { history_.clear(); }
    // Ends a run of typing: the next typed text is a step of its own.
    void closeTyping() { history_.closeTyping(); }

    // Lays the rows out again for new advances or width; false when neither changed.
    bool setMetrics(const RowLayout::Advances& advances, std::int64_t width);
    // Lays out about `bytes` more rows' worth of the text, for idle time;
    // false once every row is laid out.
    bool layOutMore(std::size_t bytes) { return layout_.layOutMore(bytes); }

private:
    Change replaceAllBy(const Pieces& with, Selection before, std::size_t breaks);
    void followRows(const Change& change, const RowMemo::Key& before);

    TextHistory history_;
    RowLayout layout_;
    RowMemo rowMemo_;
};

}  // namespace orvelin::editor
