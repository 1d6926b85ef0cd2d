/*
 * Runs processes as the user nobody: a target program started through setpriv, and a prober forked
 * from this process that drops to the same ids and reads the target's /proc files and tries
 * ptrace. nobody() yields the ids only for root, mayRun and NobodysFolder prepare the run, and
 * Target owns the child and its input pipe. attackAs sends six length-prefixed fields back over a
 * pipe with put, and the parent reads them with take in the same order. statusField, procLink and
 * procFile read /proc as the calling process.
 */
#include "attack.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvelin::hardening_test {

std::optional<User> nobody() {
    // Only root can switch a child to another user's ids, so anyone else gets nullopt.
    if (::geteuid() != 0) return std::nullopt;
    const passwd* entry = ::getpwnam("nobody");
    if (!entry) return std::nullopt;
    return User{entry->pw_uid, entry->pw_gid};
}

bool mayRun(const User& user, const std::string& program) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups, then gid, then uid: once the uid is dropped, setgroups and setresgid would no
        // longer be permitted.
        const bool became = ::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
                            ::setresuid(user.uid, user.uid, user.uid) == 0;
        ::_exit(became && ::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a signal or any nonzero exit all count as not runnable.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

NobodysFolder::NobodysFolder(const User& user) {
    std::string pattern = "/tmp/orvelin-hardening-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer, so pattern then holds
    // the created name.
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        // An empty path_ tells callers the folder could not be given to the user.
        if (::chown(path_.c_str(), user.uid, user.gid) != 0) path_.clear();
    }
}

NobodysFolder::~NobodysFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> NobodysFolder::names() const {
    std::vector<std::string> found;
    std::error_code ignored;
    // On error, for example an empty path_, the iterator is empty and so is the list.
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
        found.push_back(entry.path().filename().string());
    return found;
}

Target::Target(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& folder, bool closeStandardDescriptors) {
    std::vector<std::string> words{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    // The pointers point into words and variables, which must stay alive until execve.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    // O_CLOEXEC keeps the write end out of the exec'd program; dup2 into descriptor 0 gives a copy
    // without the flag. If pipe fails, pid_ stays -1.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        // Raised in the child before exec, so a limit of 0 seen later can only come from the
        // program itself.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        // Exit 126 means the folder was unusable; 127 below means execve failed.
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(pipeEnds[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Closing after the dup2 calls makes the program start with descriptors 0 to 2 closed.
        if (closeStandardDescriptors) {
            // setpriv itself needs none of them.
            ::close(0);
            ::close(1);
            ::close(2);
        }
        ::execve("/usr/bin/setpriv", argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    // As long as this end stays open, the target's reads from standard input block instead of
    // seeing end of file.
    input_ = pipeEnds[1];
}

Target::~Target() {
    // Closing the input first gives the target end of file before it is killed and reaped.
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) killWith(SIGKILL);
}

bool Target::running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves the exit status for killWith to collect. si_pid stays 0 while the child has
    // not exited; once it has, si_pid equals pid_ and the result is false.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

int Target::killWith(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Reset so that a later call or the destructor does not signal a reaped pid.
    pid_ = -1;
    return status;
}

namespace {

std::string procPath(pid_t pid, const std::string& name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// The start of the first mapping, where a read of /proc/PID/mem finds bytes.
unsigned long firstMapping(pid_t pid) {
    std::ifstream maps(procPath(pid, "maps"));
    unsigned long start = 0;
    // A maps line starts like "5581a2c00000-...": reading hex stops at the dash.
    maps >> std::hex >> start;
    return start;
}

int readMemory(pid_t pid) {
    const int fd = ::open(procPath(pid, "mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char bytes[64];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, static_cast<off_t>(firstMapping(pid)));
    // A zero-byte read is reported as EIO, so 0 means bytes were actually read.
    const int failure = got < 0 ? errno : (got == 0 ? EIO : 0);
    ::close(fd);
    return failure;
}

int readEnvironment(pid_t pid, std::string& contents) {
    const int fd = ::open(procPath(pid, "environ").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char bytes[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, bytes, sizeof bytes)) > 0) contents.append(bytes, static_cast<std::size_t>(got));
    const int failure = got < 0 ? errno : 0;
    ::close(fd);
    return failure;
}

int attachTo(pid_t pid) {
    // Waits for the attach stop (__WALL also covers clone children) and then detaches, so the
    // target keeps running.
    if (::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0) return errno;
    ::waitpid(pid, nullptr, __WALL);
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return 0;
}

std::string coreLimit(pid_t pid) {
    std::ifstream limits(procPath(pid, "limits"));
    std::string line;
    while (std::getline(limits, line)) {
        // rfind at 0 is a prefix test; the first token after the label is the soft limit, such as
        // "unlimited" or "0".
        if (line.rfind("Max core file size", 0) != 0) continue;
        std::istringstream fields(line.substr(std::strlen("Max core file size")));
        std::string soft;
        fields >> soft;
        return soft;
    }
    return "?";
}

// Sends one field through the pipe: its length, then its bytes.
void put(int fd, const std::string& field) {
    // The length goes as a raw size_t, which works because both ends are the same process image on
    // the same machine.
    const std::size_t size = field.size();
    (void)!::write(fd, &size, sizeof size);
    (void)!::write(fd, field.data(), size);
}

std::string take(int fd) {
    std::size_t size = 0;
    // A short read of the length yields an empty field, as for every field when the prober exited
    // before writing.
    if (::read(fd, &size, sizeof size) != sizeof size) return {};
    std::string field(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, field.data() + got, size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return field;
}

}  // namespace

Attack attackAs(const User& user, pid_t target) {
    int channel[2];
    Attack attack;
    if (::pipe(channel) != 0) return attack;
    const pid_t attacker = ::fork();
    if (attacker == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
            ::setresuid(user.uid, user.uid, user.uid) != 0)
            ::_exit(1);
        std::string environment;
        const int environErrno = readEnvironment(target, environment);
        struct stat mem {};
        // uid_t(-1) stands for a failed stat and comes back as 4294967295 where uid_t is 32 bits.
        const uid_t owner = ::stat(procPath(target, "mem").c_str(), &mem) == 0 ? mem.st_uid : uid_t(-1);
        // This order of puts must match the order of takes below.
        put(channel[1], std::to_string(readMemory(target)));
        put(channel[1], std::to_string(environErrno));
        put(channel[1], environment);
        put(channel[1], std::to_string(attachTo(target)));
        put(channel[1], coreLimit(target));
        put(channel[1], std::to_string(owner));
        ::_exit(0);
    }
    ::close(channel[1]);
    attack.memErrno = std::atoi(take(channel[0]).c_str());
    attack.environErrno = std::atoi(take(channel[0]).c_str());
    attack.environ = take(channel[0]);
    attack.ptraceErrno = std::atoi(take(channel[0]).c_str());
    attack.coreLimit = take(channel[0]);
    // strtoul rather than atoi, since the owner is unsigned and may be uid_t(-1).
    attack.procOwner = static_cast<uid_t>(std::strtoul(take(channel[0]).c_str(), nullptr, 10));
    ::close(channel[0]);
    ::waitpid(attacker, nullptr, 0);
    return attack;
}

std::string statusField(pid_t pid, const std::string& name) {
    std::ifstream status(procPath(pid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        // Matching name plus ":" keeps "VmLck" from matching longer names; "VmLck:   8 kB" yields
        // "8".
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        std::string value;
        fields >> value;
        return value;
    }
    return {};
}

std::string procLink(pid_t pid, const std::string& link) {
    std::error_code ignored;
    // A missing process or link gives an empty string.
    return std::filesystem::read_symlink(procPath(pid, link), ignored).string();
}

std::string procFile(pid_t pid, const std::string& name) {
    // Binary mode keeps the NUL separators of environ intact.
    std::ifstream file(procPath(pid, name), std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

}  // namespace orvelin::hardening_test
