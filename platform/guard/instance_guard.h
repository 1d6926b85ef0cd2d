#pragma once
// One running copy per user logon session, marked by a name every copy knows.
// No Qt here: the companion's Windows build uses it too.

#include <string>

namespace orvelin::platform {

constexpr const char* kInstanceName = "some_bigest_umn";

// Where the lock file may go on POSIX: the user's runtime folder, and when
// that is unset or unusable (missing, read-only, not writable), a private
// folder "runtime-<user>" made in `fallbackParent`, as the toolkit makes one
// when there is no runtime folder.
struct GuardPlace {
    std::string runtimeDir;
    std::string fallbackParent;
};

// The place for this session: $XDG_RUNTIME_DIR, and $TMPDIR (or /tmp).
GuardPlace sessionGuardPlace();

class InstanceGuard {
public:
    enum class State {
        Acquired,        // we are the only copy; held until release()
        AlreadyRunning,  // another copy holds it: end at once, silently
        Unavailable,     // the guard could not be set up; run without it
    };

    // On POSIX the lock file goes to the place's runtime folder, else to the
    // private fallback folder (unused on Windows, where a named mutex does the
    // job).
    explicit InstanceGuard(const GuardPlace& place, const std::string& name = kInstanceName);
    // Only `runtimeDir`, with no fallback.
    explicit InstanceGuard(const std::string& runtimeDir, const std::string& name = kInstanceName)
        : InstanceGuard(GuardPlace{runtimeDir, {}}, name) {}
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // How setting the guard up went; release() does not change it.
    State state() const { return state_; }
    void release();

private:
#ifndef _WIN32
    bool lockIn(int folder, const std::string& name);
#endif

    State state_ = State::Unavailable;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace orvelin::platform
