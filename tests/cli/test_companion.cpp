// orvelin-codec as a whole process: what it writes, where, and its exit
// status. The expected encodings come from the codec called directly, so the
// companion is held to byte-compatibility with the window.

#include "codec_test_support.h"
#include "companion_process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

using namespace orvelin::testing;
namespace codec_test = orvelin::codec_test;

namespace {

// The codec's own messages, matched as substrings of stderr in the rejection test, so the
// companion must pass them through as these exact bytes. The first is the one for an empty text;
// the second is the one for a code of length 5, 11 or 0.
const std::string kEmptyText = "Нет данных, которые нужно кодировать";
const std::string kBadLength = "Пароль должен быть по длине не меньше 6 и не больше 10";
const std::string kNotEncoded =
    "Текст не является закодированным либо код испорчен.\nДекодирование не возможно!";

// Builds `rounds` copies of the byte values 0 to 255 in order. For example, 3 rounds give 768
// bytes, with zero bytes at offsets 0, 256 and 512.
std::string allByteValues(int rounds) {
    std::string bytes;
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    }
    return bytes;
}

// Each test gets a scratch folder of its own, which is removed with everything in it when the
// fixture goes.
class Companion : public ::testing::Test {
protected:
    ScratchDir dir;
};

}  // namespace

TEST_F(Companion, EveryByteValueSurvivesARoundTrip) {
    const std::string text = allByteValues(3);  // zero bytes included
    const std::string plain = dir.write("plain.bin", text);

    // The expected text comes from the codec called directly. A byte the companion altered or
    // dropped, such as a zero byte taken as a string's end, would show here as a mismatch.
    const Outcome encoded = runCompanion({{"encode", plain}, kCode, ""});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    EXPECT_EQ(encoded.out, codec_test::encoded(text, kCode));

    const std::string restored = dir.path("restored.bin");
    // The encoded text goes in as standard input and the plain text out through -o. Standard
    // output must therefore stay empty, and the file alone must hold all 768 bytes.
    const Outcome decoded = runCompanion({{"decode", "-o", restored}, kCode, encoded.out});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "");
    EXPECT_EQ(readFile(restored), text);
}

TEST_F(Companion, CodesAFileInPlace) {
    const std::string text = "in place\r\n";
    const std::string file = dir.write("note.txt", text);

    // Input and output name the same file. Only an encoding of the whole original text passes, so
    // the companion must have read all of it before the output replaced it.
    const Outcome run = runCompanion({{"encode", file, "-o", file}, kCode, ""});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(file), codec_test::encoded(text, kCode));
}

TEST_F(Companion, InputFromAPipeIsReadWhole) {
    // Larger than one read of a pipe, so the input buffer has to grow.
    const std::string text = codec_test::seededBytes(3 * 1024 * 1024 + 17, 12345);
    // The braces fill args, codeInEnv and input in declaration order. inputThroughPipe is set
    // afterwards because the braces leave it false.
    Invocation piped{{"encode"}, kCode, text};
    piped.inputThroughPipe = true;

    const Outcome encoded = runCompanion(piped);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    // EXPECT_TRUE on == keeps gtest from printing two strings of over three megabytes when they
    // differ.
    EXPECT_TRUE(encoded.out == codec_test::encoded(text, kCode));
}

TEST_F(Companion, TakesTheCodeAsTheWindowsFieldWouldHoldIt) {
    const std::string text = "Проверка связи\r\nline two";
    // Every case must give this encoding. So each source must turn the UTF-8 code into its
    // Windows-1251 bytes before coding.
    const std::string expected = codec_test::encoded(text, kCyrillicCodeBytes);
    const std::string otherCode = "1234567";
    // Keeps the cases meaningful. If otherCode coded the text the same way, the "more lines" and
    // "wins over the environment" cases would pass even with the wrong line or source chosen.
    ASSERT_NE(codec_test::encoded(text, otherCode), expected) << "the two codes must differ in effect";

    const struct {
        const char* source;
        std::optional<std::string> codeFile;
        std::optional<std::string> environment;
    } cases[] = {
        {"environment", std::nullopt, kCyrillicCode},
        {"code file, LF", kCyrillicCode + "\n", std::nullopt},
        {"code file, CRLF", kCyrillicCode + "\r\n", std::nullopt},
        {"code file, no line break", kCyrillicCode, std::nullopt},
        {"code file, more lines", kCyrillicCode + "\r\n" + otherCode + "\n", std::nullopt},
        {"code file with a byte order mark", "\xEF\xBB\xBF" + kCyrillicCode + "\r\n", std::nullopt},
        {"code file wins over the environment", kCyrillicCode + "\n", otherCode},
    };
    const std::string plain = dir.write("plain.txt", text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> args{"encode", plain};
        // Without --code-file the code can only come from ORVELIN_CODE. The last case sets both,
        // so it passes only if the file's first line is used.
        if (c.codeFile) {
            args.push_back("--code-file");
            args.push_back(dir.write("code.txt", *c.codeFile));
        }
        const Outcome run = runCompanion({args, c.environment, ""});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

TEST_F(Companion, RejectionPrintsTheCodecsMessageAndWritesNothing) {
    const struct {
        const char* command;
        std::string text;
        std::string code;
        std::string message;
    } cases[] = {
        {"encode", "", kCode, kEmptyText},
        {"decode", "", kCode, kEmptyText},
        {"encode", "some text", "12345", kBadLength},
        {"decode", "some text", "12345678901", kBadLength},
        {"encode", "some text", "", kBadLength},
        {"decode", "Hello", kCode, kNotEncoded},  // fails the check character
    };
    // This is written afresh before every -o run. A rejected run that truncated or replaced the
    // output file therefore shows up as changed content.
    const std::string precious = "kept as it was\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " \"" + c.text + "\" with \"" + c.code + "\"");

        // The same rejection is tried twice: once to standard output, which must stay empty, then
        // through -o, where the existing file must survive.
        const Outcome toStdout = runCompanion({{c.command}, c.code, c.text});
        // Status 1 marks a text or code the codec refused, as against the 2 for usage, code and
        // file errors in the next test.
        EXPECT_EQ(toStdout.status, 1);
        EXPECT_EQ(toStdout.out, "");
        EXPECT_NE(toStdout.err.find(c.message), std::string::npos) << toStdout.err;

        const std::string out = dir.write("existing.txt", precious);
        const Outcome toFile = runCompanion({{c.command, "-o", out}, c.code, c.text});
        EXPECT_EQ(toFile.status, 1);
        EXPECT_EQ(readFile(out), precious);
    }
}

TEST_F(Companion, UsageCodeAndFileErrorsExitWithTwo) {
    const std::string plain = dir.write("plain.txt", "some text");
    const std::string missing = dir.path("missing.txt");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::optional<std::string> code;
        std::string inMessage;
    } cases[] = {
        {"missing input file", {"encode", missing}, kCode, missing + "': No such file or directory"},
        {"input is a folder", {"decode", dir.path("")}, kCode, "Is a directory"},
        {"missing code file", {"encode", plain, "--code-file", missing}, std::nullopt, "missing.txt"},
        {"code outside the code page", {"encode", plain}, "caf\xC3\xA9" "12", "Windows-1251"},
        {"code not UTF-8", {"encode", plain}, "\xC3(abcdef", "UTF-8"},
        {"no code and no terminal", {"encode", plain}, std::nullopt, "ORVELIN_CODE"},
        {"output folder missing", {"encode", plain, "-o", dir.path("none/out.txt")}, kCode, "out.txt"},
        {"unknown option", {"encode", "--frobnicate", plain}, kCode, "--frobnicate"},
        {"no command", {}, kCode, "encode or decode"},
        {"unknown command", {"scramble", plain}, kCode, "scramble"},
        {"two input files", {"encode", plain, plain}, kCode, "more than one"},
        {"output without a name", {"encode", plain, "-o"}, kCode, "-o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case has some standard input, so a case that wrongly fell through to reading it
        // still ends. It must still exit with 2, name the fault, and write nothing to standard
        // output.
        const Outcome run = runCompanion({c.args, c.code, "standard input"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << run.err;
    }
}

// A name holding control characters reaches the terminal quoted as coreutils
// quotes it: an escape sequence in a name is shown, never acted on (it could
// retitle the terminal, or worse).
TEST_F(Companion, NamesInMessagesShowControlCharactersAsEscapes) {
    const struct {
        const char* what;
        std::string name;
        std::string shown;  // after the opening quote, which comes before the folder
    } cases[] = {
        {"escape sequence and bell", "x\x1B]0;pwned\a.txt", "x'$'\\033'']0;pwned'$'\\a''.txt'"},
        {"tab and quote", "don't\tx", "don'\\''t'$'\\t''x'"},
        {"C1 control (CSI)", "a\xC2\x9B" "2J", "a'$'\\302\\233''2J'"},
        {"not UTF-8", "caf\xE9", "caf'$'\\351'"},
        {"Cyrillic stays readable", "текст\n", "текст'$'\\n'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each name is tried three ways: as an input file, as a code file (with - taking the text
        // from standard input), and bare as given. The quoting must hold on every path that names
        // a file in an error.
        for (const auto& args : {std::vector<std::string>{"encode", dir.path(c.name)},
                                 std::vector<std::string>{"encode", "--code-file", dir.path(c.name), "-"},
                                 std::vector<std::string>{"encode", c.name}}) {
            const Outcome run = runCompanion({args, kCode, "text"});
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
            // A byte counts as raw if it is below 32 but not a line feed, or if it is DEL.
            const bool raw = std::any_of(run.err.begin(), run.err.end(), [](char byte) {
                const auto value = static_cast<unsigned char>(byte);
                return (value < 32 && value != '\n') || value == 127;
            });
            EXPECT_FALSE(raw) << run.err;
            // The C1 CSI arrives as the two UTF-8 bytes C2 9B, both above 127. The raw-byte check
            // above would let them through, so they are looked for separately.
            EXPECT_EQ(run.err.find("\xC2\x9B"), std::string::npos);
        }
    }
}

TEST_F(Companion, HelpStatesWhereTheCodeComesFrom) {
    // -h after the unknown option -x must still give help with status 0 and an empty stderr, just
    // as --help alone does.
    for (const auto& args : {std::vector<std::string>{"--help"},
                              std::vector<std::string>{"encode", "-x", "-h"}}) {
        const Outcome run = runCompanion({args, std::nullopt, ""});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("--code-file"), std::string::npos);
        EXPECT_NE(run.out.find("ORVELIN_CODE"), std::string::npos);
        EXPECT_NE(run.out.find("zero bytes"), std::string::npos);
    }
}

TEST_F(Companion, DashAsOutputIsStandardOutput) {
    const std::string text = "to standard output\r\n";
    const std::string plain = dir.write("plain.txt", text);
    // The short and the long spelling must both treat - as standard output rather than as a file
    // name.
    for (const auto& output : {std::vector<std::string>{"-o", "-"}, std::vector<std::string>{"--output=-"}}) {
        std::vector<std::string> args{"encode", plain};
        args.insert(args.end(), output.begin(), output.end());
        const Outcome run = runCompanion({args, kCode, ""});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, codec_test::encoded(text, kCode));
    }
    // After both runs the folder must hold only plain.txt. Any file named - that was created shows
    // up here.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plain.txt"}) << "a file named '-' was written";
}
