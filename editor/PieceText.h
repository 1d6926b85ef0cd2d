#pragma once
// The editor's bytes as a piece table: the text is a row of pieces, each a
// stretch of an immutable store. An edit splits and splices pieces and never
// moves the text's bytes: it costs a search among the pieces and a recount of
// the starts of the pieces after it, whatever the number of bytes (typing
// keeps adding to one store, so the pieces stay few). What an edit removed
// stays shared with its stores for undo instead of being copied.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::editor {

using Store = std::shared_ptr<const std::string>;

struct Piece {
    Store store;
    const char* data = nullptr;
    std::size_t size = 0;
};
using Pieces = std::vector<Piece>;

std::size_t totalSize(const Pieces& pieces);

// One piece holding `bytes`, which it keeps.
Pieces piecesOf(std::string bytes);
// One piece covering all of `store`, shared.
Pieces piecesOf(Store store);

class PieceText {
public:
    std::size_t size() const { return size_; }
    unsigned char at(std::size_t position) const;
    std::string copy(std::size_t from, std::size_t to) const;
    void appendTo(std::string& out, std::size_t from, std::size_t to) const;

    // The pieces of [from, to), sharing their stores with the text.
    Pieces slice(std::size_t from, std::size_t to) const;

    // Puts `with` in place of [from, to) and returns what was there.
    Pieces replace(std::size_t from, std::size_t to, const Pieces& with);

    // Pieces holding `bytes` for insertion; short ones go into a shared
    // store of typed text, so typing adds no piece per character.
    Pieces stored(std::string_view bytes);

    // The whole text as one store; a text of several pieces is first joined
    // into one (once: the text is then that one piece).
    Store whole();
    // The store the text is when it is one piece covering all of that
    // store; none otherwise.
    Store soleStore() const;

    const Pieces& pieces() const { return pieces_; }
    std::size_t pieceStart(std::size_t index) const { return starts_[index]; }
    // The index of the piece holding `position` (< size()).
    std::size_t pieceIndexOf(std::size_t position) const;

    // Calls f(data, size) for each stretch of [from, to) in order.
    template <class F>
    void forEachSpan(std::size_t from, std::size_t to, F&& f) const
    {
        if (from >= to)
            return;
        for (std::size_t i = pieceIndexOf(from); i < pieces_.size() && starts_[i] < to; ++i) {
            const std::size_t begin = std::max(from, starts_[i]);
            const std::size_t end = std::min(to, starts_[i] + pieces_[i].size);
            f(pieces_[i].data + (begin - starts_[i]), end - begin);
        }
    }

    // The first position p in [from, to) whose byte stop(byte, p) accepts,
    // or `to`: a scan piece by piece, not a lookup per byte.
    template <class Stop>
    std::size_t findForward(std::size_t from, std::size_t to, Stop&& stop) const
    {
        if (from >= to)
            return to;
        for (std::size_t i = pieceIndexOf(from); i < pieces_.size() && starts_[i] < to; ++i) {
            const std::size_t end = std::min(to, starts_[i] + pieces_[i].size);
            const char* data = pieces_[i].data;
            const std::size_t start = starts_[i];
            for (std::size_t p = std::max(from, start); p < end; ++p) {
                if (stop(static_cast<unsigned char>(data[p - start]), p))
                    return p;
            }
        }
        return to;
    }
    // Backwards from `from` down to `to` (to <= from): the position just
    // after the last byte p in [to, from) that stop(byte, p) accepts, or `to`.
    template <class Stop>
    std::size_t findBackward(std::size_t from, std::size_t to, Stop&& stop) const
    {
        if (from <= to)
            return to;
        for (std::size_t i = pieceIndexOf(from - 1) + 1; i-- > 0 && starts_[i] + pieces_[i].size > to;) {
            const std::size_t begin = std::max(to, starts_[i]);
            const char* data = pieces_[i].data;
            const std::size_t start = starts_[i];
            for (std::size_t p = std::min(from, start + pieces_[i].size); p-- > begin;) {
                if (stop(static_cast<unsigned char>(data[p - start]), p))
                    return p + 1;
            }
        }
        return to;
    }

private:
    std::size_t splitAt(std::size_t position);
    void mergeAround(std::size_t index);
    void recountFrom(std::size_t index);

    Pieces pieces_;
    std::vector<std::size_t> starts_;
    std::size_t size_ = 0;
    std::shared_ptr<std::string> typing_;
};

}  // namespace orvelin::editor
