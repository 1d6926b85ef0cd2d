#pragma once
// The line ends of a whole text, counted once as it enters the editor.

#include <cstddef>

namespace orvelin::editor {

// The CR and LF bytes, and the CR LF pairs among them.
struct LineEnds {
    std::size_t ends = 0;
    std::size_t pairs = 0;
    // What making every line end CR LF adds: a byte for each lone CR and LF.
    std::size_t lone() const { return ends - 2 * pairs; }
    // The CR LF pairs after that: one for each line end, a pair counted once.
    std::size_t breaksAfter() const { return ends - pairs; }
};

LineEnds countLineEnds(const unsigned char* bytes, std::size_t size);

}  // namespace orvelin::editor
