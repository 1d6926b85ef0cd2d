#include "platform/files/save_leftovers.h"

#include "platform/files/retry_on_eintr.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvelin::platform::files {

namespace {

constexpr std::string_view kTemporaryPrefix = ".orvelin-save-";
constexpr std::string_view kBackupPrefix = ".orvelin-backup-";

std::string randomSuffix() {
    static std::mt19937_64 generator(std::random_device{}() ^
                                     static_cast<std::uint64_t>(
                                         std::chrono::steady_clock::now().time_since_epoch().count()));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

std::string ownPart() { return std::to_string(::getpid()) + "-" + randomSuffix(); }

// A decimal number up to the next '-' (or the end when `last`), moved past.
template <class Number>
bool takeNumber(std::string_view& text, Number& value, bool last) {
    const std::size_t end = last ? text.size() : text.find('-');
    if (end == 0 || end == std::string_view::npos || end > 20) return false;
    unsigned long long result = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + static_cast<unsigned>(text[i] - '0');
    }
    value = static_cast<Number>(result);
    if (static_cast<unsigned long long>(value) != result) return false;
    text.remove_prefix(last ? end : end + 1);
    return true;
}

bool isRandomPart(std::string_view text) {
    if (text.size() != 16) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool processGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// ---- the names a signal handler removes ----------------------------------
// Fixed storage, written only while the slot is marked free, so the handler
// reads either a whole name or none.
struct Slot {
    volatile std::sig_atomic_t inUse = 0;
    char path[PATH_MAX] = {};
};
constexpr int kSlots = 8;
Slot slots[kSlots];

}  // namespace

std::string temporaryFileName() { return std::string(kTemporaryPrefix) + ownPart(); }

std::string backupFileName(ino_t target) {
    return std::string(kBackupPrefix) + std::to_string(static_cast<unsigned long long>(target)) + "-" + ownPart();
}

std::optional<LeftoverName> parseLeftoverName(std::string_view name) {
    LeftoverName parsed;
    if (name.substr(0, kBackupPrefix.size()) == kBackupPrefix) {
        name.remove_prefix(kBackupPrefix.size());
        parsed.backup = true;
        if (!takeNumber(name, parsed.target, false)) return std::nullopt;
    } else if (name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix) {
        name.remove_prefix(kTemporaryPrefix.size());
    } else {
        return std::nullopt;
    }
    if (!takeNumber(name, parsed.pid, false) || !isRandomPart(name)) return std::nullopt;
    return parsed;
}

UniqueFd createLockedFile(const std::string& directory, mode_t mode, std::string& path) {
    path.clear();
    UniqueFd fd;
#ifdef O_TMPFILE
    // An unnamed file is of use only if it can be named later: through
    // /proc, or by a process with the privilege to link a descriptor.
    static const bool canName = ::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0;
    if (canName) {
        fd = UniqueFd(retryOnEintr([&] { return ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode); }));
        const bool unsupported = !fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
        if (!fd.valid() && !unsupported) return fd;
    }
#endif
    for (int attempt = 0; !fd.valid() && attempt < 100; ++attempt) {
        path = directory + "/" + temporaryFileName();
        fd = UniqueFd(retryOnEintr(
            [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); }));
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid()) {
        path.clear();
        return fd;
    }
    // Nobody else has it yet, so the lock is ours at once.
    (void)retryOnEintr([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); });
    return fd;
}

int nameFile(int fd, std::string& named, const std::string& path) {
    if (!named.empty()) {
        if (::rename(named.c_str(), path.c_str()) != 0) return errno;
        named = path;
        return 0;
    }
    // Linking an unnamed file by its descriptor needs a privilege; through
    // /proc it needs none.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) != 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
    }
    named = path;
    return 0;
}

bool leftByDeadProcess(int directory, const std::string& name, const LeftoverName& parsed, UniqueFd& lock) {
    struct stat st {};
    if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || !processGone(parsed.pid))
        return false;
    UniqueFd fd(retryOnEintr(
        [&] { return ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    // A file we may not read (its mode carried over from a write-only
    // target) cannot be locked: the process in its name has to do.
    if (!fd.valid()) return errno == EACCES;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) return false;
    if (retryOnEintr([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) return false;
    lock = std::move(fd);
    return true;
}

UniqueFd openFolder(const std::string& directory) {
    return UniqueFd(retryOnEintr([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

std::vector<Leftover> listLeftovers(int directory) {
    std::vector<Leftover> found;
    UniqueFd copy(::dup(directory));
    DIR* listing = copy.valid() ? ::fdopendir(copy.get()) : nullptr;
    if (listing == nullptr) return found;
    copy.release();  // the listing owns it now
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (const std::optional<LeftoverName> parsed = parseLeftoverName(entry->d_name))
            found.push_back(Leftover{entry->d_name, *parsed});
    }
    ::closedir(listing);
    return found;
}

void removeDeadTemporaryFiles(const std::string& directory) {
    const UniqueFd folder = openFolder(directory);
    if (!folder.valid()) return;
    for (const Leftover& leftover : listLeftovers(folder.get())) {
        UniqueFd lock;
        if (!leftover.parsed.backup && leftByDeadProcess(folder.get(), leftover.name, leftover.parsed, lock))
            (void)::unlinkat(folder.get(), leftover.name.c_str(), 0);
    }
}

int listForSignals(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].inUse) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_release);
        slots[i].inUse = 1;
        return i;
    }
    return -1;  // more files at once than a program of ours has: only these go unlisted
}

void unlistForSignals(int slot) {
    if (slot >= 0) slots[slot].inUse = 0;
}

void removeListedNow() noexcept {
    for (Slot& slot : slots) {
        if (!slot.inUse) continue;
        std::atomic_signal_fence(std::memory_order_acquire);
        ::unlink(slot.path);
    }
}

}  // namespace orvelin::platform::files
