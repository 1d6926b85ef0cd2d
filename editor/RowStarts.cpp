#include "RowStarts.h"

#include <algorithm>

namespace orvelin::editor {

std::size_t RowStarts::rowOf(std::size_t position) const
{
    // at(0) is 0, so some row holds every position.
    std::size_t low = 0, high = count();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (at(middle) <= position)
            low = middle;
        else
            high = middle;
    }
    return low;
}

std::size_t RowStarts::firstAtOrAfter(std::size_t position) const
{
    std::size_t low = 0, high = count();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (at(middle) < position)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void RowStarts::reset()
{
    starts_.assign(1, 0);
    gapStart_ = 1;
    gapLength_ = 0;
    stepRow_ = 0;
    step_ = 0;
}

void RowStarts::append(std::size_t start)
{
    insert(count(), start);
}

void RowStarts::appendAll(const std::vector<Position>& starts)
{
    if (starts.empty())
        return;
    applyStepTo(count() - 1);
    step_ = 0;
    moveGapTo(count());
    starts_.resize(count());
    starts_.insert(starts_.end(), starts.begin(), starts.end());
    gapStart_ = starts_.size();
    gapLength_ = 0;
    stepRow_ = starts_.size() - 1;
}

// Gives the rows in (stepRow_, row] their pending step.
void RowStarts::applyStepTo(std::size_t row)
{
    if (step_ != 0) {
        for (std::size_t r = stepRow_ + 1; r <= row; ++r)
            starts_[r < gapStart_ ? r : r + gapLength_] += step_;
    }
    stepRow_ = row;
}

// Takes the pending step back from the rows in (row, stepRow_], which then
// lack it again.
void RowStarts::backStepTo(std::size_t row)
{
    if (step_ != 0) {
        for (std::size_t r = row + 1; r <= stepRow_; ++r)
            starts_[r < gapStart_ ? r : r + gapLength_] -= step_;
    }
    stepRow_ = row;
}

void RowStarts::shiftAfter(std::size_t row, Position delta)
{
    const std::size_t last = count() - 1;
    if (delta == 0 || row >= last)
        return;
    if (row >= stepRow_) {
        applyStepTo(row);
        step_ += delta;
    } else if (stepRow_ - row <= count() / 10 + 64) {
        // Just before the pending step: take it back from the few rows
        // between rather than give it to every row after.
        backStepTo(row);
        step_ += delta;
    } else {
        applyStepTo(last);
        stepRow_ = row;
        step_ = delta;
    }
}

void RowStarts::moveGapTo(std::size_t row)
{
    if (gapLength_ == 0) {
        gapStart_ = row;  // an empty gap is anywhere
        return;
    }
    if (row < gapStart_) {
        std::move_backward(starts_.begin() + static_cast<std::ptrdiff_t>(row),
                           starts_.begin() + static_cast<std::ptrdiff_t>(gapStart_),
                           starts_.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_));
    } else if (row > gapStart_) {
        std::move(starts_.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_),
                  starts_.begin() + static_cast<std::ptrdiff_t>(row + gapLength_),
                  starts_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    }
    gapStart_ = row;
}

void RowStarts::set(std::size_t row, std::size_t start)
{
    const Position stored = static_cast<Position>(start);
    starts_[row < gapStart_ ? row : row + gapLength_] = row > stepRow_ ? static_cast<Position>(stored - step_) : stored;
}

void RowStarts::insert(std::size_t row, std::size_t start)
{
    // The rows before the new one get the pending step, so that the new
    // row, stored as it is, sits among rows that have it.
    if (row > stepRow_)
        applyStepTo(row - 1);
    if (gapLength_ == 0 && starts_.capacity() - starts_.size() >= std::max<std::size_t>(count() / 8, 64)) {
        // Room to spare (rows laid out afresh leave some): a gap at the end,
        // moved into place below, in memory already touched.
        gapLength_ = std::max<std::size_t>(count() / 8, 64);
        gapStart_ = starts_.size();
        starts_.resize(starts_.size() + gapLength_);
    } else if (gapLength_ == 0) {
        // A new gap, made where the row goes while the starts are copied
        // over: one pass, rather than growing at the end and moving there.
        const std::size_t grow = std::max<std::size_t>(count() / 8, 64);
        const auto split = starts_.begin() + static_cast<std::ptrdiff_t>(row);
        std::vector<Position> bigger;
        bigger.reserve(starts_.size() + grow);
        bigger.insert(bigger.end(), starts_.begin(), split);
        bigger.resize(row + grow);
        bigger.insert(bigger.end(), split, starts_.end());
        starts_.swap(bigger);
        gapStart_ = row;
        gapLength_ = grow;
    }
    moveGapTo(row);
    starts_[gapStart_] = static_cast<Position>(start);
    ++gapStart_;
    --gapLength_;
    ++stepRow_;
}

void RowStarts::remove(std::size_t row)
{
    if (row > stepRow_)
        applyStepTo(row);
    moveGapTo(row + 1);
    --gapStart_;
    ++gapLength_;
    --stepRow_;
}

std::vector<RowStarts::Position> RowStarts::take()
{
    applyStepTo(count() - 1);
    step_ = 0;
    moveGapTo(count());
    starts_.resize(count());
    std::vector<Position> starts = std::move(starts_);
    reset();
    return starts;
}

void RowStarts::adopt(std::vector<Position>&& starts)
{
    starts_ = std::move(starts);
    gapStart_ = starts_.size();
    gapLength_ = 0;
    stepRow_ = starts_.size() - 1;
    step_ = 0;
}

}  // namespace orvelin::editor
