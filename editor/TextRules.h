#pragma once
// The document's rules over its bytes: a line break is CR LF and is one
// character to the caret, which never stands inside it; words are runs of
// one kind of byte within a line.

#include "PieceText.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace orvelin::editor {

enum class CharKind : unsigned char { Space, Word, Other };
using CharKinds = std::array<CharKind, 256>;

// Whether a CR LF starts at `position`.
bool isBreakAt(const PieceText& text, std::size_t position);
// The CR LF pairs that start in [from, to).
std::size_t breaksIn(const PieceText& text, std::size_t from, std::size_t to);
// `position` clamped to the text, moved off the middle of a CR LF.
std::size_t outsideBreak(const PieceText& text, std::size_t position);
// One character on or back; a CR LF is one character.
std::size_t nextCharacter(const PieceText& text, std::size_t position);
std::size_t previousCharacter(const PieceText& text, std::size_t position);
// The start and end (before its CR LF) of the line holding `position`.
std::size_t lineStart(const PieceText& text, std::size_t position);
std::size_t lineEnd(const PieceText& text, std::size_t position);
// Word moves as Ctrl+Right and Ctrl+Left make them, and the word a double
// click selects. Scans go piece by piece: a word may be megabytes long (an
// encoded text has no spaces).
std::size_t nextWord(const PieceText& text, std::size_t position, const CharKinds& kinds);
std::size_t previousWord(const PieceText& text, std::size_t position, const CharKinds& kinds);
std::pair<std::size_t, std::size_t> wordAround(const PieceText& text, std::size_t position, const CharKinds& kinds);

}  // namespace orvelin::editor
