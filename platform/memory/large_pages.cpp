#include "platform/memory/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvelin::platform {

#if defined(__linux__)

namespace {

// madvise takes whole pages: only those wholly inside the buffer, so that
// nothing around it (the allocator's own bookkeeping) is touched.
void adviseWholePages(void* data, std::size_t size, int advice) {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + size) & ~(page - 1);
    if (last <= first) return;
    // Only advice: a refusal leaves the buffer as it was.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void adviseLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // Transparent large pages may be off, or not offered for this memory: the
    // buffer then simply keeps ordinary pages.
    if (data != nullptr && size >= kLargePagesFrom) adviseWholePages(data, size, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void releasePages(void* data, std::size_t size) {
    if (data != nullptr) adviseWholePages(data, size, MADV_DONTNEED);
}

#else

void adviseLargePages(void*, std::size_t) {}
void releasePages(void*, std::size_t) {}

#endif

}  // namespace orvelin::platform
