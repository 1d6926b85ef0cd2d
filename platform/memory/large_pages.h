#pragma once
// Big buffers that are about to be written whole: the file just read, a
// coded text, a converted one. Each fresh page costs a fault on first touch,
// and on some machines (virtual ones above all) a fault costs far more than
// the write; backed by large pages, a 64 MiB buffer takes 32 faults instead
// of 16384.

#include <cstddef>

namespace orvelin::platform {

// Below this a buffer is left alone: it would hold at most one large page.
constexpr std::size_t kLargePagesFrom = std::size_t(4) << 20;

// Asks the system to back the whole pages inside [data, data + size) with
// large pages when they are first touched. Only advice: the bytes, the
// buffer's owner and its lifetime are unchanged, a refusal is ignored, and
// where the system has no such advice nothing happens. Call it before the
// buffer's pages are first written.
void adviseLargePages(void* data, std::size_t size);

// Gives the whole pages inside [data, data + size) back to the system at
// once, before the buffer itself goes: for a big buffer being copied
// elsewhere, whose front is no longer needed. What those pages held is lost:
// the owner must not read it again (here it reads as zeros; where the
// system has no such call the pages simply stay until the buffer goes).
void releasePages(void* data, std::size_t size);

}  // namespace orvelin::platform
