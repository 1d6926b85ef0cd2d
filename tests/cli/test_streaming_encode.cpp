// orvelin-codec encodes in pieces: whatever the input's size and kind, the
// result must be the codec's whole-text encoding byte for byte, including the
// check part, whose middle body byte usually lies in a piece written long
// before.

#include "cli/commands.h"
#include "codec_test_support.h"
#include "companion_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using orvelin::cli::kEncodePieceSize;
using namespace orvelin::codec_test;
using namespace orvelin::testing;

namespace {

// Runs a shell script with the program as $0 and the code file as $1.
int runWithCodeFile(const ScratchDir& dir, const std::string& script) {
    return runInShell(script, {dir.write("code.txt", kCode)});
}

enum class Output { StandardOutput, NamedFile };

}  // namespace

TEST(StreamingEncode, GivesTheWholeTextsEncodingForAnySizeInputAndOutput) {
    const std::size_t piece = kEncodePieceSize;
    const std::size_t sizes[] = {1, piece - 1, piece, piece + 1, 2 * piece, 5 * piece + 790};
    ScratchDir dir;
    for (const std::size_t size : sizes) {
        const std::string text = seededBytes(size, static_cast<std::uint32_t>(size));
        const std::string expected = encoded(text, kCode);
        for (const InputWay input : kInputWays) {
            for (const Output output : {Output::StandardOutput, Output::NamedFile}) {
                SCOPED_TRACE("size " + std::to_string(size) + ", input from a " + describe(input) + ", output " +
                             std::to_string(int(output)));
                Invocation run = readingText({{"encode"}, kCode, ""}, input, text, dir);
                const std::string result = dir.path("result.orv");
                if (output == Output::NamedFile) run.args.insert(run.args.end(), {"-o", result});

                const Outcome outcome = runCompanion(run);
                ASSERT_EQ(outcome.status, 0) << outcome.err;
                ASSERT_TRUE((output == Output::NamedFile ? readFile(result) : outcome.out) == expected);
            }
        }
    }
}

// Pieces are read again from where the input began, not from the file's
// start: here the shell has read the first line before the program starts.
TEST(StreamingEncode, StandardInputMayStartPartWayIntoAFile) {
    ScratchDir dir;
    const std::string rest = seededBytes(2 * kEncodePieceSize + 100, 3);
    const std::string plain = dir.write("plain.bin", "skipped line\n" + rest);
    const std::string out = dir.path("out.orv");
    const int status =
        runWithCodeFile(dir, "{ read -r line; \"$0\" encode --code-file \"$1\"; } < " + plain + " > " + out);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(readFile(out) == encoded(rest, kCode));
}

// Reading while writing would read the result back in when standard output
// appends to the input file, and never end.
TEST(StreamingEncode, AppendingToTheInputFileEncodesTheInputAsItWas) {
    ScratchDir dir;
    const std::string text = seededBytes(2 * kEncodePieceSize + 100, 4);
    const std::string file = dir.write("grows.bin", text);
    // A size limit ends a run that would feed on itself.
    const int status = runWithCodeFile(dir, "ulimit -f 20000; \"$0\" encode --code-file \"$1\" " + file + " >> " + file);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(readFile(file) == text + encoded(text, kCode));
}

#if defined(__x86_64__)
namespace {

// Steps the child from one system call to the next until its reads of
// `path` have brought `size` bytes; it is left stopped after that read.
bool followSystemCalls(pid_t child, const std::string& path, std::size_t size) {
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) return false;
    int status = 0;
    std::size_t read = 0;
    for (bool atExit = false;; atExit = !atExit) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) return false;
        if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) return false;  // only system calls stop it here
        user_regs_struct registers{};
        if (!atExit || ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0) continue;
        if (registers.orig_rax != SYS_read || static_cast<long>(registers.rax) <= 0) continue;
        char link[4096] = {};
        const std::string fd = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(registers.rdi);
        if (readlink(fd.c_str(), link, sizeof link - 1) < 0 || path != link) continue;
        read += static_cast<std::size_t>(registers.rax);
        if (read >= size) return true;
    }
}

enum class Followed { UntilRead, NotAllowed, Lost };

// The traced companion, from its exec until it has read `size` bytes of `path`.
Followed runUntilRead(pid_t child, const std::string& path, std::size_t size) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return Followed::Lost;
    // The child could not ask to be traced (a container's rules, say).
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) return Followed::NotAllowed;
    if (!WIFSTOPPED(status)) return Followed::Lost;  // else it stops at its exec
    return followSystemCalls(child, path, size) ? Followed::UntilRead : Followed::Lost;
}

}  // namespace

// A byte changed in place while the companion runs: the piece it reads
// again for the check part is no longer what it coded. Before, the result
// (which then does not decode) was written with exit status 0.
TEST(StreamingEncode, AnInputChangedMeanwhileIsRefused) {
    // The last piece is small, so the body's middle lies in a piece read again.
    const std::string text = seededBytes(5 * kEncodePieceSize + 100, 5);
    const std::string kept = "kept as it was\r\n";
    for (const Output output : {Output::StandardOutput, Output::NamedFile}) {
        SCOPED_TRACE(output == Output::NamedFile ? "-o" : "standard output");
        ScratchDir dir;
        const std::string plain = dir.write("plain.bin", text);
        const std::string result = dir.write("result.orv", kept);
        Invocation run{{"encode", plain}, kCode, ""};
        if (output == Output::NamedFile) run.args.insert(run.args.end(), {"-o", result});
        run.traced = true;
        RunningCompanion companion(run);
        const Followed followed = runUntilRead(companion.pid(), plain, text.size());
        if (followed == Followed::NotAllowed) GTEST_SKIP() << "this system does not let a test trace its child";
        ASSERT_EQ(followed, Followed::UntilRead) << "could not follow the companion";

        // One byte in every piece but the last, so that whichever holds the
        // body's middle has changed; the file keeps its length.
        const int fd = open(plain.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        for (std::size_t piece = 0; piece < 5; ++piece) {
            const std::size_t at = piece * kEncodePieceSize + 1000;
            const char changed = static_cast<char>(text[at] ^ 0x01);
            ASSERT_EQ(pwrite(fd, &changed, 1, static_cast<off_t>(at)), 1);
        }
        close(fd);
        ASSERT_EQ(ptrace(PTRACE_DETACH, companion.pid(), nullptr, nullptr), 0);

        const Outcome outcome = companion.finish();
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("changed while it was read"), std::string::npos) << outcome.err;
        EXPECT_EQ(readFile(result), kept) << "-o was written";
    }
}
#endif
