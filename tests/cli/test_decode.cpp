// Decoding as a Unix tool meets it: the encoded text may have gained a final
// line break (an editor, "echo >>"), which a correct encoding never holds,
// and it may come from a named file, a file as standard input or a pipe.

#include "cli/commands.h"
#include "codec_test_support.h"
#include "companion_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace orvelin::codec_test;
using namespace orvelin::testing;

namespace {

Outcome decodeWith(const ScratchDir& dir, InputWay input, const std::string& encodedText) {
    return runCompanion(readingText({{"decode"}, kCode, ""}, input, encodedText, dir));
}

// Texts of several lengths, of every byte value.
std::vector<std::string> someTexts() {
    std::vector<std::string> texts;
    std::mt19937 random(99);
    for (const std::size_t size : {1, 2, 3, 17, 390, 5000}) texts.push_back(randomBytes(random, size));
    return texts;
}

}  // namespace

// Before, a line break at the end was taken as the check part: the text was
// refused with a message blaming the code, or, about once in 200, accepted
// with a wrong character added.
TEST(Decode, IgnoresBlanksAtTheEnd) {
    ScratchDir dir;
    const std::string tails[] = {"\n", "\r\n", " \r\n", "\t", std::string("\0\n", 2), "\n\n\n"};
    const std::vector<std::string> texts = someTexts();
    for (const InputWay input : kInputWays) {
        for (const std::string& tail : tails) {
            SCOPED_TRACE(std::string(describe(input)) + ", tail of " + std::to_string(tail.size()) + " bytes");
            for (const std::string& text : texts) {
                const Outcome run = decodeWith(dir, input, encoded(text, kCode) + tail);
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_TRUE(run.out == text);
            }
        }
    }
}

TEST(Decode, OnlyBlanksAreAnEmptyText) {
    ScratchDir dir;
    for (const InputWay input : kInputWays) {
        SCOPED_TRACE(describe(input));
        const Outcome run = decodeWith(dir, input, "\r\n \t\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Нет данных, которые нужно кодировать"), std::string::npos) << run.err;
    }
}

namespace {

// Many small values: escaped groups of three and four characters.
std::string escapeHeavyBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes = randomBytes(random, size);
    for (char& c : bytes) {
        if (random() % 3 == 0) c = static_cast<char>(random() % 40);
    }
    return bytes;
}

// Body characters changed where the check does not look: the text still
// passes, and decodes into what the codec makes of it.
std::string damagedInTheBody(std::string encoded) {
    for (std::size_t at = 7; at + 3 < encoded.size() / 2; at += encoded.size() / 7 + 1) {
        encoded[at] = static_cast<char>(at % 2 == 0 ? 96 : 146);
    }
    return encoded;
}

}  // namespace

// A regular file is decoded in pieces, without being held: the result must
// be the codec's whole-text decoding, whatever the size, even for texts whose
// groups straddle the pieces' ends and damaged ones.
TEST(Decode, InPiecesGivesTheWholeTextsDecoding) {
    using orvelin::cli::kDecodePieceSize;
    ScratchDir dir;
    const std::size_t plainSizes[] = {kDecodePieceSize / 4, kDecodePieceSize / 2 - 1, kDecodePieceSize, 3 * kDecodePieceSize / 2 + 7};
    for (const std::size_t size : plainSizes) {
        const std::string encodedText = encoded(escapeHeavyBytes(size, static_cast<std::uint32_t>(size)), kCode);
        for (const std::string& text : {encodedText, damagedInTheBody(encodedText)}) {
            const std::string expected = decoded(text, kCode);
            for (const InputWay input : kInputWays) {
                for (const bool toFile : {false, true}) {
                    SCOPED_TRACE(std::to_string(text.size()) + " characters from " + describe(input) +
                                 (toFile ? " to -o" : " to standard output"));
                    Invocation run = readingText({{"decode"}, kCode, ""}, input, text + "\r\n", dir);
                    const std::string out = dir.path("plain.out");
                    if (toFile) run.args.insert(run.args.end(), {"-o", out});
                    const Outcome outcome = runCompanion(run);
                    ASSERT_EQ(outcome.status, 0) << outcome.err;
                    ASSERT_TRUE((toFile ? readFile(out) : outcome.out) == expected);
                }
            }
        }
    }
}

// From a file or a pipe (which waits in a spool until its end is known),
// to -o or standard output: a text that fails the check writes nothing.
TEST(Decode, AFileFailingTheCheckWritesNothing) {
    ScratchDir dir;
    const std::string good = encoded(escapeHeavyBytes(3 * orvelin::cli::kDecodePieceSize, 3), kCode);
    std::string firstChanged = good;
    // The first character and the one in the middle take part in the check.
    firstChanged[0] = static_cast<char>(firstChanged[0] == 'A' ? 'B' : 'A');
    std::string middleChanged = good;
    char& middle = middleChanged[(good.size() - 1) / 2];
    middle = static_cast<char>(middle == 'A' ? 'B' : 'A');
    for (const std::string& text : {firstChanged, middleChanged}) {
        std::string plain;
        ASSERT_EQ(orvelin::codec::decode(text, kCode, plain), orvelin::codec::Outcome::NotEncoded);
        for (const InputWay input : kInputWays) {
            for (const bool toFile : {false, true}) {
                SCOPED_TRACE(std::string(describe(input)) + (toFile ? " to -o" : " to standard output"));
                const std::string out = dir.write("plain.out", "kept\r\n");
                Invocation run = readingText({{"decode"}, kCode, ""}, input, text, dir);
                if (toFile) run.args.insert(run.args.end(), {"-o", out});
                const Outcome outcome = runCompanion(run);
                EXPECT_EQ(outcome.status, 1);
                EXPECT_NE(outcome.err.find("Декодирование не возможно!"), std::string::npos) << outcome.err;
                EXPECT_EQ(outcome.out, "");
                EXPECT_EQ(readFile(out), "kept\r\n");
            }
        }
    }
}

// The places the check reads, and the pieces, count from where standard input
// stands, not from the file's start: here the shell has read a first line.
TEST(Decode, StandardInputMayStartPartWayIntoAFile) {
    ScratchDir dir;
    const std::string plain = escapeHeavyBytes(3 * orvelin::cli::kDecodePieceSize / 2, 11);
    const std::string file = dir.write("encoded.orv", "skipped line\n" + encoded(plain, kCode) + "\n");
    const std::string out = dir.path("plain.out");
    // $0 is the program, $1 the code file, $2 the input and $3 the output.
    const std::string script = "{ read -r line; \"$0\" decode --code-file \"$1\"; } < \"$2\" > \"$3\"";
    ASSERT_EQ(runInShell(script, {dir.write("code.txt", kCode), file, out}), 0);
    EXPECT_TRUE(readFile(out) == plain);
}
