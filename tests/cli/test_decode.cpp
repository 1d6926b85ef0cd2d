// Decoding as a Unix tool meets it: the encoded text may have gained a final
// line break (an editor, "echo >>"), which a correct encoding never holds,
// and it may come from a named file, a file as standard input or a pipe.

#include "codec/codec.h"
#include "companion_process.h"

#include <gtest/gtest.h>

#include <cstdint>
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
