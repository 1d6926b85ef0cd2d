#include "CrLfExpansion.h"

#include "LineEndVectors.h"

#include <cstdint>
#include <cstring>

namespace orvelin::editor {

namespace {

// Where the expansion stands: bytes [0, read) are still as they came, and
// the finished text fills [write, size + added). `next` is '\n' when the
// byte that came right after `read` was an LF, and something else when not:
// that byte may have been written over since, and a CR before an LF is no
// lone CR.
struct Cursor {
    unsigned char* bytes;
    std::size_t read;
    std::size_t write;
    unsigned char next;
};

bool isLineEnd(unsigned char byte)
{
    return byte == '\r' || byte == '\n';
}

// The plain way, and the end of every text: a run without line ends moves
// up whole, a line end is written byte by byte. Stops once nothing is left
// to add, where the text before is already in place.
void expandByRuns(Cursor& c)
{
    unsigned char* const p = c.bytes;
    while (c.write > c.read && c.read > 0) {
        std::size_t runStart = c.read;
        while (runStart >= 8 && lineEndFlags(wordAt(p + runStart - 8)) == 0)
            runStart -= 8;
        while (runStart > 0 && !isLineEnd(p[runStart - 1]))
            --runStart;
        if (runStart < c.read) {
            const std::size_t run = c.read - runStart;
            std::memmove(p + c.write - run, p + runStart, run);
            c.write -= run;
            c.read = runStart;
            c.next = 0;
            continue;
        }
        const unsigned char byte = p[--c.read];
        const bool lone = byte == '\r' ? c.next != '\n' : !(c.read > 0 && p[c.read - 1] == '\r');
        if (lone) {
            p[--c.write] = '\n';
            p[--c.write] = '\r';
        } else {
            p[--c.write] = byte;
        }
        c.next = byte;
    }
}

#if ORVELIN_LINE_END_VECTORS

// For eight bytes whose lone line ends are the set bits of the index: where
// each of sixteen output lanes takes its byte from. Lanes 0..7 of the source
// are the eight bytes, lane 8 a CR and lane 9 an LF; the output ends at lane
// 15 and is 8 + (lone line ends) long, the lanes below it zero.
struct Shuffles {
    unsigned char lanes[256][16];
    unsigned char length[256];
};

constexpr Shuffles makeShuffles()
{
    Shuffles table{};
    for (unsigned lone = 0; lone < 256; ++lone) {
        int lane = 15;
        for (int from = 7; from >= 0; --from) {
            if (lone & (1u << from)) {
                table.lanes[lone][lane--] = 9;
                table.lanes[lone][lane--] = 8;
            } else {
                table.lanes[lone][lane--] = static_cast<unsigned char>(from);
            }
        }
        table.length[lone] = static_cast<unsigned char>(15 - lane);
        for (; lane >= 0; --lane)
            table.lanes[lone][lane] = 0x80;
    }
    return table;
}

alignas(16) constexpr Shuffles kShuffles = makeShuffles();

bool shufflesAvailable()
{
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}

// Eight bytes in the low lanes of `source`, the rest zero, written with
// their lone line ends made CR LF so that they end at `end`; returns where
// they start.
__attribute__((target("ssse3"))) inline unsigned char* putExpanded(unsigned char* end, __m128i source, unsigned lone)
{
    const __m128i crLfLanes = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, '\r', '\n', 0, 0, 0, 0, 0, 0);
    const auto* lanes = reinterpret_cast<const __m128i*>(kShuffles.lanes[lone]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16),
                     _mm_shuffle_epi8(_mm_or_si128(source, crLfLanes), _mm_load_si128(lanes)));
    return end - kShuffles.length[lone];
}

// Sixteen bytes a step, without a branch on what they hold: texts of lone
// line ends cost no more than prose. Each half's output is stored sixteen
// bytes wide, ending where it belongs; the lanes below it are written over
// by the text before. That is safe while at least 32 bytes are still to be
// added, since no store then reaches into the bytes not yet read; once
// fewer are, the plain way takes over.
// The cursor is kept in locals: the stores go through byte pointers, which
// may alias anything, and would otherwise make each step reload it.
__attribute__((target("ssse3"))) void expandByShuffles(Cursor& c)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    unsigned char* const start = c.bytes;
    const unsigned char* read = start + c.read;
    unsigned char* write = start + c.write;
    unsigned lfAfterBlock = c.next == '\n';
    while (read - start > 16 && write - read >= 32) {
        const unsigned char* block = read - 16;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        const unsigned crBefore = (crs << 1) | static_cast<unsigned>(block[-1] == '\r');
        const unsigned lfAfter = (lfs >> 1) | (lfAfterBlock << 15);
        const unsigned lone = ((crs & ~lfAfter) | (lfs & ~crBefore)) & 0xFFFFu;
        lfAfterBlock = lfs & 1u;
        write = putExpanded(write, _mm_srli_si128(bytes, 8), lone >> 8);
        write = putExpanded(write, _mm_move_epi64(bytes), lone & 0xFFu);
        read = block;
    }
    if (read != start + c.read)
        c.next = lfAfterBlock ? '\n' : 0;
    c.read = static_cast<std::size_t>(read - start);
    c.write = static_cast<std::size_t>(write - start);
}

#endif

}  // namespace

void expandCrLfInPlace(unsigned char* bytes, std::size_t size, std::size_t added)
{
    Cursor cursor{bytes, size, size + added, 0};
#if ORVELIN_LINE_END_VECTORS
    if (lineEndVectorsAllowed() && shufflesAvailable())
        expandByShuffles(cursor);
#endif
    expandByRuns(cursor);
}

}  // namespace orvelin::editor
