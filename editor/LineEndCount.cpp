#include "LineEndCount.h"

#include "LineEndVectors.h"

#include <algorithm>
#include <cstdint>

namespace orvelin::editor {

namespace {

// Bytes [from, to), each looked at with the byte before it. Summed in
// stretches small enough for 32-bit sums, without branches, so that the
// compiler makes vector code of it for any processor.
void countPlain(const unsigned char* p, std::size_t from, std::size_t to, LineEnds& count)
{
    constexpr std::size_t kStretch = std::size_t(1) << 20;
    for (; from < to; from += kStretch) {
        const std::size_t end = std::min(to, from + kStretch);
        std::uint32_t ends = 0, pairs = 0;
        for (std::size_t i = from; i < end; ++i) {
            ends += static_cast<std::uint32_t>((p[i] == '\r') | (p[i] == '\n'));
            pairs += static_cast<std::uint32_t>((p[i] == '\n') & (p[i - 1] == '\r'));
        }
        count.ends += ends;
        count.pairs += pairs;
    }
}

#if ORVELIN_LINE_END_VECTORS

bool avx2Available()
{
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return available;
}

// Thirty-two bytes a step, each block compared with itself one byte
// earlier for the pairs; returns where it stopped.
__attribute__((target("avx2,popcnt"))) std::size_t countAvx2(const unsigned char* p, std::size_t from,
                                                              std::size_t to, LineEnds& count)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t ends = 0, pairs = 0;
    for (; to - from >= 32; from += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + from));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + from - 1));
        const __m256i isLf = _mm256_cmpeq_epi8(bytes, lf);
        const __m256i isEnd = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), isLf);
        const __m256i isPair = _mm256_and_si256(_mm256_cmpeq_epi8(before, cr), isLf);
        const auto endBits = static_cast<unsigned>(_mm256_movemask_epi8(isEnd));
        const auto pairBits = static_cast<unsigned>(_mm256_movemask_epi8(isPair));
        ends += static_cast<std::size_t>(__builtin_popcount(endBits));
        pairs += static_cast<std::size_t>(__builtin_popcount(pairBits));
    }
    count.ends += ends;
    count.pairs += pairs;
    return from;
}

#endif

}  // namespace

LineEnds countLineEnds(const unsigned char* p, std::size_t n)
{
    LineEnds count;
    if (n == 0)
        return count;
    count.ends = (p[0] == '\r') | (p[0] == '\n');
    std::size_t from = 1;
#if ORVELIN_LINE_END_VECTORS
    if (lineEndVectorsAllowed() && avx2Available())
        from = countAvx2(p, from, n, count);
#endif
    countPlain(p, from, n, count);
    return count;
}

}  // namespace orvelin::editor
