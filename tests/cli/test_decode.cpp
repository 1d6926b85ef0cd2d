// Decoding as a Unix tool meets it: the encoded text may have gained a final
// line break (an editor, "echo >>"), which a correct encoding never holds,
// and it may come from a named file, a file as standard input or a pipe.

#include "cli/commands.h"
#include "codec/codec.h"
#include "companion_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using orvelin::testing::Invocation;
using orvelin::testing::Outcome;
using orvelin::testing::runCompanion;
using orvelin::testing::ScratchDir;

namespace {

const std::string kCode = "secret7";

enum class Input { NamedFile, StandardInputFile, StandardInputPipe };
const Input kInputs[] = {Input::NamedFile, Input::StandardInputFile, Input::StandardInputPipe};
const char* nameOf(Input input) {
    switch (input) {
    case Input::NamedFile: return "named file";
    case Input::StandardInputFile: return "file as standard input";
    default: return "pipe";
    }
}

Outcome decodeWith(const ScratchDir& dir, Input input, const std::string& encoded) {
    Invocation run{{"decode"}, kCode, input == Input::NamedFile ? "" : encoded};
    if (input == Input::NamedFile) run.args.push_back(dir.write("encoded.orv", encoded));
    run.inputThroughPipe = input == Input::StandardInputPipe;
    return runCompanion(run);
}

std::string encodedByCodec(const std::string& text) {
    std::string out;
    EXPECT_EQ(orvelin::codec::encode(text, kCode, out), orvelin::codec::Outcome::Ok);
    return out;
}

// Texts of several lengths, of every byte value.
std::vector<std::string> someTexts() {
    std::vector<std::string> texts;
    std::uint32_t state = 99;
    for (const std::size_t size : {1, 2, 3, 17, 390, 5000}) {
        std::string text(size, '\0');
        for (char& c : text) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        texts.push_back(text);
    }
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
    for (const Input input : kInputs) {
        for (const std::string& tail : tails) {
            SCOPED_TRACE(std::string(nameOf(input)) + ", tail of " + std::to_string(tail.size()) + " bytes");
            for (const std::string& text : texts) {
                const Outcome run = decodeWith(dir, input, encodedByCodec(text) + tail);
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_TRUE(run.out == text);
            }
        }
    }
}

TEST(Decode, OnlyBlanksAreAnEmptyText) {
    ScratchDir dir;
    for (const Input input : kInputs) {
        SCOPED_TRACE(nameOf(input));
        const Outcome run = decodeWith(dir, input, "\r\n \t\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Нет данных, которые нужно кодировать"), std::string::npos) << run.err;
    }
}

namespace {

std::string varied(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Many small values: escaped groups of three and four characters.
        c = static_cast<char>((seed >> 24) % 3 == 0 ? (seed >> 16) % 40 : seed >> 24);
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

std::string decodedByCodec(const std::string& encoded) {
    std::string out;
    EXPECT_EQ(orvelin::codec::decode(encoded, kCode, out), orvelin::codec::Outcome::Ok);
    return out;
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
        const std::string encoded = encodedByCodec(varied(size, static_cast<std::uint32_t>(size)));
        for (const std::string& text : {encoded, damagedInTheBody(encoded)}) {
            const std::string expected = decodedByCodec(text);
            for (const Input input : kInputs) {
                for (const bool toFile : {false, true}) {
                    SCOPED_TRACE(std::to_string(text.size()) + " characters from " + nameOf(input) +
                                 (toFile ? " to -o" : " to standard output"));
                    Invocation run{{"decode"}, kCode, input == Input::NamedFile ? "" : text + "\r\n"};
                    if (input == Input::NamedFile) run.args.push_back(dir.write("encoded.orv", text + "\r\n"));
                    run.inputThroughPipe = input == Input::StandardInputPipe;
                    const std::string out = dir.path("plain.out");
                    if (toFile) run.args.insert(run.args.end(), {"-o", out});
                    const Outcome outcome = runCompanion(run);
                    ASSERT_EQ(outcome.status, 0) << outcome.err;
                    ASSERT_TRUE((toFile ? orvelin::testing::readFile(out) : outcome.out) == expected);
                }
            }
        }
    }
}

TEST(Decode, AFileFailingTheCheckWritesNothing) {
    ScratchDir dir;
    std::string encoded = encodedByCodec(varied(100000, 3));
    encoded[0] = static_cast<char>(encoded[0] == 'A' ? 'B' : 'A');  // the first character takes part in the check
    const std::string out = dir.write("plain.out", "kept\r\n");
    const Outcome outcome = runCompanion({{"decode", dir.write("encoded.orv", encoded), "-o", out}, kCode, ""});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("Декодирование не возможно!"), std::string::npos) << outcome.err;
    EXPECT_EQ(orvelin::testing::readFile(out), "kept\r\n");
}

// The places the check reads, and the pieces, count from where standard input
// stands, not from the file's start: here the shell has read a first line.
TEST(Decode, StandardInputMayStartPartWayIntoAFile) {
    ScratchDir dir;
    const std::string plain = varied(3 * orvelin::cli::kDecodePieceSize / 2, 11);
    const std::string file = dir.write("encoded.orv", "skipped line\n" + encodedByCodec(plain) + "\n");
    const std::string codeFile = dir.write("code.txt", kCode);
    const std::string out = dir.path("plain.out");
    // $0 is the program, $1 the code file, $2 the input and $3 the output.
    const std::string script = "{ read -r line; \"$0\" decode --code-file \"$1\"; } < \"$2\" > \"$3\"";
    const std::string command = "sh -c '" + script + "' '" + orvelin::testing::companionPath() + "' '" + codeFile +
                                "' '" + file + "' '" + out + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(orvelin::testing::readFile(out) == plain);
}
