#include "TextHistory.h"

#include "TextRules.h"

#include <utility>

namespace orvelin::editor {

// CR LF pairs whose CR lies in [from, to). A plain loop the compiler turns
// into vector code: a whole text is counted on every setText8.
Change TextHistory::apply(std::size_t at, std::size_t removeSize, const Pieces& with, Pieces& removed,
                          std::size_t breaksIfWhole)
{
    const std::size_t insertSize = totalSize(with);
    const bool whole = at == 0 && removeSize == text_.size();
    if (whole && breaksIfWhole != kUnknown) {
        removed = text_.replace(at, at + removeSize, with);
        breaks_ = breaksIfWhole;
        return Change{at, removeSize, insertSize};
    }
    // Pairs that may change: those touching the replaced stretch.
    const std::size_t windowFrom = at == 0 ? 0 : at - 1;
    const std::size_t before = whole ? breaks_ : breaksIn(text_, windowFrom, at + removeSize + 1);
    removed = text_.replace(at, at + removeSize, with);
    const std::size_t after = breaksIn(text_, windowFrom, at + insertSize + 1);
    breaks_ = breaks_ - before + after;
    return Change{at, removeSize, insertSize};
}

Change TextHistory::replace(std::size_t from, std::size_t to, const Pieces& with, Selection before,
                            Selection after, bool typed, std::size_t breaksOfWith)
{
    dropRedo();
    Pieces removed;
    const bool whole = from == 0 && to == text_.size();
    const std::size_t breaksBefore = breaks_;
    const Change change = apply(from, to - from, with, removed, whole ? breaksOfWith : kUnknown);
    if (typed && typingOpen_ && !undo_.empty() && removed.empty() &&
        undo_.back().at + undo_.back().after.size == from) {
        Step& last = undo_.back();
        last.after.pieces.insert(last.after.pieces.end(), with.begin(), with.end());
        last.after.size += change.inserted;
        last.after.selection = after;
        // A step that replaced the whole text (typing into an empty one)
        // still does: its side's breaks are the text's now.
        if (last.after.breaks != kUnknown)
            last.after.breaks = breaks_;
        return change;
    }
    Step step{from, Side{std::move(removed), change.removed, before, whole ? breaksBefore : kUnknown},
              Side{with, change.inserted, after, whole ? breaks_ : kUnknown}};
    held_ += step.before.size;
    undo_.push_back(std::move(step));
    typingOpen_ = typed;
    trim();
    return change;
}

// Undo and redo are one move in opposite directions: the top step of `from`
// puts its `restored` side back into the text, keeps what that replaces as
// its `replaced` side, and goes onto `to`. Only the side out of the text
// counts against the budget.
Change TextHistory::moveStep(Steps& from, Steps& to, Side Step::*restored, Side Step::*replaced,
                             Selection& selection)
{
    if (from.empty())
        return {};
    typingOpen_ = false;
    Step step = std::move(from.back());
    from.pop_back();
    Side& in = step.*restored;
    Side& out = step.*replaced;
    held_ -= in.size;
    const Change change = apply(step.at, out.size, in.pieces, out.pieces, in.breaks);
    selection = in.selection;
    held_ += out.size;
    to.push_back(std::move(step));
    return change;
}

Change TextHistory::undo(Selection& selection)
{
    return moveStep(undo_, redo_, &Step::before, &Step::after, selection);
}

Change TextHistory::redo(Selection& selection)
{
    return moveStep(redo_, undo_, &Step::after, &Step::before, selection);
}

void TextHistory::clear()
{
    undo_.clear();
    redo_.clear();
    held_ = 0;
    typingOpen_ = false;
}

void TextHistory::dropRedo()
{
    for (const Step& step : redo_)
        held_ -= step.after.size;
    redo_.clear();
}

void TextHistory::trim()
{
    while (held_ > budget_ && undo_.size() > 1) {
        held_ -= undo_.front().before.size;
        undo_.pop_front();
    }
}

HeldText TextHistory::textBeforeLastStep() const
{
    if (undo_.empty())
        return {};
    const Side& before = undo_.back().before;
    if (before.breaks == kUnknown || before.pieces.size() != 1)
        return {};
    const Piece& piece = before.pieces.front();
    if (piece.data != piece.store->data() || piece.size != piece.store->size())
        return {};
    return HeldText{piece.store, before.breaks};
}

}  // namespace orvelin::editor
