#include "platform/files/temporary_sibling.h"

#include "platform/files/retry_on_eintr.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace orvelin::platform::files {

namespace {

// The names a signal handler may have to remove. Fixed storage, written only
// while the slot is marked free, so the handler reads either a whole name or
// none.
struct Slot {
    volatile std::sig_atomic_t inUse = 0;
    char path[PATH_MAX] = {};
};
constexpr int kSlots = 8;
Slot slots[kSlots];

int listForSignals(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].inUse) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_release);
        slots[i].inUse = 1;
        return i;
    }
    return -1;  // more writers at once than a program of ours has: only these go unlisted
}

void unlist(int slot) {
    if (slot >= 0) slots[slot].inUse = 0;
}

std::string randomSuffix() {
    static std::mt19937_64 generator(std::random_device{}() ^
                                     static_cast<std::uint64_t>(
                                         std::chrono::steady_clock::now().time_since_epoch().count()));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

}  // namespace

TemporarySibling::TemporarySibling(const std::string& directory, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = directory + "/.orvelin-save-" + randomSuffix();
        fd_ = UniqueFd(retryOnEintr(
            [&] { return ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); }));
        if (fd_.valid() || errno != EEXIST) break;
    }
    if (!fd_.valid()) {
        error_ = errno;
        path_.clear();
        return;
    }
    slot_ = listForSignals(path_);
}

TemporarySibling::~TemporarySibling() { remove(); }

int TemporarySibling::moveOnto(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
    // Unlisted only now: a signal in between unlinks a name that is gone.
    unlist(slot_);
    slot_ = -1;
    path_.clear();
    return 0;
}

void TemporarySibling::remove() {
    fd_.reset();
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    unlist(slot_);
    slot_ = -1;
    path_.clear();
}

void removeAllTemporarySiblingsNow() noexcept {
    for (Slot& slot : slots) {
        if (!slot.inUse) continue;
        std::atomic_signal_fence(std::memory_order_acquire);
        ::unlink(slot.path);
    }
}

}  // namespace orvelin::platform::files
