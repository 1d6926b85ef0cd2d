// Where the session code comes from, and what is refused there: a code file
// that is not a regular file (refused at once, never waited on), a code that
// holds a control character, and the line breaks that end a code file's
// first line.

#include "codec_test_support.h"
#include "companion_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace orvelin::codec_test;
using namespace orvelin::testing;

namespace {

const std::string kText = "Some text to code\r\n";

// Each test codes a plain text kept in a scratch folder of its own.
class CodeSource : public ::testing::Test {
protected:
    ScratchDir dir;
    const std::string plain = dir.write("plain.txt", kText);
};

}  // namespace

// A FIFO would hold the companion in open() until a writer came; a device
// gives what it likes. Both are refused before anything is read.
TEST_F(CodeSource, CodeFileMustBeARegularFile) {
    const std::string fifo = dir.path("code.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a FIFO with no writer", fifo},
        {"a character device", "/dev/zero"},
        {"a folder", dir.path("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningCompanion companion({{"encode", plain, "--code-file", c.path}, std::nullopt, ""});
        ASSERT_TRUE(companion.exitsWithin(std::chrono::seconds(10))) << "still waiting after 10 s";
        const Outcome run = companion.finish();
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }
}

TEST_F(CodeSource, CodeFilesFirstLineEndsAtAnyLineBreak) {
    const struct {
        const char* what;
        std::string contents;
    } cases[] = {
        {"LF", kCode + "\nnext"},
        {"CR LF", kCode + "\r\nnext"},
        {"lone CR", kCode + "\rnext"},
        {"lone CR at the end", kCode + "\r"},
        {"CR CR LF", kCode + "\r\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run =
            runCompanion({{"encode", plain, "--code-file", dir.write("code.txt", c.contents)}, std::nullopt, ""});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, encoded(kText, kCode));
    }
}

// The window's field cannot hold a control character, so no code with one
// can be the window's code; whatever its source it is refused.
TEST_F(CodeSource, ACodeHoldingAControlCharacterIsRefused) {
    const struct {
        const char* what;
        std::string code;
        bool inFile;
    } cases[] = {
        {"tab in a code file", "secr\tet7\n", true},
        {"zero byte in a code file", std::string("secret\0" "7\n", 9), true},
        {"DEL in a code file", "secret7\x7f\n", true},
        {"escape in a code file", "\x1bsecret7\n", true},
        {"tab in the environment", "secret\t7", false},
        {"trailing line feed in the environment", "secret7\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"encode", plain};
        std::optional<std::string> environment;
        if (c.inFile) {
            args.insert(args.end(), {"--code-file", dir.write("code.txt", c.code)});
        } else {
            environment = c.code;
        }
        const Outcome run = runCompanion({args, environment, ""});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("control character"), std::string::npos) << run.err;
    }
}

// As ssh treats a private key file: a code file that others may change is
// refused before anything is coded, one they may only read is used with a
// one-line warning, and a private one without a word.
TEST_F(CodeSource, CodeFileOthersMayChangeIsRefusedAndOneTheyMayReadIsWarnedAbout) {
    const struct {
        mode_t mode;
        int status;
        const char* message;  // what stderr says; "" for nothing
    } cases[] = {
        {0600, 0, ""},
        {0400, 0, ""},
        {0640, 0, "warning: the code file 'code.txt' may be read by other users (mode 0640); chmod 600 'code.txt'"},
        {0604, 0, "warning: the code file 'code.txt' may be read by other users (mode 0604)"},
        {0620, 2, "the code file 'code.txt' may be changed by other users (mode 0620); make it private with: chmod 600"},
        {0602, 2, "may be changed by other users (mode 0602)"},
        {0666, 2, "may be changed by other users (mode 0666)"},
    };
    const std::string encodedOut = dir.path("out.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE("mode 0" + std::to_string(c.mode >> 6) + std::to_string((c.mode >> 3) & 7) +
                     std::to_string(c.mode & 7));
        dir.write("code.txt", kCode + "\n");
        ASSERT_EQ(chmod(dir.path("code.txt").c_str(), c.mode), 0);
        ::unlink(encodedOut.c_str());
        // Named as a user names it, from the folder it is in.
        const int status = runInShell("cd \"$1\" && \"$0\" encode plain.txt --code-file code.txt -o out.txt 2>err.txt",
                                      {dir.path("")});
        EXPECT_EQ(status, c.status);
        const std::string err = readFile(dir.path("err.txt"));
        if (*c.message == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        EXPECT_EQ(::access(encodedOut.c_str(), F_OK) == 0, c.status == 0);
    }
}

// A code file of another user could be changed by them whatever its mode.
TEST_F(CodeSource, CodeFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    const std::string code = dir.write("code.txt", kCode + "\n");
    ASSERT_EQ(chmod(code.c_str(), 0600), 0);
    ASSERT_EQ(chown(code.c_str(), 65534, 65534), 0);
    const Outcome run = runCompanion({{"encode", plain, "--code-file", code}, std::nullopt, ""});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("belongs to another user"), std::string::npos) << run.err;
}
