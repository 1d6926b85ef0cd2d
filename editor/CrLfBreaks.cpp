#include "CrLfBreaks.h"

#include "CrLfExpansion.h"
#include "LineEndCount.h"
#include "LineEndVectors.h"
#include "platform/memory/large_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvelin::editor {

namespace {

// Copies bytes[0, n) to `out` with every line end a CR LF; `previous` is the
// byte before them. Words of eight bytes go over whole up to their first
// line end, found by bit tricks rather than byte by byte, so prose costs
// little more than a copy. A line end, and a word that starts with one
// (texts of lone CRs and LFs), is written without a choice the processor
// could mispredict: a line end as CR LF, kept; an LF after a CR as CR LF too
// but not kept (the next byte overwrites it); any other byte as itself. A
// word is written whole before the part after its first line end is
// dropped, so `out` needs room for two bytes of every one of the n, what it
// keeps or not. Returns the end of what it kept.
char* copyWithCrLfBreaks(const unsigned char* p, std::size_t n, unsigned char previous, char* w)
{
    const auto copyByte = [&](std::size_t i) {
        const unsigned char byte = p[i];
        const unsigned lf = byte == '\n';
        const unsigned lineEnd = (byte == '\r') | lf;
        const unsigned secondOfPair = lf & (previous == '\r');
        const unsigned mask = 0u - lineEnd;
        w[0] = static_cast<char>((byte & ~mask) | ('\r' & mask));
        w[1] = '\n';
        w += 1 + lineEnd - 2 * secondOfPair;
        previous = byte;
    };
    std::size_t i = 0;
    while (n - i >= 8) {
        const std::uint64_t word = wordAt(p + i);
        const std::uint64_t flags = lineEndFlags(word);
        const std::size_t plain = flags == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
        if (plain == 0) {
            for (const std::size_t end = i + 8; i < end; ++i)
                copyByte(i);
            continue;
        }
        std::memcpy(w, p + i, 8);  // kept as far as the first line end
        w += plain;
        i += plain;
        previous = p[i - 1];
        if (plain < 8)
            copyByte(i++);
    }
    while (i < n)
        copyByte(i++);
    return w;
}

// The conversion into a new buffer, for input without the room to grow.
std::string copiedWithCrLfBreaks(std::string&& input, std::size_t extra)
{
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    std::string text;
    text.reserve(n + extra);
    platform::adviseLargePages(text.data(), text.capacity());
    // Converted a piece at a time through a buffer that stays in the cache,
    // so the result's pages are touched only as they are filled, and the
    // input's front goes back to the system once copied: a big text is not
    // held twice over while it is converted.
    constexpr std::size_t kPiece = 32 * 1024;
    constexpr std::size_t kReleaseEvery = std::size_t(8) << 20;
    char buffer[2 * kPiece + 2];
    std::size_t released = 0;
    for (std::size_t done = 0; done < n; done += kPiece) {
        const std::size_t size = std::min(kPiece, n - done);
        const char* end = copyWithCrLfBreaks(p + done, size, done > 0 ? p[done - 1] : 0, buffer);
        text.append(buffer, static_cast<std::size_t>(end - buffer));
        if (done + size - released >= kReleaseEvery) {
            platform::releasePages(input.data() + released, done + size - released - 1);
            released = done + size - 1;
        }
    }
    std::string().swap(input);
    return text;
}

}  // namespace

CrLfText withCrLfBreaksCounted(std::string&& input)
{
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    const LineEnds count = countLineEnds(p, n);
    const std::size_t extra = count.lone();
    if (extra == 0)
        return {std::move(input), count.breaksAfter()};
    if (input.capacity() - n < extra)
        return {copiedWithCrLfBreaks(std::move(input), extra), count.breaksAfter()};
    // The room was set aside untouched: only what the text grows into is
    // written fresh, and nothing is held twice.
    input.resize(n + extra);
    expandCrLfInPlace(reinterpret_cast<unsigned char*>(input.data()), n, extra);
    return {std::move(input), count.breaksAfter()};
}

}  // namespace orvelin::editor
