#include "instance_guard.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/files/retry_on_eintr.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvelin::platform {

#ifdef _WIN32

GuardPlace sessionGuardPlace() { return {}; }

// A named mutex created owned: no global prefix, so one copy per logon session.
InstanceGuard::InstanceGuard(const GuardPlace&, const std::string& name) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    if (!mutex) return;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);  // not ours to own: only the marker's existence mattered
        state_ = State::AlreadyRunning;
        return;
    }
    handle_ = mutex;
    state_ = State::Acquired;
}

// Released, not closed: the handle lives until the process ends.
void InstanceGuard::release() {
    if (!handle_) return;
    ReleaseMutex(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

#else

namespace {

std::string userName() {
    const uid_t uid = ::geteuid();
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name[0] != '\0')
        return found->pw_name;
    return std::to_string(uid);
}

int openFolder(const std::string& path, int extraFlags = 0) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
}

// The fallback folder in `parent`, made when missing. Anyone may make a
// folder of that name in a shared /tmp first: it is used only when it is a
// real folder (not a link) of ours that no one else may enter.
int openPrivateFolder(const std::string& parent) {
    if (parent.empty()) return -1;
    const std::string path = parent + "/runtime-" + userName();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = openFolder(path, O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    if (!ours || ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

GuardPlace sessionGuardPlace() {
    GuardPlace place;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) place.runtimeDir = runtime;
    const char* temporary = std::getenv("TMPDIR");
    place.fallbackParent = temporary && temporary[0] == '/' ? temporary : "/tmp";
    return place;
}

// An exclusive flock on a file in the user's runtime folder. The kernel drops
// it when the process ends, however it ends, so a crash leaves no stale lock.
// A runtime folder that cannot hold the lock would otherwise leave every copy
// unguarded: the private fallback folder holds it then.
InstanceGuard::InstanceGuard(const GuardPlace& place, const std::string& name) {
    if (name.empty()) return;
    if (!place.runtimeDir.empty()) {
        const int folder = openFolder(place.runtimeDir);
        if (folder >= 0) {
            const bool settled = lockIn(folder, name);
            ::close(folder);
            if (settled) return;
        }
    }
    const int fallback = openPrivateFolder(place.fallbackParent);
    if (fallback < 0) return;
    lockIn(fallback, name);
    ::close(fallback);
}

// True once the state is settled: the lock is ours, or another copy holds it.
bool InstanceGuard::lockIn(int folder, const std::string& name) {
    int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A folder we may not write to may still hold the file another copy made,
    // and a lock needs no write access.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const int locked = files::retryOnEintr([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); });
    const bool heldElsewhere = locked != 0 && errno == EWOULDBLOCK;
    if (locked != 0) {
        ::close(fd);
        if (heldElsewhere) state_ = State::AlreadyRunning;
        return heldElsewhere;
    }
    fd_ = fd;
    state_ = State::Acquired;
    return true;
}

// The file stays: removing it would let a starting copy lock a fresh file
// while another still holds the old one.
void InstanceGuard::release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

#endif

InstanceGuard::~InstanceGuard() { release(); }

}  // namespace orvelin::platform
