/*
 * Applies the CR LF and word rules to a PieceText: every character, line and word move treats a CR
 * LF pair as one unit the caret never splits. Scans go through findForward and findBackward with a
 * predicate, so no text is copied. runEnd and runStart stop a run where the byte kind changes or a
 * line break begins, which keeps word moves within a line. breaksIn counts pairs span by span with
 * countLineEnds.
 */
#include "TextRules.h"

#include "LineEndCount.h"

#include <algorithm>

namespace orvelin::editor {

namespace {

// Whether `at` holds the LF of a CR LF pair; at 0 there is no byte before it to be the CR.
bool endsBreak(const PieceText& text, std::size_t at)
{
    return at > 0 && text.at(at) == '\n' && text.at(at - 1) == '\r';
}

// The end of the run of `kind` from `position`, within its line.
std::size_t runEnd(const PieceText& text, std::size_t position, CharKind kind, const CharKinds& kinds)
{
    return text.findForward(position, text.size(), [&](unsigned char byte, std::size_t at) {
        // A CR stops the run only when a LF follows it; a lone CR counts as a byte of its own
        // kind.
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

// Span by span, each counted as a text entering the editor is (vector code
// where the processor has it); a pair split between two spans is counted
// at the join, and a CR before `from` counts not.
std::size_t breaksIn(const PieceText& text, std::size_t from, std::size_t to)
{
    to = std::min(to, text.size());
    if (from >= to)
        return 0;
    std::size_t count = 0;
    unsigned char previous = 0;
    // The range runs one byte past `to`, so a pair whose CR is the last byte in range is still
    // counted; for example, in "a\r\n" from 0 to 2 the pair at 1 counts.
    text.forEachSpan(from, std::min(to + 1, text.size()), [&](const char* data, std::size_t size) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        // Counts a pair split between the previous span's last byte and this span's first, which
        // neither span holds whole; previous starts at 0, so a CR before `from` adds nothing.
        count += static_cast<std::size_t>((previous == '\r') & (p[0] == '\n'));
        count += countLineEnds(p, size).pairs;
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
    // A position between CR and LF moves back onto the CR: in "a\r\nb", position 2 becomes 1.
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
    // Just after a pair, the step back goes two bytes, onto its CR.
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
    // A break is a word step of its own.
    if (isBreakAt(text, position))
        return position + 2;
    const auto kind = kinds[text.at(position)];
    // From a non-space, the run of its kind is skipped, then the spaces after it; from a space,
    // only the spaces are skipped.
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
    // The move stops after the spaces at the text start or just past a break, so it never reaches
    // the previous line.
    if (position == 0 || (position >= 2 && isBreakAt(text, position - 2)))
        return position;
    return runStart(text, position, kinds[text.at(position - 1)], kinds);
}

std::pair<std::size_t, std::size_t> wordAround(const PieceText& text, std::size_t position, const CharKinds& kinds)
{
    const std::size_t size = text.size();
    position = outsideBreak(text, position);
    std::size_t at = position;
    // At the end of the text or on a break, the word taken is the one before, unless the position
    // starts a line, which gives an empty range.
    if (at >= size || isBreakAt(text, at)) {
        if (at == 0 || (at >= 2 && isBreakAt(text, at - 2)))
            return {position, position};
        --at;
    }
    const auto kind = kinds[text.at(at)];
    return {runStart(text, at, kind, kinds), runEnd(text, at + 1, kind, kinds)};
}

}  // namespace orvelin::editor
