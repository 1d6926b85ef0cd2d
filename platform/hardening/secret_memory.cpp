/*
 * Keeps secrets in anonymous pages mapped for them alone, locked against swap where the system
 * allows it, and wiped before they are unmapped. SecretBytes grows by mapping fresh pages and
 * releasing the old ones, and reuses its pages for a text that fits; wipeMemory and lockInMemory
 * also serve buffers owned elsewhere.
 */
#include "platform/hardening/secret_memory.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvelin::platform {
namespace {

std::size_t pageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
#endif
}

std::size_t wholePages(std::size_t size) {
    const std::size_t page = pageSize();
    return (size + page - 1) / page * page;
}

void* mapPages(std::size_t size) {
#ifdef _WIN32
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
#else
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
#if defined(MADV_DONTDUMP)
    // The advice is best effort: if the kernel refuses it, the mapping still works as plain
    // memory.
    madvise(pages, size, MADV_DONTDUMP);
#endif
#if defined(MADV_WIPEONFORK)
    madvise(pages, size, MADV_WIPEONFORK);  // a child process starts with zeros here
#endif
    return pages;
#endif
}

void unmapPages(void* pages, std::size_t size) {
#ifdef _WIN32
    (void)size;
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munmap(pages, size);
#endif
}

bool lockPages(const void* pages, std::size_t size) {
#ifdef _WIN32
    return VirtualLock(const_cast<void*>(pages), size) != 0;
#else
    return mlock(pages, size) == 0;
#endif
}

void unlockPages(const void* pages, std::size_t size) {
#ifdef _WIN32
    VirtualUnlock(const_cast<void*>(pages), size);
#else
    munlock(pages, size);
#endif
}

}  // namespace

void wipeMemory(void* data, std::size_t size) {
    if (!data || size == 0) return;
#ifdef _WIN32
    SecureZeroMemory(data, size);
#elif defined(__GLIBC__) || defined(__OpenBSD__) || defined(__FreeBSD__)
    explicit_bzero(data, size);
#else
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    while (size--) *bytes++ = 0;
#endif
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      locked_(std::exchange(other.locked_, false)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

void SecretBytes::assign(std::string_view bytes) {
    if (bytes.size() > mapped_) {
        // Leaves room for one byte past the text, rounded up to whole pages: with 4096-byte pages,
        // 10 bytes map 4096 and 4096 bytes map 8192.
        const std::size_t size = wholePages(bytes.size() + 1);
        void* pages = mapPages(size);
        if (!pages) throw std::bad_alloc();
        // A refused lock is only recorded. The old pages are released only after the new ones are
        // mapped, so a failed map throws with the old secret still in place.
        const bool locked = lockPages(pages, size);
        release();
        data_ = static_cast<char*>(pages);
        mapped_ = size;
        locked_ = locked;
    } else if (data_) {
        // Wipes the old text before a text of the same or shorter length overwrites its start, so
        // none of its tail stays behind.
        wipeMemory(data_, size_);
    }
    // An empty text never maps pages: with nothing mapped, 0 is not larger than mapped_, data_
    // stays null and the copy is skipped.
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
}

void SecretBytes::release() {
    if (!data_) return;
    wipeMemory(data_, mapped_);
    if (locked_) unlockPages(data_, mapped_);
    unmapPages(data_, mapped_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    locked_ = false;
}

bool lockInMemory(const void* data, std::size_t size) {
    if (!data || size == 0) return false;
    const std::size_t page = pageSize();
    // The locked range starts at the page that holds the first byte and is rounded up: with
    // 4096-byte pages, 100 bytes at address 4090 lock 8192 bytes from 0.
    const auto start = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
    return lockPages(reinterpret_cast<const void*>(start), wholePages(end - start));
}

}  // namespace orvelin::platform
