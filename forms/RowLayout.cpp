#include "RowLayout.h"

#include <algorithm>
#include <limits>

namespace orvelin::editor {

namespace {

constexpr std::size_t kTextEnd = std::numeric_limits<std::size_t>::max();

// Reads a piece text forward, one byte at a time, from any position.
class ByteReader {
public:
    explicit ByteReader(const PieceText& text) : text_(text) {}

    void seek(std::size_t position)
    {
        if (position >= text_.size()) {
            p_ = end_ = nullptr;
            piece_ = text_.pieces().size();
            return;
        }
        piece_ = text_.pieceIndexOf(position);
        const Piece& piece = text_.pieces()[piece_];
        p_ = reinterpret_cast<const unsigned char*>(piece.data) + (position - text_.pieceStart(piece_));
        end_ = reinterpret_cast<const unsigned char*>(piece.data) + piece.size;
    }

    // The next byte, or -1 at the end of the text.
    int next()
    {
        if (p_ == end_ && !nextPiece())
            return -1;
        return *p_++;
    }

    int peek()
    {
        if (p_ == end_ && !nextPiece())
            return -1;
        return *p_;
    }

private:
    bool nextPiece()
    {
        if (piece_ + 1 >= text_.pieces().size())
            return false;
        ++piece_;
        const Piece& piece = text_.pieces()[piece_];
        p_ = reinterpret_cast<const unsigned char*>(piece.data);
        end_ = p_ + piece.size;
        return true;
    }

    const PieceText& text_;
    std::size_t piece_ = 0;
    const unsigned char* p_ = nullptr;
    const unsigned char* end_ = nullptr;
};

}  // namespace

void RowLayout::setMetrics(const Advances& advances, std::int64_t width)
{
    advances_ = advances;
    width_ = width;
}

// The start of the row after the one starting at `start`, or kTextEnd when
// that row runs to the end of the text.
std::size_t RowLayout::nextRowStart(const PieceText& text, std::size_t start) const
{
    ByteReader reader(text);
    reader.seek(start);
    std::int64_t used = 0;
    std::size_t afterSpace = kTextEnd;
    for (std::size_t position = start;; ++position) {
        const int byte = reader.next();
        if (byte < 0)
            return kTextEnd;
        used += advances_[static_cast<unsigned>(byte)];
        if (byte <= ' ') {
            if (byte == '\r' && reader.peek() == '\n')
                return position + 2;
            if (byte == ' ' || byte == '\t') {
                afterSpace = position + 1;
                continue;  // hangs past the edge
            }
        }
        if (used > width_ && position > start)
            return afterSpace != kTextEnd ? afterSpace : position;
    }
}

void RowLayout::layOutAll(const PieceText& text)
{
    starts_.assign(1, 0);
    for (std::size_t start = 0;;) {
        start = nextRowStart(text, start);
        if (start == kTextEnd)
            return;
        starts_.push_back(start);
    }
}

void RowLayout::update(const PieceText& text, std::size_t at, std::size_t removed, std::size_t inserted)
{
    // A row's end depends on the word after it; two rows back is safe.
    const std::size_t editedRow = rowOf(at);
    const std::size_t firstKept = editedRow >= 2 ? editedRow - 2 : 0;
    const std::size_t oldEditEnd = at + removed;
    // The first old row after the edit, by its old start; the rows up to the
    // one laid out again stay as they are.
    std::size_t old = std::max(firstKept + 1, static_cast<std::size_t>(std::lower_bound(starts_.begin(),
                                                                                       starts_.end(), oldEditEnd) -
                                                                      starts_.begin()));
    const auto shifted = [&](std::size_t start) { return start - removed + inserted; };

    std::vector<std::size_t> fresh;
    for (std::size_t start = starts_[firstKept];;) {
        start = nextRowStart(text, start);
        if (start == kTextEnd) {
            old = starts_.size();
            break;
        }
        while (old < starts_.size() && shifted(starts_[old]) < start)
            ++old;
        if (old < starts_.size() && shifted(starts_[old]) == start && starts_[old] >= oldEditEnd && start >= at + inserted)
            break;  // from here on the rows are the old ones
        fresh.push_back(start);
    }
    for (std::size_t i = old; i < starts_.size(); ++i)
        starts_[i] = shifted(starts_[i]);
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(firstKept + 1),
                  starts_.begin() + static_cast<std::ptrdiff_t>(old));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(firstKept + 1), fresh.begin(), fresh.end());
}

std::size_t RowLayout::rowOf(std::size_t position) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

bool RowLayout::endsLine(const PieceText& text, std::size_t row) const
{
    if (row + 1 >= starts_.size())
        return true;
    const std::size_t next = starts_[row + 1];
    return next >= starts_[row] + 2 && text.at(next - 1) == '\n' && text.at(next - 2) == '\r';
}

std::size_t RowLayout::rowTextEnd(const PieceText& text, std::size_t row) const
{
    if (row + 1 >= starts_.size())
        return text.size();
    const std::size_t next = starts_[row + 1];
    return endsLine(text, row) ? next - 2 : next;
}

}  // namespace orvelin::editor
