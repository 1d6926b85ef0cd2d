/*
 * Holds a text as ordered pieces, each a span of a shared store, with starts_ giving each piece's
 * offset in the text and size_ the total. replace splits pieces at both ends of a range and swaps
 * the pieces between. It then rejoins neighbours that continue one store and recomputes the
 * offsets. stored() puts short inserts side by side in one typing store so they can merge.
 */
#include "PieceText.h"

#include "platform/memory/large_pages.h"

#include <algorithm>

namespace orvelin::editor {

namespace {

// Inserts of up to a quarter of this, 1,024 bytes, share a typing store; an insert of 1,025 bytes
// gets a store of its own.
constexpr std::size_t kTypingStoreSize = 4096;

bool joins(const Piece& first, const Piece& second)
{
    return first.store == second.store && first.data + first.size == second.data;
}

}  // namespace

std::size_t totalSize(const Pieces& pieces)
{
    std::size_t size = 0;
    for (const Piece& piece : pieces)
        size += piece.size;
    return size;
}

Pieces piecesOf(std::string bytes)
{
    if (bytes.empty())
        return {};
    return piecesOf(std::make_shared<const std::string>(std::move(bytes)));
}

// data and size are read before the store is moved into the piece, because the move leaves `store`
// empty.
Pieces piecesOf(Store store)
{
    if (!store || store->empty())
        return {};
    const char* data = store->data();
    const std::size_t size = store->size();
    return {Piece{std::move(store), data, size}};
}

// Finds the last start not above position: with starts {0, 5, 9}, position 5 finds 9 at index 2
// and so gives piece 1.
std::size_t PieceText::pieceIndexOf(std::size_t position) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

unsigned char PieceText::at(std::size_t position) const
{
    const std::size_t i = pieceIndexOf(position);
    return static_cast<unsigned char>(pieces_[i].data[position - starts_[i]]);
}

void PieceText::appendTo(std::string& out, std::size_t from, std::size_t to) const
{
    forEachSpan(from, to, [&](const char* data, std::size_t size) { out.append(data, size); });
}

std::string PieceText::copy(std::size_t from, std::size_t to) const
{
    std::string out;
    if (to > from) {
        out.reserve(to - from);
        platform::adviseLargePages(out.data(), out.capacity());
    }
    appendTo(out, from, to);
    return out;
}

// Clipped pieces share the stores: with starts {0, 5}, sizes {5, 4} and slice(3, 7), the result is
// two bytes from piece 0 at offset 3 and two from piece 1.
Pieces PieceText::slice(std::size_t from, std::size_t to) const
{
    Pieces result;
    if (from >= to)
        return result;
    for (std::size_t i = pieceIndexOf(from); i < pieces_.size() && starts_[i] < to; ++i) {
        const std::size_t begin = std::max(from, starts_[i]);
        const std::size_t end = std::min(to, starts_[i] + pieces_[i].size);
        result.push_back(Piece{pieces_[i].store, pieces_[i].data + (begin - starts_[i]), end - begin});
    }
    return result;
}

// Makes a piece start at `position`; returns that piece's index (the piece
// count at the end of the text).
std::size_t PieceText::splitAt(std::size_t position)
{
    if (position >= size_)
        return pieces_.size();
    const std::size_t i = pieceIndexOf(position);
    const std::size_t offset = position - starts_[i];
    if (offset == 0)
        return i;
    Piece tail{pieces_[i].store, pieces_[i].data + offset, pieces_[i].size - offset};
    pieces_[i].size = offset;
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(i + 1), position);
    return i + 1;
}

// Joins the piece at `index` with its neighbours where they continue each
// other in one store, so repeated typing stays one piece.
void PieceText::mergeAround(std::size_t index)
{
    // The next piece is folded in first, so that index still names this piece when the previous
    // one is checked; starts_ is erased in step but not recomputed here.
    if (index < pieces_.size() && index + 1 < pieces_.size() && joins(pieces_[index], pieces_[index + 1])) {
        pieces_[index].size += pieces_[index + 1].size;
        pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(index + 1));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index + 1));
    }
    if (index > 0 && index < pieces_.size() && joins(pieces_[index - 1], pieces_[index])) {
        pieces_[index - 1].size += pieces_[index].size;
        pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(index));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void PieceText::recountFrom(std::size_t index)
{
    starts_.resize(pieces_.size());
    std::size_t position = index == 0 ? 0 : starts_[index - 1] + pieces_[index - 1].size;
    for (std::size_t i = index; i < pieces_.size(); ++i) {
        starts_[i] = position;
        position += pieces_[i].size;
    }
    size_ = position;
}

Pieces PieceText::replace(std::size_t from, std::size_t to, const Pieces& with)
{
    // Splitting at from before to matters: a split at to lies after first and leaves it valid,
    // while the reverse order could shift last by one.
    const std::size_t first = splitAt(from);
    const std::size_t last = splitAt(to);
    Pieces removed(std::make_move_iterator(pieces_.begin() + static_cast<std::ptrdiff_t>(first)),
                   std::make_move_iterator(pieces_.begin() + static_cast<std::ptrdiff_t>(last)));
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                  pieces_.begin() + static_cast<std::ptrdiff_t>(last));
    Pieces inserted;
    // Empty pieces are dropped, so every piece in the text holds at least one byte.
    for (const Piece& piece : with) {
        if (piece.size != 0)
            inserted.push_back(piece);
    }
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(first), inserted.begin(), inserted.end());
    // Gives starts_ one entry per piece again before mergeAround erases from both lists in step.
    recountFrom(first);
    const std::size_t afterInserted = first + inserted.size();
    mergeAround(afterInserted);
    // Typing "a" at 5 and then "b" at 6 puts them at consecutive bytes of the typing store, so
    // here the second insertion is folded into the first piece.
    if (!inserted.empty())
        mergeAround(first);
    // Recounting starts one piece earlier, since a merge may have grown the piece before first.
    recountFrom(first == 0 ? 0 : first - 1);
    return removed;
}

Pieces PieceText::stored(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    if (bytes.size() > kTypingStoreSize / 4)
        return piecesOf(std::string(bytes));
    // A full typing store is replaced; pieces that point into the old one keep it alive through
    // their shared pointers.
    if (!typing_ || typing_->capacity() - typing_->size() < bytes.size()) {
        typing_ = std::make_shared<std::string>();
        typing_->reserve(kTypingStoreSize);
    }
    // Appending within the reserved capacity never moves bytes that pieces
    // already point at.
    const std::size_t offset = typing_->size();
    typing_->append(bytes.data(), bytes.size());
    return {Piece{typing_, typing_->data() + offset, bytes.size()}};
}

Store PieceText::soleStore() const
{
    if (pieces_.size() != 1)
        return nullptr;
    const Piece& only = pieces_.front();
    return only.data == only.store->data() && only.size == only.store->size() ? only.store : nullptr;
}

Store PieceText::whole()
{
    static const Store empty = std::make_shared<const std::string>();
    if (pieces_.empty())
        return empty;
    // The typing store is not handed out, because stored() keeps appending to it.
    if (Store sole = soleStore(); sole && sole != typing_)
        return sole;
    // Otherwise the bytes are copied into one fresh store, and the text becomes that single piece.
    pieces_ = piecesOf(copy(0, size_));
    recountFrom(0);
    return pieces_.front().store;
}

}  // namespace orvelin::editor
