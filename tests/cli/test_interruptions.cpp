// What an interrupted or failing write leaves behind: with -o, the target is
// either as it was or wholly new, and no temporary file stays beside it.
// (kill -9 at any moment of a save is tested in test_killed_saves.)
// The faults are real: a file size limit set in the child with SIGXFSZ at
// its default, and signals sent to a running companion.

#include "codec_test_support.h"
#include "companion_process.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

using namespace orvelin::codec_test;
using namespace orvelin::testing;

namespace {

const std::string kOldContents = "the old contents\r\n";

constexpr std::chrono::seconds kPatience{20};

enum class Target { NewFile, ExistingFile, StandardOutput };

}  // namespace

// Before, the companion died of SIGXFSZ (exit 153) and left its temporary
// file; now the limit is a write error like a full disk.
TEST(FileSizeLimit, IsAWriteErrorThatLeavesNothingBehind) {
    constexpr unsigned long long kLimit = 64 * 1024;
    const std::string text = seededBytes(256 * 1024, 777);  // either result is far past the limit
    const struct {
        const char* command;
        std::string input;
    } commands[] = {{"encode", text}, {"decode", encoded(text, kCode)}};
    for (const auto& command : commands) {
        for (const Target target : {Target::NewFile, Target::ExistingFile, Target::StandardOutput}) {
            SCOPED_TRACE(std::string(command.command) + ", target " + std::to_string(int(target)));
            ScratchDir dir;
            const std::string input = dir.write("input", command.input);
            const std::string out = dir.path("out");
            if (target == Target::ExistingFile) dir.write("out", kOldContents);
            const std::vector<std::string> before = dir.names();
            Invocation run{{command.command, input}, kCode, ""};
            if (target != Target::StandardOutput) run.args.insert(run.args.end(), {"-o", out});
            run.fileSizeLimit = kLimit;

            const Outcome outcome = runCompanion(run);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_NE(outcome.err.find("File too large"), std::string::npos) << outcome.err;
            EXPECT_EQ(dir.names(), before) << "a temporary file was left, or the target made";
            if (target == Target::ExistingFile) {
                EXPECT_EQ(readFile(out), kOldContents);
            }
        }
    }
}

namespace {

// A temporary file the companion is writing beside its target and already
// holding bytes: one it has open in that folder, named or not (a file made
// without a name shows in /proc as "#inode (deleted)").
bool temporaryFileHoldsBytes(pid_t companion, const ScratchDir& dir) {
    const std::string fds = "/proc/" + std::to_string(companion) + "/fd";
    DIR* listing = opendir(fds.c_str());
    if (listing == nullptr) return false;
    bool found = false;
    const std::string folder = dir.path("");
    while (const dirent* entry = readdir(listing)) {
        const std::string fd = fds + "/" + entry->d_name;
        char target[4096];
        const ssize_t n = readlink(fd.c_str(), target, sizeof target);
        struct stat info {};
        if (n > 0 && std::string(target, std::size_t(n)).rfind(folder, 0) == 0 && stat(fd.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_size > 0 && std::string(target, std::size_t(n)) != dir.path("out"))
            found = true;
    }
    closedir(listing);
    return found;
}

}  // namespace

// The companion is caught in the middle of its -o result: it has written
// part of it and waits for more input from a pipe. Before, SIGTERM and SIGHUP
// left the temporary file (hundreds of megabytes for a large input).
TEST(Interruption, RemovesTheTemporaryFileAndLeavesTheTargetAsItWas) {
    const std::string text = seededBytes(2 * 1024 * 1024, 777);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Target target : {Target::NewFile, Target::ExistingFile}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", target " + std::to_string(int(target)));
            ScratchDir dir;
            const std::string out = dir.path("out");
            if (target == Target::ExistingFile) dir.write("out", kOldContents);
            const std::vector<std::string> before = dir.names();
            Invocation run{{"encode", "-o", out}, kCode, ""};
            run.inputThroughPipe = true;
            RunningCompanion companion(run);
            companion.feed(text);  // more is still to come: the pipe stays open
            ASSERT_TRUE(waitUntil([&] { return temporaryFileHoldsBytes(companion.pid(), dir); }, kPatience));

            ASSERT_EQ(kill(companion.pid(), signal), 0);
            const Outcome outcome = companion.finish();
            EXPECT_EQ(outcome.status, 128 + signal) << outcome.err;
            EXPECT_EQ(dir.names(), before) << "a temporary file was left, or the target made";
            if (target == Target::ExistingFile) {
                EXPECT_EQ(readFile(out), kOldContents);
            }
        }
    }
}

// A signal the caller left ignored (nohup) must not end the run.
TEST(Interruption, ASignalTheCallerIgnoresStaysIgnored) {
    ScratchDir dir;
    const std::string text = seededBytes(2 * 1024 * 1024, 777);
    const std::string out = dir.path("out");
    Invocation run{{"encode", "-o", out}, kCode, ""};
    run.inputThroughPipe = true;
    run.ignoredSignals = {SIGHUP};
    RunningCompanion companion(run);
    companion.feed(text.substr(0, text.size() / 2));
    ASSERT_TRUE(waitUntil([&] { return temporaryFileHoldsBytes(companion.pid(), dir); }, kPatience));

    ASSERT_EQ(kill(companion.pid(), SIGHUP), 0);
    companion.feed(text.substr(text.size() / 2));
    const Outcome outcome = companion.finish();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(readFile(out) == encoded(text, kCode));
}

// A save of OUT that a kill cut short left it torn, with its old text in a
// backup copy beside it: the next run with -o OUT puts the old text back
// before it writes, removes the copy, says so on standard error, and succeeds.
TEST(Interruption, TheNextSaveOfAFileCutShortPutsItRightAndSaysSo) {
    ScratchDir dir;
    const std::string text = seededBytes(100000, 5);
    const std::string input = dir.write("input", text);
    const std::string out = dir.write("out", "torn: part new, part old");
    ASSERT_EQ(link(out.c_str(), dir.path("second-link").c_str()), 0);  // so OUT is written in place
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string backup = ".orvelin-backup-" + std::to_string(info.st_ino) + "-" + std::to_string(gone) +
                               "-00112233445566ff";
    dir.write(backup, kOldContents);

    const Outcome outcome = runCompanion({{"encode", input, "-o", out}, kCode, ""});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("orvelin-codec: a save of '" + out + "' was interrupted and left it partly written; "
                               "its old text was put back"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(readFile(out) == encoded(text, kCode));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"input", "out", "second-link"}));
}
