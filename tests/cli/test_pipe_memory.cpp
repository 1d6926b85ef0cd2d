// Input from a pipe cannot be read twice, and both directions need a second
// look at the input's middle: it goes to a spool file in the temporary
// folder, so that a pipe of any size costs a few MiB of memory. Measured on
// real processes joined by real pipes, as a shell joins them.

#include "codec_test_support.h"
#include "companion_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace orvelin::codec_test;
using namespace orvelin::testing;

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

// Block `index` of a long plain text: one random block, told apart by its
// index, so that a piece put in the wrong place shows.
class PlainText {
public:
    PlainText() : base_(seededBytes(kBlock, 17)) {}
    std::string block(std::uint64_t index) const {
        std::string bytes = base_;
        std::memcpy(bytes.data(), &index, sizeof index);
        return bytes;
    }

private:
    std::string base_;
};

struct Child {
    pid_t pid = -1;
    int status = -1;
    long peakKiB = 0;
};

// Starts the companion with `in` and `out` as its standard input and output
// and the given environment additions; every other pipe end is closed in it.
Child start(const std::vector<std::string>& args, int in, int out, const std::vector<std::string>& extraEnv,
            const std::string& errPath) {
    std::vector<std::string> argv{companionPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "ORVELIN_CODE=" + kCode};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argvPointers;
    for (std::string& word : argv) argvPointers.push_back(word.data());
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (std::string& entry : env) envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        setsid();
        signal(SIGPIPE, SIG_DFL);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(126);
        closefrom(3);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    return child;
}

void reap(Child& child) {
    int status = 0;
    rusage usage {};
    while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    child.status = shellStatus(status);
    child.peakKiB = usage.ru_maxrss;  // KiB on Linux
}

// What the companion writes when `input` comes through a pipe; "<status N>"
// when it fails.
std::string throughPipes(const std::vector<std::string>& args, const std::string& input,
                         const std::vector<std::string>& env, const ScratchDir& dir) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return "<no pipe>";
    Child child = start(args, in[0], out[1], env, dir.path("run.err"));
    close(in[0]);
    close(out[1]);
    std::thread feeder([&] {
        for (std::size_t done = 0; done < input.size();) {
            const ssize_t put = write(in[1], input.data() + done, input.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            done += std::size_t(put);
        }
        close(in[1]);
    });
    std::string result;
    char buffer[65536];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        result.append(buffer, std::size_t(got));
    }
    close(out[0]);
    feeder.join();
    reap(child);
    return child.status == 0 ? result : "<status " + std::to_string(child.status) + ">";
}

}  // namespace

// encode | decode, both from pipes, on 320 MiB of text (about 700 MiB
// encoded): the text comes back whole, each process stays under 64 MiB,
// and the spools are gone afterwards.
TEST(PipeMemory, AnEncodeAndDecodeThroughPipesStayInAFewMiB) {
    constexpr std::uint64_t kBlocks = 320;
    constexpr long kMostKiB = 64 * 1024;
    ScratchDir dir;
    ScratchDir spool;
    int toEncode[2], between[2], fromDecode[2];
    ASSERT_EQ(pipe2(toEncode, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(between, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromDecode, O_CLOEXEC), 0);
    const std::vector<std::string> env{"TMPDIR=" + spool.path(".")};
    Child encoder = start({"encode"}, toEncode[0], between[1], env, dir.path("encode.err"));
    Child decoder = start({"decode"}, between[0], fromDecode[1], env, dir.path("decode.err"));
    for (const int end : {toEncode[0], between[0], between[1], fromDecode[1]}) close(end);

    const PlainText plain;
    std::thread feeder([&] {
        for (std::uint64_t index = 0; index < kBlocks; ++index) {
            const std::string block = plain.block(index);
            for (std::size_t done = 0; done < block.size();) {
                const ssize_t put = write(toEncode[1], block.data() + done, block.size() - done);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) return;  // the encoder is gone; its status says why
                done += std::size_t(put);
            }
        }
        close(toEncode[1]);
    });

    // What comes back is compared block by block, never held.
    std::uint64_t received = 0;
    std::uint64_t firstDifference = ~std::uint64_t{0};
    std::string expected;
    std::vector<char> buffer(kBlock);
    for (;;) {
        const ssize_t got = read(fromDecode[0], buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got; ++at, ++received) {
            if (received % kBlock == 0) expected = plain.block(received / kBlock);
            if (firstDifference == ~std::uint64_t{0} && buffer[std::size_t(at)] != expected[received % kBlock])
                firstDifference = received;
        }
    }
    close(fromDecode[0]);
    feeder.join();
    reap(encoder);
    reap(decoder);

    EXPECT_EQ(encoder.status, 0) << readFile(dir.path("encode.err"));
    EXPECT_EQ(decoder.status, 0) << readFile(dir.path("decode.err"));
    EXPECT_EQ(received, kBlocks * kBlock);
    EXPECT_EQ(firstDifference, ~std::uint64_t{0});
    EXPECT_LT(encoder.peakKiB, kMostKiB);
    EXPECT_LT(decoder.peakKiB, kMostKiB);
    RecordProperty("encode_peak_kib", std::to_string(encoder.peakKiB));
    RecordProperty("decode_peak_kib", std::to_string(decoder.peakKiB));
    std::printf("peak memory from a pipe: encode %ld KiB, decode %ld KiB\n", encoder.peakKiB, decoder.peakKiB);
    EXPECT_EQ(spool.names(), std::vector<std::string>{});
}

// Where the temporary folder takes no file, a pipe is held in memory as
// before, and both directions still work.
TEST(PipeMemory, WithoutATemporaryFolderAPipeIsHeldInMemory) {
    ScratchDir dir;
    const std::string text = seededBytes(3 * kBlock + 5, 8);
    const std::string encodedText = encoded(text, kCode);
    for (const std::string& folder : {dir.path("missing"), std::string("/proc")}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(throughPipes({"encode"}, text, {"TMPDIR=" + folder}, dir) == encodedText);
        EXPECT_TRUE(throughPipes({"decode"}, encodedText, {"TMPDIR=" + folder}, dir) == text);
    }
}
