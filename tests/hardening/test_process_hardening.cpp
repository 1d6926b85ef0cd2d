// Both programs, run as an unprivileged user, against another process of the
// same user: it must read neither the session code nor the text, by
// /proc/PID/mem, /proc/PID/environ or ptrace, and a crash must leave no core
// file, whatever core size limit the program was started with. A process the
// programs do not harden (sh) is attacked the same way first, to show the
// attacker can do all this where nothing stops it.

#include "attack.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace orvelin::hardening_test {
namespace {

const std::string kCode = "secret7";
#ifdef ORVELIN_WINDOW
const std::string kWindow = ORVELIN_WINDOW;
#else
const std::string kWindow;  // built without the windows: only the companion is tried
#endif
// In a sanitizer build the sanitizer would otherwise catch SIGSEGV itself and
// set the core limit on its own: the program's own doing is what is tested.
const std::string kLeaveSignalsAndCoresAlone =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:disable_coredump=0";
constexpr double kStartSeconds = 20;

bool ptraceLimitedBySystem() {
    std::FILE* scope = std::fopen("/proc/sys/kernel/yama/ptrace_scope", "r");
    if (!scope) return false;
    int value = 0;
    const bool read = std::fscanf(scope, "%d", &value) == 1;
    std::fclose(scope);
    return read && value > 0;
}

bool anyCoreFile(const NobodysFolder& folder) {
    const auto names = folder.names();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.rfind("core", 0) == 0; });
}

enum class Program { Companion, Window };

const char* describe(Program program) { return program == Program::Companion ? "orvelin-codec" : "orvelin"; }

void PrintTo(Program program, std::ostream* out) { *out << describe(program); }

// Each program in the state where it holds the code (the companion: read from
// ORVELIN_CODE, waiting for its input) or right after start-up (the window,
// on the offscreen platform).
class Started {
public:
    Started(Program program, const User& user, bool closeStandardDescriptors = false)
        : folder_(user), program_(program) {
        std::vector<std::string> environment{"ORVELIN_CODE=" + kCode, "HOME=" + folder_.path(), "PATH=/usr/bin:/bin",
                                             kLeaveSignalsAndCoresAlone};
        if (program == Program::Companion) {
            std::vector<std::string> command{ORVELIN_CODEC, "encode"};
            // With standard input closed the text comes from a FIFO, whose
            // writer the test holds so that the companion waits.
            if (closeStandardDescriptors) {
                fifo_ = folder_.path() + "/input";
                if (::mkfifo(fifo_.c_str(), 0600) != 0 || ::chown(fifo_.c_str(), user.uid, user.gid) != 0) fifo_.clear();
                command.push_back(fifo_);
            }
            target_.emplace(command, environment, folder_.path(), closeStandardDescriptors);
        } else {
            environment.push_back("QT_QPA_PLATFORM=offscreen");
            environment.push_back("XDG_RUNTIME_DIR=" + folder_.path());
            target_.emplace(std::vector<std::string>{kWindow}, environment, folder_.path(),
                            closeStandardDescriptors);
        }
    }

    // Up and holding what matters: the companion has taken the code out of
    // its environment, the window holds its single-instance lock.
    ~Started() {
        if (fifoWriter_ >= 0) ::close(fifoWriter_);
    }

    bool ready() {
        const pid_t pid = target_->pid();
        if (!fifo_.empty() && !waitUntil(
                                  [&] {
                                      fifoWriter_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                                      return fifoWriter_ >= 0;
                                  },
                                  kStartSeconds))
            return false;
        const std::string program = program_ == Program::Companion ? ORVELIN_CODEC : kWindow;
        return waitUntil(
            [&] {
                if (procLink(pid, "exe") != program) return false;
                if (program_ == Program::Companion) {
                    // Read while the program is still being set up, the block
                    // is empty: the rest of it must be there, the code not.
                    const std::string environment = procFile(pid, "environ");
                    return environment.find("HOME=") != std::string::npos &&
                           environment.find(kCode) == std::string::npos;
                }
                return ::access((folder_.path() + "/some_bigest_umn").c_str(), F_OK) == 0;
            },
            kStartSeconds);
    }

    Target& target() { return *target_; }
    const NobodysFolder& folder() const { return folder_; }

private:
    NobodysFolder folder_;
    Program program_;
    std::string fifo_;
    int fifoWriter_ = -1;
    std::optional<Target> target_;
};

class Hardening : public ::testing::Test {
protected:
    void SetUp() override {
        user_ = nobody();
        if (!user_) GTEST_SKIP() << "needs root and the user nobody, to run the programs and the attacker as nobody";
        for (const std::string& program : {std::string(ORVELIN_CODEC), kWindow}) {
            if (!program.empty() && !mayRun(*user_, program))
                GTEST_SKIP() << "nobody may not run " << program << " (a folder on its way is closed to others)";
        }
    }
    std::optional<User> user_;
};

TEST_F(Hardening, AnOrdinaryProcessIsOpenToTheAttacker) {
    NobodysFolder folder(*user_);
    Target control({"/bin/sh", "-c", "read line"}, {"ORVELIN_CODE=" + kCode}, folder.path());
    // setpriv has handed over to the shell.
    char* shell = ::realpath("/bin/sh", nullptr);
    ASSERT_NE(shell, nullptr);
    const std::string shellPath = shell;
    std::free(shell);
    ASSERT_TRUE(waitUntil([&] { return procLink(control.pid(), "exe") == shellPath; }, kStartSeconds));
    const Attack attack = attackAs(*user_, control.pid());
    EXPECT_EQ(attack.environErrno, 0);
    EXPECT_NE(attack.environ.find("ORVELIN_CODE=" + kCode), std::string::npos);
    EXPECT_EQ(attack.coreLimit, "unlimited");
    EXPECT_EQ(attack.procOwner, user_->uid);
    if (!ptraceLimitedBySystem()) {
        EXPECT_EQ(attack.memErrno, 0);
        EXPECT_EQ(attack.ptraceErrno, 0);
    }
    const int status = control.killWith(SIGSEGV);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Where the system writes cores into the working folder (core_pattern
    // "core"), the unhardened process leaves one.
    if (WCOREDUMP(status)) {
        EXPECT_TRUE(anyCoreFile(folder));
    }
}

class HardenedProgram : public Hardening, public ::testing::WithParamInterface<Program> {};

TEST_P(HardenedProgram, SameUserProcessReachesNothing) {
    Started started(GetParam(), *user_);
    ASSERT_TRUE(started.ready()) << describe(GetParam()) << " never came up";
    const pid_t pid = started.target().pid();
    const Attack attack = attackAs(*user_, pid);
    EXPECT_EQ(attack.memErrno, EACCES);
    EXPECT_EQ(attack.environErrno, EACCES);
    EXPECT_EQ(attack.environ.find(kCode), std::string::npos);
    EXPECT_EQ(attack.ptraceErrno, EPERM);
    EXPECT_EQ(attack.coreLimit, "0");
    EXPECT_EQ(attack.procOwner, uid_t(0)) << "the kernel shows a non-dumpable process's files as root's";
    EXPECT_TRUE(started.target().running());
}

TEST_P(HardenedProgram, CrashLeavesNoCore) {
    for (const int signal : {SIGSEGV, SIGABRT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        Started started(GetParam(), *user_);
        ASSERT_TRUE(started.ready()) << describe(GetParam()) << " never came up";
        const int status = started.target().killWith(signal);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(WCOREDUMP(status));
        EXPECT_FALSE(anyCoreFile(started.folder()));
    }
}

// Started with descriptors 0, 1 and 2 closed, the program has them open on
// /dev/null, so nothing it opens later becomes its standard error.
TEST_P(HardenedProgram, ClosedStandardDescriptorsLeadToDevNull) {
    Started started(GetParam(), *user_, true);
    ASSERT_TRUE(started.ready()) << describe(GetParam()) << " never came up";
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(procLink(started.target().pid(), "fd/" + std::to_string(fd)), "/dev/null") << "descriptor " << fd;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, HardenedProgram,
                         ::testing::Values(Program::Companion
#ifdef ORVELIN_WINDOW
                                           ,
                                           Program::Window
#endif
                                           ),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return info.param == Program::Companion ? "Companion" : "Window";
                         });

#ifdef ORVELIN_WINDOW
// With a runtime folder the user may not write to, the window keeps its lock
// in a private folder of the temporary folder, and a second start still finds
// the first and leaves at once with 0.
TEST_F(Hardening, WindowGuardHoldsWithARuntimeFolderItCannotWrite) {
    NobodysFolder folder(*user_);
    const std::string runtime = folder.path() + "/runtime";
    const std::string temporary = folder.path() + "/tmp";
    for (const std::string& made : {runtime, temporary}) {
        ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
        ASSERT_EQ(::chown(made.c_str(), user_->uid, user_->gid), 0);
    }
    ASSERT_EQ(::chmod(runtime.c_str(), 0500), 0);
    const std::vector<std::string> environment{kLeaveSignalsAndCoresAlone, "HOME=" + folder.path(), "QT_QPA_PLATFORM=offscreen",
                                               "XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + temporary};
    Target first({kWindow}, environment, folder.path());
    const std::string lockFile = temporary + "/runtime-nobody/some_bigest_umn";
    ASSERT_TRUE(waitUntil([&] { return ::access(lockFile.c_str(), F_OK) == 0; }, kStartSeconds))
        << "no lock file in the fallback folder";
    Target second({kWindow}, environment, folder.path());
    ASSERT_TRUE(waitUntil([&] { return !second.running(); }, kStartSeconds)) << "two windows run";
    const int status = second.killWith(0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(first.running());
}
#endif

// Even root, who may read the companion's environment block, finds the code
// gone from it; the code's own memory is locked (VmLck), out of swap.
TEST_F(Hardening, CompanionWipesTheCodeFromItsEnvironmentAndLocksIt) {
    Started started(Program::Companion, *user_);
    ASSERT_TRUE(started.ready()) << "ORVELIN_CODE's value stayed in the environment block";
    const pid_t pid = started.target().pid();
    const std::string environment = procFile(pid, "environ");
    EXPECT_EQ(environment.find(kCode), std::string::npos);
    EXPECT_NE(environment.find("HOME="), std::string::npos) << "the rest of the environment stays";
    // The code is put in its locked pages just after it leaves the environment.
    if (kLockingIsIgnored) return;
    EXPECT_TRUE(waitUntil([&] { return std::atoi(statusField(pid, "VmLck").c_str()) > 0; }, kStartSeconds))
        << "VmLck " << statusField(pid, "VmLck");
}

}  // namespace
}  // namespace orvelin::hardening_test
