#include "TextRules.h"

#include <algorithm>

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

// A plain loop, which the compiler makes vector code of.
bool hasOnlyCrLfBreaks(std::string_view bytes)
{
    std::size_t crs = 0, lfs = 0, pairs = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        crs += p[i] == '\r';
        lfs += p[i] == '\n';
        pairs += i > 0 && p[i] == '\n' && p[i - 1] == '\r';
    }
    return crs == pairs && lfs == pairs;
}

}  // namespace

std::string withCrLfBreaks(std::string&& input)
{
    if (hasOnlyCrLfBreaks(input))
        return std::move(input);
    const std::string_view bytes = input;
    std::string text;
    text.reserve(bytes.size());
    std::size_t from = 0;
    while (from < bytes.size()) {
        const std::size_t brk = bytes.find_first_of("\r\n", from);
        if (brk == std::string_view::npos)
            break;
        text.append(bytes.substr(from, brk - from)).append("\r\n");
        const bool pair = bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n';
        from = brk + (pair ? 2 : 1);
    }
    return text.append(bytes.substr(from));
}

}  // namespace orvelin::editor
