#pragma once
// The line-end scans over a whole text (counting, widening to CR LF): a
// word of eight bytes looked at at once anywhere, and the processor's
// vector instructions where it has them. Those are x86 ones, compiled
// function by function and chosen at run time, so the program still runs
// on any processor; elsewhere the plain loops serve.

#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORVELIN_LINE_END_VECTORS 1
#include <immintrin.h>
#else
#define ORVELIN_LINE_END_VECTORS 0
#endif

namespace orvelin::editor {

// Eight bytes as one word, the first byte lowest.
inline std::uint64_t wordAt(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// A high bit in each byte of `word` that is a CR or an LF; exact up to the
// lowest such byte (a borrow may mark bytes above it), and nonzero exactly
// when the word holds one.
inline std::uint64_t lineEndFlags(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t cr = word ^ (kOnes * '\r');
    const std::uint64_t lf = word ^ (kOnes * '\n');
    return (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
}

// Tests turn the vector paths off to check the plain ones on the same machine.
void allowLineEndVectors(bool allow);
bool lineEndVectorsAllowed();

}  // namespace orvelin::editor
