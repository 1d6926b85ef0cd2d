/*
 * Runs the companion program as a child process for the command-line tests and collects its exit
 * status and output. RunningCompanion fills a ChildPlan before fork(); becomeCompanion then
 * applies it in the child and execs the binary. The child's stdin comes from a file or a pipe, and
 * its stdout and stderr go to files in the object's own ScratchDir. finish() closes the pipe,
 * reaps the child and reads both files back; runCompanion does all this in one call. runInShell
 * instead passes a script to sh with the companion's path as $0. Both paths report status through
 * shellStatus, and setCompanionPath must have been called before either runs.
 */
#include "companion_process.h"

#include "wait_until.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace orvelin::testing {
namespace {

// Set by setCompanionPath and used as argv[0], and as $0, in every run.
std::string gCompanionPath;

// Reads errno, so it must be called straight after the call that failed.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// The test's own environment less any ORVELIN_CODE, plus the one asked for.
std::vector<std::string> childEnvironment(const std::optional<std::string>& code) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // 13 is the length of "ORVELIN_CODE=", so only that exact variable is dropped; a longer
        // name sharing the prefix is kept.
        if (std::strncmp(*entry, "ORVELIN_CODE=", 13) != 0) entries.emplace_back(*entry);
    }
    if (code) entries.push_back("ORVELIN_CODE=" + *code);
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    // The pointers point into the strings' own buffers, so they stay valid only while `strings` is
    // left unchanged. The trailing null is what execve expects.
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

void writeAllTo(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno == EPIPE) return;  // the child stopped reading; its status tells why
        if (put < 0) fail("write to the child");
        done += static_cast<std::size_t>(put);
    }
}

int waitFor(pid_t child) {
    int status = 0;
    // Retried on EINTR so that a signal reaching the test does not lose the child's status.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) fail("waitpid");
    }
    return shellStatus(status);
}

// Everything the child needs, made before fork(): after it, the child may
// only make async-signal-safe calls.
struct ChildPlan {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::vector<char*> argvPointers;
    std::vector<char*> envPointers;
    std::string inPath;
    std::string outPath;
    std::string errPath;
    // -1 means stdin comes from the file at inPath instead of the pipe.
    int pipeIn = -1;
    std::optional<rlimit> fileSizeLimit;
    std::vector<int> ignoredSignals;
    bool traced = false;
};

void redirect(int fd, const char* path, int flags) {
    // Files the child creates are readable only by the user. Any failure ends the child with 126,
    // the shell's "could not run" status.
    const int opened = open(path, flags, 0600);
    if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
    close(opened);
}

[[noreturn]] void becomeCompanion(const ChildPlan& plan) {
    // Puts the child in a new session, away from the test's process group and terminal.
    setsid();
    // The tests ignore SIGPIPE for their own writes; the child gets it back,
    // and SIGXFSZ too, whatever the test's caller left it at.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // Applied after the defaults are restored, so a test can still ask for SIGPIPE to be ignored.
    for (const int ignored : plan.ignoredSignals) signal(ignored, SIG_IGN);
    if (plan.fileSizeLimit && setrlimit(RLIMIT_FSIZE, &*plan.fileSizeLimit) != 0) _exit(126);
    if (plan.pipeIn >= 0) {
        // Both pipe ends carry close-on-exec, but the dup2 copy on stdin does not, so only stdin
        // survives the exec. The write end closes in the child, so EOF arrives once the parent
        // closes its own end.
        if (dup2(plan.pipeIn, STDIN_FILENO) < 0) _exit(126);
    } else {
        redirect(STDIN_FILENO, plan.inPath.c_str(), O_RDONLY);
    }
    redirect(STDOUT_FILENO, plan.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    redirect(STDERR_FILENO, plan.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    // With PTRACE_TRACEME the child stops at execve with SIGTRAP until a tracer lets it go.
    if (plan.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    execve(plan.argv[0].c_str(), plan.argvPointers.data(), plan.envPointers.data());
    // Reached only if execve fails; 127 matches the shell's status for a command it could not
    // find.
    _exit(127);
}

// A word the shell takes as it is.
std::string quoted(const std::string& word) {
    std::string result = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (const char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

}  // namespace

int shellStatus(int waitStatus) {
    // Follows the shell's convention: exit 3 gives 3, while death by SIGKILL (9) gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

int runInShell(const std::string& script, const std::vector<std::string>& arguments) {
    // The word after sh -c's script becomes $0, so the script reaches the companion as "$0" and
    // its arguments as "$1" onwards.
    std::string command = "sh -c " + quoted(script) + " " + quoted(companionPath());
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    // On POSIX, std::system returns a wait status, which shellStatus decodes like waitpid's.
    const int status = std::system(command.c_str());
    if (status == -1) fail("system");
    return shellStatus(status);
}

const char* describe(InputWay way) {
    switch (way) {
    case InputWay::NamedFile: return "named file";
    case InputWay::StandardInputFile: return "file as standard input";
    // Covers StandardInputPipe.
    default: return "pipe";
    }
}

Invocation readingText(Invocation run, InputWay way, const std::string& text, const ScratchDir& dir) {
    if (way == InputWay::NamedFile) {
        // The text goes into the file "input" in `dir`, and that file's path is added as an
        // argument. The other two ways carry the text in run.input.
        run.args.push_back(dir.write("input", text));
    } else {
        run.input = text;
    }
    run.inputThroughPipe = way == InputWay::StandardInputPipe;
    return run;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvelin-cli-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` ends up holding the created directory's
    // path.
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
    const std::string file = path(name);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete by the time the path is returned.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
}

std::vector<std::string> ScratchDir::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        found.push_back(entry.path().filename().string());
    }
    // Sorted because directory iteration order is unspecified.
    std::sort(found.begin(), found.end());
    return found;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void setCompanionPath(std::string path) { gCompanionPath = std::move(path); }
const std::string& companionPath() { return gCompanionPath; }

RunningCompanion::RunningCompanion(const Invocation& invocation) {
    ChildPlan plan;
    plan.argv.push_back(companionPath());
    plan.argv.insert(plan.argv.end(), invocation.args.begin(), invocation.args.end());
    plan.env = childEnvironment(invocation.codeInEnv);
    plan.argvPointers = pointersTo(plan.argv);
    plan.envPointers = pointersTo(plan.env);
    // A piped input is fed to the pipe; only a file as standard input is written out.
    if (!invocation.inputThroughPipe) plan.inPath = streams_.write("stdin", invocation.input);
    // Only paths here: the child creates and truncates these files itself.
    plan.outPath = streams_.path("stdout");
    plan.errPath = streams_.path("stderr");
    plan.traced = invocation.traced;
    plan.ignoredSignals = invocation.ignoredSignals;
    if (invocation.fileSizeLimit) {
        rlimit limit{};
        // Only the soft limit is changed; the hard limit stays as getrlimit reported it.
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) fail("getrlimit");
        limit.rlim_cur = static_cast<rlim_t>(*invocation.fileSizeLimit);
        plan.fileSizeLimit = limit;
    }
    int pipeEnds[2] = {-1, -1};
    if (invocation.inputThroughPipe) {
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) fail("pipe");
        plan.pipeIn = pipeEnds[0];
    }
    child_ = fork();
    if (child_ < 0) fail("fork");
    if (child_ == 0) becomeCompanion(plan);
    if (invocation.inputThroughPipe) {
        // The parent keeps only the write end, so the child is the pipe's sole reader.
        close(pipeEnds[0]);
        inputPipe_ = pipeEnds[1];
    }
}

RunningCompanion::~RunningCompanion() {
    if (inputPipe_ >= 0) close(inputPipe_);
    // Kills and reaps a child that finish() never collected; finish() sets child_ to -1, which
    // skips this.
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
}

bool RunningCompanion::exitsWithin(std::chrono::milliseconds limit) const {
    return waitUntil(
        [this] {
            siginfo_t info{};
            // WNOWAIT leaves the child unreaped so finish() can still collect its status. The
            // si_pid check is needed because WNOHANG returns 0 with si_pid still 0 while the child
            // runs.
            return waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == child_;
        },
        limit);
}

// Only for runs that read through the pipe.
void RunningCompanion::feed(const std::string& bytes) { writeAllTo(inputPipe_, bytes); }

Outcome RunningCompanion::finish() {
    if (inputPipe_ >= 0) {
        // Closing the write end gives the child end-of-file on stdin, so a child reading to the
        // end can finish.
        close(inputPipe_);
        inputPipe_ = -1;
    }
    Outcome outcome;
    // The status must be collected before the output is read, so the files hold everything the
    // child wrote.
    outcome.status = waitFor(child_);
    child_ = -1;
    outcome.out = readFile(streams_.path("stdout"));
    outcome.err = readFile(streams_.path("stderr"));
    return outcome;
}

Outcome runCompanion(const Invocation& invocation) {
    RunningCompanion companion(invocation);
    if (invocation.inputThroughPipe) companion.feed(invocation.input);
    return companion.finish();
}

}  // namespace orvelin::testing
