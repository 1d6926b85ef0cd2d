/*
 * Owns one Windows handle and closes it when destroyed, when another is move-assigned over it, or
 * on close(); INVALID_HANDLE_VALUE marks the empty state, and a move leaves the source empty so
 * only one owner closes the handle.
 */
#pragma once
// A Windows file handle that closes itself, so no early return leaks one.
#ifdef _WIN32

#include <windows.h>

namespace orvelin::platform::files {

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~UniqueHandle() { close(); }
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    // Closes the handle held now before taking the other's; the self-check stops a self-move from
    // closing the handle it keeps.
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            close();
            h_ = other.h_;
            other.h_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    // Closes now.
    void close() {
        if (!valid()) return;
        CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

}  // namespace orvelin::platform::files

#endif
