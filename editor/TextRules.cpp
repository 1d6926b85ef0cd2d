#include "TextRules.h"

#include "platform/memory/large_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvelin::editor {

namespace {

bool endsBreak(const PieceText& text, std::size_t at)
{
    return at > 0 && text.at(at) == '\n' && text.at(at - 1) == '\r';
}

// The end of the run of `kind` from `position`, within its line.
std::size_t runEnd(const PieceText& text, std::size_t position, CharKind kind, const CharKinds& kinds)
{
    return text.findForward(position, text.size(), [&](unsigned char byte, std::size_t at) {
        return kinds[byte] != kind || (byte == '\r' && isBreakAt(text, at));
    });
}

// The start of the run of `kind` that ends at `position`, within its line.
std::size_t runStart(const PieceText& text, std::size_t position, CharKind kind, const CharKinds& kinds)
{
    return text.findBackward(position, 0, [&](unsigned char byte, std::size_t at) {
        return kinds[byte] != kind || (byte == '\n' && endsBreak(text, at));
    });
}

}  // namespace

// Sums in 32 bits over stretches of a MiB, so that the compiler's vector
// code adds narrow lanes; a CR before `from` counts not.
std::size_t breaksIn(const PieceText& text, std::size_t from, std::size_t to)
{
    to = std::min(to, text.size());
    if (from >= to)
        return 0;
    std::size_t count = 0;
    unsigned char previous = 0;
    text.forEachSpan(from, std::min(to + 1, text.size()), [&](const char* data, std::size_t size) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        count += static_cast<std::size_t>((previous == '\r') & (p[0] == '\n'));
        constexpr std::size_t kStretch = std::size_t(1) << 20;
        for (std::size_t first = 1; first < size; first += kStretch) {
            const std::size_t last = std::min(size, first + kStretch);
            std::uint32_t pairs = 0;
            for (std::size_t i = first; i < last; ++i)
                pairs += static_cast<std::uint32_t>((p[i] == '\n') & (p[i - 1] == '\r'));
            count += pairs;
        }
        previous = p[size - 1];
    });
    return count;
}

bool isBreakAt(const PieceText& text, std::size_t position)
{
    return position + 1 < text.size() && text.at(position) == '\r' && text.at(position + 1) == '\n';
}

std::size_t outsideBreak(const PieceText& text, std::size_t position)
{
    position = std::min(position, text.size());
    return position > 0 && isBreakAt(text, position - 1) ? position - 1 : position;
}

std::size_t nextCharacter(const PieceText& text, std::size_t position)
{
    if (position >= text.size())
        return position;
    return isBreakAt(text, position) ? position + 2 : position + 1;
}

std::size_t previousCharacter(const PieceText& text, std::size_t position)
{
    if (position == 0)
        return 0;
    return position >= 2 && isBreakAt(text, position - 2) ? position - 2 : position - 1;
}

std::size_t lineStart(const PieceText& text, std::size_t position)
{
    return text.findBackward(position, 0,
                             [&](unsigned char byte, std::size_t at) { return byte == '\n' && endsBreak(text, at); });
}

std::size_t lineEnd(const PieceText& text, std::size_t position)
{
    return text.findForward(position, text.size(),
                            [&](unsigned char byte, std::size_t at) { return byte == '\r' && isBreakAt(text, at); });
}

std::size_t nextWord(const PieceText& text, std::size_t position, const CharKinds& kinds)
{
    const std::size_t size = text.size();
    if (position >= size)
        return size;
    if (isBreakAt(text, position))
        return position + 2;
    const auto kind = kinds[text.at(position)];
    if (kind != CharKind::Space)
        position = runEnd(text, position, kind, kinds);
    return runEnd(text, position, CharKind::Space, kinds);
}

std::size_t previousWord(const PieceText& text, std::size_t position, const CharKinds& kinds)
{
    if (position == 0)
        return 0;
    if (position >= 2 && isBreakAt(text, position - 2))
        return position - 2;
    position = runStart(text, position, CharKind::Space, kinds);
    if (position == 0 || (position >= 2 && isBreakAt(text, position - 2)))
        return position;
    return runStart(text, position, kinds[text.at(position - 1)], kinds);
}

std::pair<std::size_t, std::size_t> wordAround(const PieceText& text, std::size_t position, const CharKinds& kinds)
{
    const std::size_t size = text.size();
    position = outsideBreak(text, position);
    std::size_t at = position;
    if (at >= size || isBreakAt(text, at)) {
        if (at == 0 || (at >= 2 && isBreakAt(text, at - 2)))
            return {position, position};
        --at;
    }
    const auto kind = kinds[text.at(at)];
    return {runStart(text, at, kind, kinds), runEnd(text, at + 1, kind, kinds)};
}

namespace {

// How many bytes withCrLfBreaks adds: one for each lone CR and each lone LF.
// Counted in stretches small enough for 32-bit sums, by loops without
// branches that the compiler turns into vector code: a whole file is counted
// on every Open.
std::size_t missingBreakBytes(const unsigned char* p, std::size_t n)
{
    if (n == 0)
        return 0;
    constexpr std::size_t kStretch = std::size_t(1) << 20;
    // A CR counts one, an LF one, and an LF after a CR takes back both.
    std::size_t extra = (p[0] == '\r') | (p[0] == '\n');
    for (std::size_t from = 1; from < n; from += kStretch) {
        const std::size_t to = std::min(n, from + kStretch);
        std::uint32_t ends = 0, pairs = 0;
        for (std::size_t i = from; i < to; ++i) {
            ends += static_cast<std::uint32_t>((p[i] == '\r') | (p[i] == '\n'));
            pairs += static_cast<std::uint32_t>((p[i] == '\n') & (p[i - 1] == '\r'));
        }
        extra += ends - 2 * std::size_t(pairs);
    }
    return extra;
}

// Eight bytes as one word, the first byte lowest.
std::uint64_t wordAt(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// A high bit in each byte of `word` that is a CR or an LF; exact up to the
// lowest such byte, which is all the copy below asks of it.
std::uint64_t lineEndFlags(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t cr = word ^ (kOnes * '\r');
    const std::uint64_t lf = word ^ (kOnes * '\n');
    return (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
}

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

}  // namespace

std::string withCrLfBreaks(std::string&& input)
{
    const auto* p = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    const std::size_t extra = missingBreakBytes(p, n);
    if (extra == 0)
        return std::move(input);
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

}  // namespace orvelin::editor
