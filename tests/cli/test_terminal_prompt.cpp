// The session code asked for on a terminal: a pseudo-terminal stands in for
// the user, so the prompt, the missing echo and the restored settings can be
// seen from outside.

#include "codec_test_support.h"
#include "companion_process.h"
#include "wait_until.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace orvelin::codec_test;
using namespace orvelin::testing;

namespace {

constexpr std::chrono::milliseconds kPatience{10000};
const std::string kPrompt = "Session code: ";

// In a forked child: the companion encoding `input` into `output`, with no
// code in its environment, so that it asks for one.
[[noreturn]] void becomeCompanion(const std::string& input, const std::string& output) {
    unsetenv("ORVELIN_CODE");
    std::signal(SIGPIPE, SIG_DFL);
    execl(companionPath().c_str(), "orvelin-codec", "encode", input.c_str(), "-o", output.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

// The master side of a pseudo-terminal: what the user sees and types.
class Terminal {
public:
    Terminal() = default;
    ~Terminal() {
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Everything the terminal shows until `marker` appears or the child ends
    // (with no marker, until the child ends).
    std::string readUntil(const std::string& marker) {
        std::string shown;
        char chunk[256];
        while (marker.empty() || shown.find(marker) == std::string::npos) {
            pollfd waiting{master_, POLLIN, 0};
            if (poll(&waiting, 1, static_cast<int>(kPatience.count())) <= 0) break;
            const ssize_t got = read(master_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;  // EIO: the child closed the terminal
            shown.append(chunk, static_cast<std::size_t>(got));
        }
        return shown;
    }

    ::testing::AssertionResult showsThePrompt() {
        const std::string shown = readUntil(kPrompt);
        if (shown.find(kPrompt) != std::string::npos) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no prompt; the terminal showed \"" << shown << "\"";
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    bool echoes() const {
        termios settings{};
        return tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

protected:
    int master_ = -1;
};

// The companion on the slave side of a fresh pseudo-terminal.
class CompanionOnTerminal : public Terminal {
public:
    // With `quietErrors` standard error goes to /dev/null, as with 2>/dev/null.
    CompanionOnTerminal(const std::string& input, const std::string& output, bool quietErrors = false) {
        child_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ == 0) {
            if (quietErrors) {
                const int null = open("/dev/null", O_WRONLY);
                if (null < 0 || dup2(null, STDERR_FILENO) < 0) _exit(126);
            }
            becomeCompanion(input, output);
        }
    }
    ~CompanionOnTerminal() {
        if (child_ > 0 && !reaped_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    bool started() const { return child_ > 0; }
    pid_t pid() const { return child_; }

    int exitStatus() {
        int status = 0;
        if (waitpid(child_, &status, 0) != child_) return -1;
        reaped_ = true;
        return shellStatus(status);
    }

    // The exit status, or -1 when the child is still running after `patience`.
    int exitStatusWithin(std::chrono::milliseconds patience) {
        int status = 0;
        if (!waitUntil([&] { return waitpid(child_, &status, WNOHANG) == child_; }, patience)) return -1;
        reaped_ = true;
        return shellStatus(status);
    }

private:
    pid_t child_ = -1;
    bool reaped_ = false;
};

// Each test's plain text and encoded result live in a scratch folder.
class CompanionOnATerminal : public ::testing::Test {
protected:
    std::string plainFile(const std::string& text) const { return dir.write("plain.txt", text); }

    ScratchDir dir;
    const std::string output = dir.path("encoded.txt");
};

}  // namespace

TEST_F(CompanionOnATerminal, AsksForTheCodeWithoutEchoingIt) {
    const std::string text = "Текст для проверки";
    CompanionOnTerminal companion(plainFile(text), output);
    ASSERT_TRUE(companion.started());

    ASSERT_TRUE(companion.showsThePrompt());
    EXPECT_FALSE(companion.echoes());
    companion.type(kCyrillicCode + "\n");
    const std::string shownAfter = companion.readUntil("");
    EXPECT_EQ(companion.exitStatus(), 0);

    EXPECT_EQ(shownAfter.find(kCyrillicCode), std::string::npos) << "the code was echoed";
    EXPECT_EQ(readFile(output), encoded(text, kCyrillicCodeBytes));
    EXPECT_TRUE(companion.echoes());
}

TEST_F(CompanionOnATerminal, InterruptedPromptGivesTheEchoBack) {
    CompanionOnTerminal companion(plainFile("text"), output);
    ASSERT_TRUE(companion.started());

    ASSERT_TRUE(companion.showsThePrompt());
    companion.type("\x03");  // Ctrl+C
    companion.readUntil("");
    EXPECT_EQ(companion.exitStatus(), 128 + SIGINT);
    EXPECT_TRUE(companion.echoes());
    EXPECT_NE(access(output.c_str(), F_OK), 0) << "an interrupted run wrote its output";
}

// Text typed on the terminal ends at Ctrl+D at the start of a line: the
// program must not wait for more after it.
TEST_F(CompanionOnATerminal, TypedTextEndsAtCtrlD) {
    CompanionOnTerminal companion("-", output);
    ASSERT_TRUE(companion.started());

    ASSERT_TRUE(companion.showsThePrompt());
    companion.type(kCode + "\n");
    // Typed before the echo is back, the text would be flushed with the prompt's settings.
    waitUntil([&] { return companion.echoes(); }, kPatience);
    companion.type("line one\n\x04");
    companion.readUntil("");
    EXPECT_EQ(companion.exitStatusWithin(kPatience), 0);
    EXPECT_EQ(readFile(output), encoded("line one\n", kCode));
}

// The prompt is the terminal's business, as with ssh and sudo: before, it went
// to standard error, and with 2>/dev/null the program seemed to hang.
TEST_F(CompanionOnATerminal, AsksOnTheTerminalWhenStandardErrorIsElsewhere) {
    CompanionOnTerminal companion(plainFile("text"), output, true);
    ASSERT_TRUE(companion.started());

    ASSERT_TRUE(companion.showsThePrompt());
    companion.type(kCode + "\n");
    companion.readUntil("");
    EXPECT_EQ(companion.exitStatus(), 0);
    EXPECT_EQ(readFile(output), encoded("text", kCode));
}

TEST_F(CompanionOnATerminal, SignalsThatEndThePromptGiveTheEchoBack) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        CompanionOnTerminal companion(plainFile("text"), output);
        ASSERT_TRUE(companion.started());

        ASSERT_TRUE(companion.showsThePrompt());
        ASSERT_FALSE(companion.echoes());
        ASSERT_EQ(kill(companion.pid(), signal), 0);
        EXPECT_EQ(companion.exitStatusWithin(kPatience), 128 + signal);
        EXPECT_TRUE(companion.echoes());
        EXPECT_NE(access(output.c_str(), F_OK), 0) << "an interrupted run wrote its output";
    }
}

namespace {

// The companion as a job of a small shell that is the pseudo-terminal's
// session leader: the job has a process group of its own in the foreground,
// as in an interactive shell, so Ctrl+Z stops it for real (a session leader
// alone would form an orphaned group, which the system never stops).
class CompanionAsJob : public Terminal {
public:
    CompanionAsJob(const std::string& input, const std::string& output) {
        int jobPipe[2] = {-1, -1};
        if (pipe(jobPipe) != 0) return;
        shell_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (shell_ == 0) {
            close(jobPipe[0]);
            runShell(input, output, jobPipe[1]);
        }
        close(jobPipe[1]);
        if (shell_ < 0 || read(jobPipe[0], &job_, sizeof job_) != static_cast<ssize_t>(sizeof job_)) job_ = -1;
        close(jobPipe[0]);
    }
    ~CompanionAsJob() {
        if (job_ > 0) kill(job_, SIGKILL);
        if (shell_ > 0 && !reaped_) waitpid(shell_, nullptr, 0);
    }

    bool started() const { return job_ > 0; }
    pid_t job() const { return job_; }

    // The state letter of the job in /proc ('T' when stopped).
    char jobState() const {
        std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = all.rfind(')');
        return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
    }
    // The shell's exit status, which is the job's.
    int exitStatus() {
        int status = 0;
        if (waitpid(shell_, &status, 0) != shell_) return -1;
        reaped_ = true;
        job_ = -1;
        return shellStatus(status);
    }

private:
    [[noreturn]] static void runShell(const std::string& input, const std::string& output, int jobPipe) {
        signal(SIGTTOU, SIG_IGN);  // a shell hands the terminal over without being stopped for it
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
            becomeCompanion(input, output);
        }
        setpgid(job, job);
        tcsetpgrp(STDIN_FILENO, job);
        (void)!write(jobPipe, &job, sizeof job);
        close(jobPipe);
        int status = 0;
        while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(shellStatus(status));
    }

    pid_t shell_ = -1;
    pid_t job_ = -1;
    bool reaped_ = false;
};

}  // namespace

// Before, the code was echoed in clear after Ctrl+Z and fg: the terminal
// stayed without echo while the shell had it, and nothing turned echo off
// again. Now the shell gets echo back, and the prompt loses it again.
TEST_F(CompanionOnATerminal, EchoStaysOffAcrossCtrlZAndFg) {
    const std::string text = "Текст для проверки";
    CompanionAsJob companion(plainFile(text), output);
    ASSERT_TRUE(companion.started());

    ASSERT_TRUE(companion.showsThePrompt());
    ASSERT_FALSE(companion.echoes());
    companion.type("\x1a");  // Ctrl+Z
    ASSERT_TRUE(waitUntil([&] { return companion.jobState() == 'T'; }, kPatience)) << "Ctrl+Z did not stop the job";
    EXPECT_TRUE(companion.echoes()) << "the shell got the terminal without echo";

    ASSERT_EQ(kill(companion.job(), SIGCONT), 0);  // what fg sends, the job still in the foreground
    EXPECT_TRUE(waitUntil([&] { return !companion.echoes(); }, kPatience)) << "echo is still on after fg";
    companion.type(kCyrillicCode + "\n");
    const std::string shownAfter = companion.readUntil("\n");
    EXPECT_EQ(companion.exitStatus(), 0);
    EXPECT_EQ(shownAfter.find(kCyrillicCode), std::string::npos) << "the code was echoed";
    EXPECT_EQ(readFile(output), encoded(text, kCyrillicCodeBytes));
}
