#pragma once
// Text entering the editor, from a file or another program, gets CR LF for
// every kind of line break: the editor holds its line breaks that way.

#include <cstddef>
#include <string>

namespace orvelin::editor {

// The text with every CR LF, lone CR and lone LF made CR LF, and how many
// CR LF pairs it then holds.
struct CrLfText {
    std::string bytes;
    std::size_t breaks = 0;
};

// Bytes whose every CR and LF is already in a pair come back as they are,
// uncopied. Otherwise, when `bytes` has the capacity for what the lone line
// ends add (at most its size again: a reader can ask for that room, which
// costs nothing until used), the text grows inside it; else it is copied out
// a piece at a time, the input given back as it goes.
CrLfText withCrLfBreaksCounted(std::string&& bytes);

// The same, for callers that need not know the count.
inline std::string withCrLfBreaks(std::string&& bytes)
{
    return withCrLfBreaksCounted(std::move(bytes)).bytes;
}

}  // namespace orvelin::editor
