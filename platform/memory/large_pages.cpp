#include "platform/memory/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvelin::platform {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

void adviseLargePages(void* data, std::size_t size) {
    if (data == nullptr || size < kLargePagesFrom) return;
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise takes whole pages: only those wholly inside the buffer, so
    // that nothing around it (the allocator's own bookkeeping) is advised.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + size) & ~(page - 1);
    if (last <= first) return;
    // Transparent large pages may be off, or not offered for this memory: the
    // buffer then simply keeps ordinary pages.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#else

void adviseLargePages(void*, std::size_t) {}

#endif

}  // namespace orvelin::platform
