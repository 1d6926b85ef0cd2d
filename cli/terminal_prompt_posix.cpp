#include "cli/session_code.h"
#include "cli/streams.h"
#include "platform/hardening/secret_memory.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace orvelin::cli {
namespace {

// Longer than any code; stops a runaway line from growing without bound.
constexpr std::size_t kLongestLine = 4096;

// What the signal handlers need: the terminal, its settings as found and
// the same with echo off.
int gTerminal = -1;
termios gFound{};
termios gQuiet{};
volatile sig_atomic_t gCatchesStop = 0;  // false when the caller ignores Ctrl+Z

void setHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

extern "C" void restoreAndEnd(int signal) {
    tcsetattr(gTerminal, TCSAFLUSH, &gFound);
    // SA_RESETHAND put back the default action: raised again, the signal
    // ends the process once this returns.
    raise(signal);
}

// Ctrl+Z: the shell gets the terminal as it was, with echo, and we stop as
// usual once this returns.
extern "C" void restoreAndStop(int signal) {
    const int saved = errno;
    tcsetattr(gTerminal, TCSAFLUSH, &gFound);
    setHandler(signal, SIG_DFL, 0);
    raise(signal);
    errno = saved;
}

// fg (any continuation): echo off again, and Ctrl+Z handled again.
extern "C" void quietAgain(int) {
    const int saved = errno;
    tcsetattr(gTerminal, TCSAFLUSH, &gQuiet);
    if (gCatchesStop) setHandler(SIGTSTP, restoreAndStop, SA_RESTART);
    errno = saved;
}

// Echo stays off only for the read: it comes back when the read ends, when a
// signal ends the process, and while the process is stopped (Ctrl+Z), to be
// turned off again when it continues (fg). Signals the caller ignores stay
// ignored.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (tcgetattr(fd, &gFound) != 0) {
            error_ = errno;
            return;
        }
        gQuiet = gFound;
        gQuiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        gTerminal = fd;
        for (int i = 0; i < kHandled; ++i) take(i);
        if (retryOnEintr([&] { return tcsetattr(fd, TCSAFLUSH, &gQuiet); }) != 0) error_ = errno;
    }
    // With the signals held, so that none finds our handlers half taken back
    // (a SIGCONT then would turn echo off again for good).
    ~EchoOff() {
        if (gTerminal < 0) return;
        sigset_t handled;
        sigset_t previousMask;
        sigemptyset(&handled);
        for (const int signal : kSignals) sigaddset(&handled, signal);
        sigprocmask(SIG_BLOCK, &handled, &previousMask);
        for (int i = 0; i < kHandled; ++i) {
            if (taken_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
        }
        retryOnEintr([&] { return tcsetattr(gTerminal, TCSAFLUSH, &gFound); });
        gTerminal = -1;
        gCatchesStop = 0;
        sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    // 0 when echo is off, else the errno value of the failure.
    int error() const { return error_; }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
    static constexpr int kHandled = sizeof kSignals / sizeof kSignals[0];

    void take(int i) {
        const int signal = kSignals[i];
        if (sigaction(signal, nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN) return;
        switch (signal) {
        case SIGTSTP:
            gCatchesStop = 1;
            setHandler(signal, restoreAndStop, SA_RESTART);
            break;
        case SIGCONT: setHandler(signal, quietAgain, SA_RESTART); break;
        default: setHandler(signal, restoreAndEnd, SA_RESETHAND); break;  // the ones that end the process
        }
        taken_[i] = true;
    }

    int error_ = 0;
    struct sigaction previous_[kHandled] = {};
    bool taken_[kHandled] = {};
};

// Reads up to the line break (or end of input); returns 0 or errno.
int readLine(int fd, std::string& line) {
    line.clear();
    line.reserve(kLongestLine + 1);  // never grown: no copy of the code left behind
    char ch = 0;
    for (;;) {
        const auto got = retryOnEintr([&] { return read(fd, &ch, 1); });
        if (got < 0) return errno;
        if (got == 0 || ch == '\n') break;
        if (line.size() < kLongestLine) line += ch;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;
}

}  // namespace

// The prompt goes to the terminal itself, as ssh and sudo do: standard error
// may be a file or /dev/null, and the user would see nothing and wait.
PromptResult readHiddenLine(const char* prompt, SystemText& line) {
    const int fd = retryOnEintr([] { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) return PromptResult::NoTerminal;
    int failure = 0;
    {
        EchoOff echoOff(fd);
        failure = echoOff.error();
        if (failure == 0) {
            // A prompt that cannot be shown is no reason to stop.
            writeAll(fd, prompt);
            failure = readLine(fd, line);
            writeAll(fd, "\n");  // the user's Enter was not echoed
        }
    }
    close(fd);
    errno = failure;
    return failure == 0 ? PromptResult::Ok : PromptResult::Failed;
}

std::optional<SystemText> takeCodeFromEnvironment() {
    char* value = std::getenv("ORVELIN_CODE");
    if (!value) return std::nullopt;
    std::optional<SystemText> code(value);
    platform::wipeMemory(value, std::strlen(value));
    unsetenv("ORVELIN_CODE");
    return code;
}

}  // namespace orvelin::cli
