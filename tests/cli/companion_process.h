#pragma once
// Runs the built orvelin-codec as a separate process, the way a shell would,
// and captures what it leaves behind. The child gets a session of its own, so
// it has no controlling terminal and can never stop to ask for a code.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvelin::testing {

// The session codes the tests run with: a plain one, and one typed in UTF-8
// whose Windows-1251 bytes, as the window's field holds them, code the text.
inline const std::string kCode = "secret7";
inline const std::string kCyrillicCode = "пароль1";
inline const std::string kCyrillicCodeBytes = "\xEF\xE0\xF0\xEE\xEB\xFC" "1";

// A scratch folder removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;
    // The names of the entries in it, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);

struct Invocation {
    std::vector<std::string> args;          // after the program name
    std::optional<std::string> codeInEnv;   // ORVELIN_CODE; unset when empty
    std::string input;                      // standard input
    bool inputThroughPipe = false;          // else a regular file
    // RLIMIT_FSIZE set in the child, with SIGXFSZ at its default there.
    std::optional<unsigned long long> fileSizeLimit{};
    // Signals the child starts with ignored, as nohup leaves SIGHUP.
    std::vector<int> ignoredSignals{};
    // The child asks to be traced (PTRACE_TRACEME) and stops at its exec.
    bool traced = false;
};

// The ways a text reaches the companion.
enum class InputWay { NamedFile, StandardInputFile, StandardInputPipe };
inline constexpr InputWay kInputWays[] = {InputWay::NamedFile, InputWay::StandardInputFile,
                                          InputWay::StandardInputPipe};
const char* describe(InputWay way);

// `run` given `text` the given way: a named file is written into `dir` and
// named after the arguments already there.
Invocation readingText(Invocation run, InputWay way, const std::string& text, const ScratchDir& dir);

struct Outcome {
    int status = -1;  // the exit status, or 128 + signal
    std::string out;
    std::string err;
};

// The path of the program under test, from the test's command line.
void setCompanionPath(std::string path);
const std::string& companionPath();

// A companion started and not yet waited for. Its standard input, when a
// pipe, takes what feed() gives; its standard output and error go to files.
class RunningCompanion {
public:
    explicit RunningCompanion(const Invocation& invocation);
    ~RunningCompanion();  // a child still running is killed
    RunningCompanion(const RunningCompanion&) = delete;
    RunningCompanion& operator=(const RunningCompanion&) = delete;

    pid_t pid() const { return child_; }
    // Whether the child has ended by then (it is left to finish() to reap).
    bool exitsWithin(std::chrono::milliseconds limit) const;
    void feed(const std::string& bytes);
    // Ends the input, waits for the child and collects what it wrote.
    Outcome finish();

private:
    ScratchDir streams_;
    int inputPipe_ = -1;
    pid_t child_ = -1;
};

Outcome runCompanion(const Invocation& invocation);

// The exit status of a waitpid() status as a shell gives it.
int shellStatus(int waitStatus);

// Runs `script` with sh, the program under test as $0 and `arguments` as $1
// and on; its exit status as a shell gives it.
int runInShell(const std::string& script, const std::vector<std::string>& arguments);

}  // namespace orvelin::testing
