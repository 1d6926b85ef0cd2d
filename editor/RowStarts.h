#pragma once
// The start of every row, in order, kept so that an edit is cheap at any
// number of rows: the starts sit in a gap buffer (inserting or removing next
// to the previous edit moves nothing), and the shift an edit makes to all
// later starts is held back as one pending step, applied lazily to the starts
// it passes over as later edits move about. Typing at one place thus costs
// O(1) per keystroke, however many rows follow; finding the row of a position
// is a binary search. The first edit at a far place pays once for the rows
// between it and the last one (the gap and the pending step move there).
//
// Starts are kept as 32 bits: the editor's text is at most 256 MiB.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvelin::editor {

class RowStarts {
public:
    using Position = std::uint32_t;

    RowStarts() : starts_{0} {}

    std::size_t count() const { return starts_.size() - gapLength_; }
    std::size_t at(std::size_t row) const
    {
        const Position stored = starts_[row < gapStart_ ? row : row + gapLength_];
        return row > stepRow_ ? static_cast<Position>(stored + step_) : stored;
    }
    // The row holding `position`: the last whose start is at or before it.
    std::size_t rowOf(std::size_t position) const;
    // The first row whose start is at or after `position` (count() if none).
    std::size_t firstAtOrAfter(std::size_t position) const;

    // Back to the one row of an empty text.
    void reset();
    // A row after the last one.
    void append(std::size_t start);
    // Rows after the last one, in order: the gap and the pending step go
    // to the end first, so a run of rows costs one copy.
    void appendAll(const std::vector<Position>& starts);
    // Adds `delta` (modulo 2^32: a negative delta as its complement) to the
    // start of every row after `row`.
    void shiftAfter(std::size_t row, Position delta);
    // Puts `start` in place of the row's start.
    void set(std::size_t row, std::size_t start);
    void insert(std::size_t row, std::size_t start);
    void remove(std::size_t row);
    // The starts handed out and taken in whole (for rows kept aside).
    std::vector<Position> take();
    void adopt(std::vector<Position>&& starts);

private:
    void applyStepTo(std::size_t row);
    void backStepTo(std::size_t row);
    void moveGapTo(std::size_t row);

    std::vector<Position> starts_;
    std::size_t gapStart_ = 1;
    std::size_t gapLength_ = 0;
    // Rows after stepRow_ still lack step_.
    std::size_t stepRow_ = 0;
    Position step_ = 0;
};

}  // namespace orvelin::editor
