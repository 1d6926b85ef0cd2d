#include "RowLayout.h"

#include "TextRules.h"

#include <algorithm>
#include <limits>

namespace orvelin::editor {

namespace {

constexpr std::size_t kTextEnd = std::numeric_limits<std::size_t>::max();

}  // namespace

void RowLayout::setMetrics(const Advances& advances, std::int64_t width)
{
    advances_ = advances;
    width_ = width;
}

// The start of the row after the one starting at `start`, or kTextEnd when
// that row runs to the end of the text; `lineEnds` tells whether the row
// ends in a CR LF. Runs over each piece's bytes directly: laying out a
// whole text is this loop over every byte.
std::size_t RowLayout::nextRowStart(std::size_t start, bool& lineEnds) const
{
    lineEnds = false;
    const PieceText& text = *text_;
    if (start >= text.size())
        return kTextEnd;
    const auto& pieces = text.pieces();
    const std::int32_t* const advances = advances_.data();
    const std::int64_t width = width_;
    std::int64_t used = 0;
    std::size_t afterSpace = kTextEnd;
    for (std::size_t index = text.pieceIndexOf(start); index < pieces.size(); ++index) {
        const std::size_t pieceStart = text.pieceStart(index);
        const auto* const base = reinterpret_cast<const unsigned char*>(pieces[index].data);
        const auto* const end = base + pieces[index].size;
        for (const unsigned char* p = base + (std::max(start, pieceStart) - pieceStart); p < end; ++p) {
            const unsigned byte = *p;
            used += advances[byte];
            if (byte <= ' ') {
                const std::size_t position = pieceStart + static_cast<std::size_t>(p - base);
                if (byte == ' ' || byte == '\t') {
                    afterSpace = position + 1;
                    continue;  // hangs past the edge
                }
                if (byte == '\r' && position + 1 < text.size() &&
                    (p + 1 < end ? p[1] : static_cast<unsigned char>(pieces[index + 1].data[0])) == '\n') {
                    lineEnds = true;
                    return position + 2;
                }
            }
            if (used > width) {
                const std::size_t position = pieceStart + static_cast<std::size_t>(p - base);
                if (position > start)
                    return afterSpace != kTextEnd ? afterSpace : position;
            }
        }
    }
    return kTextEnd;
}

void RowLayout::extend(std::size_t position, std::size_t rows, std::size_t bytes) const
{
    if (complete_)
        return;
    std::size_t frontier = starts_.at(starts_.count() - 1);
    const std::size_t known = starts_.count();
    const std::size_t until = bytes > kTextEnd - frontier ? kTextEnd : frontier + bytes;
    std::vector<RowStarts::Position> more;
    while (frontier <= position || known + more.size() <= rows || frontier < until) {
        bool lineEnds = false;
        frontier = nextRowStart(frontier, lineEnds);
        if (frontier == kTextEnd) {
            complete_ = true;
            breaksAhead_ = 0;
            break;
        }
        breaksAhead_ -= lineEnds ? 1 : 0;
        more.push_back(static_cast<RowStarts::Position>(frontier));
    }
    starts_.appendAll(more);
}

void RowLayout::restart(const PieceText& text, std::size_t breaks)
{
    text_ = &text;
    starts_.reset();
    complete_ = text.size() == 0;
    breaksAhead_ = complete_ ? 0 : breaks;
}

void RowLayout::layOutAll(const PieceText& text)
{
    restart(text, breaksIn(text, 0, text.size()));
    allRowCount();
}

bool RowLayout::layOutMore(std::size_t bytes)
{
    extend(0, 0, std::max<std::size_t>(bytes, 1));
    return !complete_;
}

void RowLayout::update(const PieceText& text, std::size_t at, std::size_t removed, std::size_t inserted)
{
    text_ = &text;
    // A row's end depends on the word after it; two rows back is safe.
    const std::size_t editedRow = starts_.rowOf(at);
    const std::size_t firstKept = editedRow >= 2 ? editedRow - 2 : 0;
    const std::size_t oldEditEnd = at + removed;
    const std::size_t rows = starts_.count();
    // The first old row after the edit, by its old start; the rows up to the
    // one laid out again stay as they are.
    std::size_t old = std::max(firstKept + 1, starts_.firstAtOrAfter(oldEditEnd));
    const auto shifted = [&](std::size_t start) { return start - removed + inserted; };

    std::vector<std::size_t> fresh;
    bool passedFrontier = false;
    for (std::size_t start = starts_.at(firstKept);;) {
        bool lineEnds = false;
        start = nextRowStart(start, lineEnds);
        if (start == kTextEnd) {
            old = rows;
            complete_ = true;
            breaksAhead_ = 0;
            break;
        }
        while (old < rows && shifted(starts_.at(old)) < start)
            ++old;
        if (old < rows && shifted(starts_.at(old)) == start && starts_.at(old) >= oldEditEnd &&
            start >= at + inserted)
            break;  // from here on the rows are the old ones
        fresh.push_back(start);
        if (!complete_ && old == rows) {
            // Past every row known before: this one is the new frontier.
            passedFrontier = true;
            break;
        }
    }
    // The old rows from `old` on move by the edit's size (in one lazy step);
    // those between the kept ones and them give way to the fresh ones.
    starts_.shiftAfter(old - 1, static_cast<RowStarts::Position>(inserted - removed));
    const std::size_t common = std::min(fresh.size(), old - firstKept - 1);
    for (std::size_t i = 0; i < common; ++i)
        starts_.set(firstKept + 1 + i, fresh[i]);
    for (std::size_t i = old; i > firstKept + 1 + common; --i)
        starts_.remove(firstKept + 1 + common);
    for (std::size_t i = common; i < fresh.size(); ++i)
        starts_.insert(firstKept + 1 + i, fresh[i]);
    // Rows met again keep the text after the frontier as it was; past it,
    // the text may have changed, so its line breaks are counted afresh.
    if (passedFrontier)
        breaksAhead_ = breaksIn(text, fresh.back(), text.size());
}

std::size_t RowLayout::allRowCount() const
{
    extend(kTextEnd - 1, 0, 0);
    return starts_.count();
}

bool RowLayout::hasRow(std::size_t row) const
{
    extend(0, row + 1, 0);
    return row < starts_.count();
}

std::size_t RowLayout::rowStart(std::size_t row) const
{
    extend(0, row, 0);
    return starts_.at(std::min(row, starts_.count() - 1));
}

std::size_t RowLayout::rowOf(std::size_t position) const
{
    extend(position, 0, 0);
    return starts_.rowOf(position);
}

bool RowLayout::endsLine(const PieceText& text, std::size_t row) const
{
    if (!hasRow(row + 1))
        return true;
    const std::size_t next = starts_.at(row + 1);
    return next >= starts_.at(row) + 2 && text.at(next - 1) == '\n' && text.at(next - 2) == '\r';
}

std::size_t RowLayout::rowTextEnd(const PieceText& text, std::size_t row) const
{
    if (!hasRow(row + 1))
        return text.size();
    const std::size_t next = starts_.at(row + 1);
    return endsLine(text, row) ? next - 2 : next;
}

RowLayout::Rows RowLayout::takeRows()
{
    Rows rows{starts_.take(), complete_, breaksAhead_};
    complete_ = true;
    breaksAhead_ = 0;
    return rows;
}

void RowLayout::adoptRows(Rows&& rows)
{
    starts_.adopt(std::move(rows.starts));
    complete_ = rows.complete;
    breaksAhead_ = rows.breaksAhead;
}

RowMemo::Key RowMemo::keyOf(const PieceText& text)
{
    const Store store = text.soleStore();
    if (!store)
        return {};
    return Key{store, store.get(), store->size()};
}

void RowMemo::keep(const Key& key, const RowLayout& layout, RowLayout::Rows&& rows)
{
    if (!key.address)
        return;
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->key.address == key.address) {
            entries_.erase(entry);
            break;
        }
    }
    entries_.push_back(Entry{key, layout.advances(), layout.width(), std::move(rows)});
    // Two: the texts before and after the last coding.
    while (entries_.size() > 2)
        entries_.pop_front();
}

bool RowMemo::recall(const Key& key, const RowLayout& layout, RowLayout::Rows& rows)
{
    if (!key.address)
        return false;
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        const auto alive = entry->key.store.lock();
        if (alive.get() == key.address && entry->key.size == key.size && entry->width == layout.width() &&
            entry->advances == layout.advances()) {
            rows = std::move(entry->rows);
            entries_.erase(entry);
            return true;
        }
    }
    return false;
}

}  // namespace orvelin::editor
