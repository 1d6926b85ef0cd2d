#include "TextRules.h"

#include <algorithm>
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

// The CRs, the LFs and the CR LF pairs among the bytes: plain loops without
// branches, which the compiler makes vector code of.
struct BreakBytes {
    std::size_t crs = 0, lfs = 0, pairs = 0;
};

BreakBytes breakBytesOf(std::string_view bytes)
{
    BreakBytes counts;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        counts.crs += static_cast<std::size_t>(p[i] == '\r');
        counts.lfs += static_cast<std::size_t>(p[i] == '\n');
    }
    for (std::size_t i = 1; i < size; ++i)
        counts.pairs += static_cast<std::size_t>((p[i] == '\n') & (p[i - 1] == '\r'));
    return counts;
}

// Copies `bytes` to `out` with every line break a CR LF; `out` has room for
// exactly that. Blocks without a CR or LF, most of any prose, go whole.
void copyWithCrLfBreaks(std::string_view bytes, char* out)
{
    constexpr std::size_t kBlock = 32;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    const auto step = [&](std::size_t end) {
        while (i < end) {
            const unsigned char byte = p[i];
            if (byte == '\r' || byte == '\n') {
                *out++ = '\r';
                *out++ = '\n';
                i += byte == '\r' && i + 1 < size && p[i + 1] == '\n' ? 2 : 1;
            } else {
                *out++ = static_cast<char>(byte);
                ++i;
            }
        }
    };
    while (i + kBlock <= size) {
        unsigned breaks = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            breaks |= static_cast<unsigned>(p[i + k] == '\r') | static_cast<unsigned>(p[i + k] == '\n');
        if (breaks == 0) {
            std::memcpy(out, p + i, kBlock);
            out += kBlock;
            i += kBlock;
        } else {
            step(i + kBlock);
        }
    }
    step(size);
}

}  // namespace

std::string withCrLfBreaks(std::string&& input)
{
    const BreakBytes counts = breakBytesOf(input);
    if (counts.crs == counts.pairs && counts.lfs == counts.pairs)
        return std::move(input);
    // Each lone CR or LF gains a byte.
    const std::size_t size = input.size() + counts.crs + counts.lfs - 2 * counts.pairs;
    std::string text;
    text.resize(size);
    copyWithCrLfBreaks(input, text.data());
    return text;
}

}  // namespace orvelin::editor
