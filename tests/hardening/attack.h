#pragma once
// A target process started as the unprivileged user nobody (through
// setpriv, as a person's program would run), and an attacker: another
// process of the same user that tries what reads a process's secrets.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace orvelin::hardening_test {

// AddressSanitizer's mlock does nothing and reports success: what is locked
// cannot be seen in its builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLockingIsIgnored = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLockingIsIgnored = true;
#else
constexpr bool kLockingIsIgnored = false;
#endif
#else
constexpr bool kLockingIsIgnored = false;
#endif

// nobody's ids, when the test runs as root and the user exists.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};
std::optional<User> nobody();

// Whether `user` may run `program` (a build folder under a private home may
// keep it out).
bool mayRun(const User& user, const std::string& program);

// A folder of nobody's, removed with what it holds.
class NobodysFolder {
public:
    explicit NobodysFolder(const User& user);
    ~NobodysFolder();
    NobodysFolder(const NobodysFolder&) = delete;
    NobodysFolder& operator=(const NobodysFolder&) = delete;
    const std::string& path() const { return path_; }
    std::vector<std::string> names() const;

private:
    std::string path_;
};

// A program started as nobody in `folder` with `environment`, the core size
// limit raised to unlimited first (so that the program has to lower it
// itself), its standard input a pipe the test keeps open, its standard output
// and error /dev/null. Killed when dropped.
class Target {
public:
    Target(const std::vector<std::string>& command, const std::vector<std::string>& environment,
           const std::string& folder, bool closeStandardDescriptors = false);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const;
    // Sends `signal` and waits: the wait status.
    int killWith(int signal);

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// What the attacker got.
struct Attack {
    int memErrno = 0;        // 0: /proc/PID/mem was opened and read
    int environErrno = 0;    // 0: /proc/PID/environ was read
    std::string environ;     // what it read
    int ptraceErrno = 0;     // 0: PTRACE_ATTACH worked
    std::string coreLimit;   // /proc/PID/limits: "Max core file size" soft limit
    uid_t procOwner = 0;     // owner of /proc/PID/mem: root for a non-dumpable process
};

// Runs the attack from a process of `user` (forked, then setresuid).
Attack attackAs(const User& user, pid_t target);

// Polls until `condition` holds, up to `seconds`.
template <typename Condition>
bool waitUntil(Condition condition, double seconds);

// A line of /proc/PID/status ("VmLck"), its value; empty when missing.
std::string statusField(pid_t pid, const std::string& name);
// The target of /proc/PID/<link> ("exe", "fd/2").
std::string procLink(pid_t pid, const std::string& link);
// Read as root.
std::string procFile(pid_t pid, const std::string& name);

}  // namespace orvelin::hardening_test

#include <chrono>
#include <thread>

template <typename Condition>
bool orvelin::hardening_test::waitUntil(Condition condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
