#pragma once
// Where the editor's text breaks into rows on the screen: at every CR LF, and
// where a line reaches the width, after the last space that fits (spaces hang
// past the edge) or, in a word longer than the row, after the last character
// that fits. Each byte has one advance, from a table of 256, so a row is
// found by adding table entries: fast enough to lay out the whole text when
// it is set, and after an edit only from the edited row until the rows meet
// the old ones again. The later rows' starts move by the edit's size in one
// lazy step (RowStarts), so an edit costs the rows it lays out again, not the
// rows after it.

#include "PieceText.h"
#include "RowStarts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace orvelin::editor {

class RowLayout {
public:
    // Advances in units of 1/64 pixel.
    using Advances = std::array<std::int32_t, 256>;

    void setMetrics(const Advances& advances, std::int64_t width);
    const Advances& advances() const { return advances_; }
    std::int64_t width() const { return width_; }

    void layOutAll(const PieceText& text);
    // After [at, at + removed) of the text became [at, at + inserted).
    void update(const PieceText& text, std::size_t at, std::size_t removed, std::size_t inserted);

    std::size_t rowCount() const { return starts_.count(); }
    std::size_t rowStart(std::size_t row) const { return starts_.at(row); }
    // Where the row's characters end: before its CR LF, if it has one.
    std::size_t rowTextEnd(const PieceText& text, std::size_t row) const;
    // Whether the row ends in a CR LF (or is the last).
    bool endsLine(const PieceText& text, std::size_t row) const;
    // The row holding `position`; a position where a row starts belongs to it.
    std::size_t rowOf(std::size_t position) const;

    // The row starts, handed out or taken in whole (see RowMemo).
    using Rows = std::vector<RowStarts::Position>;
    Rows takeRows() { return starts_.take(); }
    void adoptRows(Rows&& starts) { starts_.adopt(std::move(starts)); }

private:
    std::size_t nextRowStart(const PieceText& text, std::size_t start) const;

    Advances advances_{};
    std::int64_t width_ = 0;
    RowStarts starts_;
};

// The rows of the last whole texts, kept by the store that holds each: a
// coding replaces the whole text, and its undo brings the old store back,
// which then needs no layout.
class RowMemo {
public:
    // A whole text held as one store, or none.
    struct Key {
        std::weak_ptr<const std::string> store;
        const std::string* address = nullptr;
        std::size_t size = 0;
    };
    static Key keyOf(const PieceText& text);

    void keep(const Key& key, const RowLayout& layout, RowLayout::Rows&& rows);
    // The rows kept for `key` at the layout's metrics, into `rows`.
    bool recall(const Key& key, const RowLayout& layout, RowLayout::Rows& rows);

private:
    struct Entry {
        Key key;
        RowLayout::Advances advances;
        std::int64_t width;
        RowLayout::Rows rows;
    };
    std::deque<Entry> entries_;
};

}  // namespace orvelin::editor
