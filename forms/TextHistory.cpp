/*
 * Holds the editor's text with undo and redo stacks and a running count of CR LF pairs, kept
 * current on every change. Each edit goes through apply, which recounts pairs only in a window
 * around the replaced stretch, or takes a known count when the whole text is replaced. replace
 * records a Step with the removed and inserted pieces and both selections; undo and redo move
 * Steps between the stacks, swapping their text back in. held_ is the bytes that the stored steps
 * would bring back, and trim drops the oldest undo steps while it is over budget.
 */
#include "TextHistory.h"

#include <algorithm>
#include <cstring>

namespace orvelin::editor {

// CR LF pairs whose CR lies in [from, to). A plain loop the compiler turns
// into vector code: a whole text is counted on every setText8.
std::size_t TextHistory::countBreaks(std::size_t from, std::size_t to) const
{
    to = std::min(to, text_.size());
    if (from >= to)
        return 0;
    std::size_t count = 0;
    unsigned char previous = 0;  // a CR before `from` counts not
    // Reading one byte past `to` lets a CR at to - 1 meet its LF.
    text_.forEachSpan(from, std::min(to + 1, text_.size()), [&](const char* data, std::size_t size) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        count += (previous == '\r' && p[0] == '\n') ? 1 : 0;
        std::size_t pairs = 0;
        for (std::size_t i = 1; i < size; ++i)
            pairs += static_cast<std::size_t>((p[i] == '\n') & (p[i - 1] == '\r'));
        count += pairs;
        // The last byte carries over, so a pair split across two pieces still counts once.
        previous = p[size - 1];
    });
    return count;
}

Change TextHistory::apply(std::size_t at, std::size_t removeSize, const Pieces& with, Pieces& removed,
                          std::size_t breaksIfWhole)
{
    const std::size_t insertSize = totalSize(with);
    const bool whole = at == 0 && removeSize == text_.size();
    // With the count already known, a whole replacement skips counting altogether.
    if (whole && breaksIfWhole != kUnknown) {
        removed = text_.replace(at, at + removeSize, with);
        breaks_ = breaksIfWhole;
        return Change{at, removeSize, insertSize};
    }
    // Pairs that may change: those touching the replaced stretch.
    const std::size_t windowFrom = at == 0 ? 0 : at - 1;
    const std::size_t before = whole ? breaks_ : countBreaks(windowFrom, at + removeSize + 1);
    removed = text_.replace(at, at + removeSize, with);
    const std::size_t after = countBreaks(windowFrom, at + insertSize + 1);
    breaks_ = breaks_ - before + after;
    return Change{at, removeSize, insertSize};
}

Change TextHistory::replace(std::size_t from, std::size_t to, const Pieces& with, Selection before,
                            Selection after, bool typed)
{
    // Any new edit makes the redone future unreachable.
    dropRedo();
    Pieces removed;
    const bool whole = from == 0 && to == text_.size();
    const std::size_t breaksBefore = breaks_;
    const Change change = apply(from, to - from, with, removed);
    // A typed insertion that removes nothing and starts where the last step's insertion ends joins
    // that step, so one undo takes back the whole run. The step keeps its first `before`
    // selection, and held_ is unchanged since nothing was removed.
    if (typed && typingOpen_ && !undo_.empty() && removed.empty() &&
        undo_.back().at + undo_.back().insertedSize == from) {
        Step& last = undo_.back();
        last.inserted.insert(last.inserted.end(), with.begin(), with.end());
        last.insertedSize += change.inserted;
        last.after = after;
        return change;
    }
    Step step{from, std::move(removed), with, change.removed, change.inserted, before, after};
    // Whole-text steps store both counts so that undo and redo can restore them without
    // recounting.
    if (whole) {
        step.removedBreaks = breaksBefore;
        step.insertedBreaks = breaks_;
    }
    held_ += step.removedSize;
    undo_.push_back(std::move(step));
    // Only a typed step leaves merging open; any other replace ends it.
    typingOpen_ = typed;
    trim();
    return change;
}

Change TextHistory::undo(Selection& selection)
{
    if (undo_.empty())
        return {};
    typingOpen_ = false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    held_ -= step.removedSize;
    Pieces inserted;
    // The step's inserted stretch gives way to its removed pieces, and what comes out becomes the
    // text that redo puts back.
    const Change change = apply(step.at, step.insertedSize, step.removed, inserted, step.removedBreaks);
    step.inserted = std::move(inserted);
    selection = step.before;
    held_ += step.insertedSize;
    redo_.push_back(std::move(step));
    return change;
}

Change TextHistory::redo(Selection& selection)
{
    if (redo_.empty())
        return {};
    typingOpen_ = false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    held_ -= step.insertedSize;
    Pieces removed;
    const Change change = apply(step.at, step.removedSize, step.inserted, removed, step.insertedBreaks);
    step.removed = std::move(removed);
    selection = step.after;
    held_ += step.removedSize;
    undo_.push_back(std::move(step));
    return change;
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
    // Each redo step holds its inserted bytes.
    for (const Step& step : redo_)
        held_ -= step.insertedSize;
    redo_.clear();
}

void TextHistory::trim()
{
    // The newest step always stays, even when it alone exceeds the budget.
    while (held_ > budget_ && undo_.size() > 1) {
        held_ -= undo_.front().removedSize;
        undo_.pop_front();
    }
}

}  // namespace orvelin::editor
