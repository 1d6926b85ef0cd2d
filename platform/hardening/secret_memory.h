#pragma once
// Memory for secrets (the session code and what is made from it): kept out
// of swap where the system allows it, left out of core dumps, and wiped
// before it is given back.

#include <cstddef>
#include <string_view>

namespace orvelin::platform {

// Overwrites `size` bytes with zeros; never left out as a dead store.
void wipeMemory(void* data, std::size_t size);

// Wipes a standard string's whole buffer (what it held before it shrank
// too) and leaves it empty. For copies that pass through ordinary strings.
template <class String>
void wipeString(String& text) {
    wipeMemory(text.data(), text.capacity() * sizeof(text[0]));
    text.clear();
}

// Wipes the string it is given when the scope ends, however it ends.
template <class String>
class WipedOnExit {
public:
    explicit WipedOnExit(String& text) : text_(text) {}
    ~WipedOnExit() { wipeString(text_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    String& text_;
};

// Bytes in pages of their own, locked in memory (mlock, VirtualLock) unless
// the locked-memory limit refuses, which is then quietly accepted, and wiped
// when replaced or dropped. Moves, never copies.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::string_view bytes) { assign(bytes); }
    ~SecretBytes() { release(); }
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    void assign(std::string_view bytes);
    void clear() { release(); }

    std::string_view view() const { return {data_ ? data_ : "", size_}; }
    operator std::string_view() const { return view(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether the pages are locked in memory.
    bool locked() const { return locked_; }

private:
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    bool locked_ = false;
};

// Locks the pages that hold [data, data + size) in memory where the limit
// allows, for a secret that lives in a buffer we do not own (a text field's
// string). Returns whether they are locked.
bool lockInMemory(const void* data, std::size_t size);

}  // namespace orvelin::platform
