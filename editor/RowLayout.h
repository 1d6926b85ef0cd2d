#pragma once
// Where the editor's text breaks into rows on the screen: at every CR LF, and
// where a line reaches the width, after the last space that fits (spaces hang
// past the edge) or, in a word longer than the row, after the last character
// that fits. Each byte has one advance, from a table of 256, so a row is
// found by adding table entries.
//
// Rows are laid out lazily: a new text or width starts with its first row
// known, and the rows after the last known one (the frontier) are laid out
// when a query reaches them or when the widget hands idle time to
// layOutMore(). Opening a big text thus costs what is on screen, not a pass
// over every byte. Until the whole text is laid out, rowCount() counts the
// rows known so far plus one for every CR LF after the frontier: never more
// rows than there are, so every row below it exists.
//
// After an edit, rows are laid out again only from the edited row until they
// meet the old ones; the later rows' starts move by the edit's size in one
// lazy step (RowStarts), so an edit costs the rows it lays out again, not
// the rows after it.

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

    // Starts over on `text`, which holds `breaks` CR LF pairs: only its
    // first row is known. The text must outlive its use here; update() and
    // restart() tell the layout of every change.
    void restart(const PieceText& text, std::size_t breaks);
    // Lays out the whole of `text` at once.
    void layOutAll(const PieceText& text);
    // Lays out about `bytes` more of the text; false once all of it is.
    bool layOutMore(std::size_t bytes);
    bool complete() const { return complete_; }
    // After [at, at + removed) of the text became [at, at + inserted).
    void update(const PieceText& text, std::size_t at, std::size_t removed, std::size_t inserted);

    // The queries lay out as many rows as they need.
    std::size_t rowCount() const { return starts_.count() + (complete_ ? 0 : breaksAhead_); }
    // Every row, counted once all are laid out.
    std::size_t allRowCount() const;
    // Whether the text has that many rows and one more.
    bool hasRow(std::size_t row) const;
    std::size_t rowStart(std::size_t row) const;
    // Where the row's characters end: before its CR LF, if it has one.
    std::size_t rowTextEnd(const PieceText& text, std::size_t row) const;
    // Whether the row ends in a CR LF (or is the last).
    bool endsLine(const PieceText& text, std::size_t row) const;
    // The row holding `position`; a position where a row starts belongs to it.
    std::size_t rowOf(std::size_t position) const;

    // The rows laid out so far, handed out or taken in whole (see RowMemo).
    struct Rows {
        std::vector<RowStarts::Position> starts;
        bool complete = true;
        std::size_t breaksAhead = 0;
    };
    Rows takeRows();
    void adoptRows(Rows&& rows);

private:
    std::size_t nextRowStart(std::size_t start, bool& lineEnds) const;
    // Lays out rows past the frontier until one starts after `position`,
    // there are more than `rows` and `bytes` more are laid out.
    void extend(std::size_t position, std::size_t rows, std::size_t bytes) const;

    Advances advances_{};
    std::int64_t width_ = 0;
    const PieceText* text_ = nullptr;
    // A cache of the text's rows: the const queries lay out more of it.
    mutable RowStarts starts_;
    mutable bool complete_ = true;
    // CR LF pairs from the frontier on.
    mutable std::size_t breaksAhead_ = 0;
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
