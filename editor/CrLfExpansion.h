#pragma once
// Line ends made CR LF inside the buffer that holds them: the text only
// grows, so it is rewritten from its end back, each byte moved up by the
// number of lone line ends before it.

#include <cstddef>

namespace orvelin::editor {

// Bytes [0, size) of `bytes` become [0, size + added), every lone CR and
// lone LF a CR LF; `added` must be the number of lone line ends, and the
// buffer must hold size + added bytes. Bytes before the first lone line end
// are not touched.
void expandCrLfInPlace(unsigned char* bytes, std::size_t size, std::size_t added);

}  // namespace orvelin::editor
