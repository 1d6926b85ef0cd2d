#pragma once
// The editor's text with its undo history: every change is a replacement of
// one stretch, kept as pieces shared with the text's stores, so undoing a
// coding of the whole text copies nothing.
//
// The history is bounded by bytes: the bytes its steps hold that are no
// longer in the text (what undo steps removed, what redo steps would put
// back) stay within the budget, the oldest steps going first; the newest
// step always stays.

#include "PieceText.h"

#include <cstddef>
#include <deque>

namespace orvelin::editor {

// A whole text the history holds, as one store, with its CR LF pairs.
struct HeldText {
    Store store;
    std::size_t breaks = 0;
};

struct Selection {
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

// What one change did to the text: [at, at + removed) became [at, at + inserted).
struct Change {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
};

class TextHistory {
public:
    static constexpr std::size_t kUnknown = ~std::size_t(0);

    explicit TextHistory(std::size_t budget) : budget_(budget) {}

    const PieceText& text() const { return text_; }
    // Pieces holding `bytes`, ready for replace(); the text is unchanged.
    Pieces stored(std::string_view bytes) { return text_.stored(bytes); }
    // The text as one store, its pieces joined first when there are several;
    // the bytes are unchanged.
    Store joinedStore() { return text_.whole(); }

    // Number of CR LF pairs, kept as the text changes.
    std::size_t breakCount() const { return breaks_; }

    // Replaces [from, to) by `with` as one undo step; a typed step directly
    // after the previous typed one joins it. `breaksOfWith`, when known, is
    // the count of CR LF pairs in `with`; it is used when `with` replaces the
    // whole text, which is then not counted again.
    Change replace(std::size_t from, std::size_t to, const Pieces& with, Selection before, Selection after,
                   bool typed, std::size_t breaksOfWith = kUnknown);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::size_t undoCount() const { return undo_.size(); }
    Change undo(Selection& selection);
    Change redo(Selection& selection);
    // What the next undo or redo will do, before it is done.
    Change nextUndo() const { return {undo_.back().at, undo_.back().after.size, undo_.back().before.size}; }
    Change nextRedo() const { return {redo_.back().at, redo_.back().before.size, redo_.back().after.size}; }
    void clear();
    // The text the next undo would put back, when the last step replaced
    // the whole text and undo would put back one whole store; none else.
    HeldText textBeforeLastStep() const;
    // Ends a run of typing: the next typed text is a step of its own.
    void closeTyping() { typingOpen_ = false; }
    std::size_t heldBytes() const { return held_; }

private:
    // One side of a step: the text it held, the selection around it and,
    // for a step that replaced the whole text, the breaks of that side, so
    // undo and redo need not count them again.
    struct Side {
        Pieces pieces;
        std::size_t size = 0;
        Selection selection;
        std::size_t breaks = kUnknown;
    };
    // A replacement at `at`: `before` is what it removed, `after` what it put in.
    struct Step {
        std::size_t at = 0;
        Side before;
        Side after;
    };
    using Steps = std::deque<Step>;

    Change apply(std::size_t at, std::size_t removeSize, const Pieces& with, Pieces& removed,
                 std::size_t breaksIfWhole = kUnknown);
    Change moveStep(Steps& from, Steps& to, Side Step::*restored, Side Step::*replaced, Selection& selection);
    void dropRedo();
    void trim();

    PieceText text_;
    Steps undo_;
    Steps redo_;
    std::size_t breaks_ = 0;
    std::size_t budget_;
    std::size_t held_ = 0;
    bool typingOpen_ = false;
};

}  // namespace orvelin::editor
