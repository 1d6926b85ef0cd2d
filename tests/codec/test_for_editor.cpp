// The calls the editor makes: a decoded text handed over piece by piece is
// the text decode() gathers, and a Decode compared with a text the editor
// holds reports it as the same only when it is, byte for byte, and otherwise
// gives the whole result wherever the two part.

#include "codec_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace orvelin::codec_test {
namespace {

class GatheringSink : public codec::PlainSink {
public:
    void begin(std::size_t sizeAtMost) override {
        ++begins;
        bound = sizeAtMost;
    }
    void take(const char* bytes, std::size_t size) override {
        EXPECT_EQ(begins, 1);
        EXPECT_GT(size, 0u);
        largestPiece = std::max(largestPiece, size);
        text.append(bytes, size);
    }
    int begins = 0;
    std::size_t bound = 0;
    std::size_t largestPiece = 0;
    std::string text;
};

const char* const kCode = "kljuch-42";

TEST(DecodeInto, HandsOverWhatDecodeGathers) {
    std::mt19937 random(5);
    for (const std::size_t length : {std::size_t(1), std::size_t(4097), std::size_t(300000)}) {
        const std::string plain = randomBytes(random, length);
        const std::string coded = encoded(plain, kCode);
        GatheringSink sink;
        ASSERT_EQ(codec::decodeInto(coded, kCode, sink), codec::Outcome::Ok);
        EXPECT_TRUE(sink.text == plain) << length;
        EXPECT_GE(sink.bound, plain.size());
        EXPECT_LE(sink.largestPiece, std::size_t(32 * 1024));
    }
    GatheringSink untouched;
    EXPECT_EQ(codec::decodeInto("not encoded at all", kCode, untouched), codec::Outcome::NotEncoded);
    EXPECT_EQ(untouched.begins, 0);
}

// `likely` against the true result: the same, cut short, longer, or
// different at the start, at a piece boundary, in the middle and at the end.
TEST(DecodeForEditor, TakesTheLikelyTextOnlyWhenItIsTheResult) {
    std::mt19937 random(11);
    const std::string plain = randomBytes(random, 100000);
    const std::string coded = encoded(plain, kCode);
    const auto changedAt = [&](std::size_t at) {
        std::string text = plain;
        text[at] = static_cast<char>(text[at] ^ 0x20);
        return text;
    };
    const struct {
        const char* name;
        std::string likely;
    } cases[] = {
        {"the result", plain},
        {"cut short", plain.substr(0, plain.size() - 1)},
        {"empty", std::string()},
        {"longer", plain + "x"},
        {"differs at the start", changedAt(0)},
        {"differs after 16 KiB", changedAt(16 * 1024)},
        {"differs in the middle", changedAt(plain.size() / 2)},
        {"differs at the end", changedAt(plain.size() - 1)},
    };
    for (const auto& c : cases) {
        RecordingOwner owner;
        const codec::CodingResult result = codec::DecodeForEditor(&owner, coded, kCode, true, &c.likely);
        EXPECT_FALSE(result.rejected) << c.name;
        EXPECT_EQ(result.sameAsLikely, c.likely == plain) << c.name;
        if (!result.sameAsLikely) EXPECT_TRUE(result.text == plain) << c.name;
        else EXPECT_TRUE(result.text.empty()) << c.name;
        EXPECT_TRUE(owner.shown.empty()) << c.name;
    }
    const codec::CodingResult without = codec::DecodeForEditor(nullptr, coded, kCode, true, nullptr);
    EXPECT_FALSE(without.sameAsLikely);
    EXPECT_TRUE(without.text == plain);
}

// A refusal shows its box once and copies nothing back.
TEST(CodingForEditor, RefusalsShowOneBoxAndCopyNothing) {
    const std::string text = "plain words, not encoded";
    for (const bool decode : {false, true}) {
        RecordingOwner owner;
        const auto run = decode ? &codec::DecodeForEditor : &codec::EncodeForEditor;
        const codec::CodingResult refused = run(&owner, decode ? text : std::string(), kCode, true, &text);
        EXPECT_TRUE(refused.rejected);
        EXPECT_FALSE(refused.sameAsLikely);
        EXPECT_TRUE(refused.text.empty());
        ASSERT_EQ(owner.shown.size(), 1u);
        EXPECT_EQ(owner.shown[0], decode ? codec::Outcome::NotEncoded : codec::Outcome::EmptyText);
        const codec::CodingResult quiet = run(&owner, text, "short", false, nullptr);
        EXPECT_TRUE(quiet.rejected);
        EXPECT_EQ(owner.shown.size(), 1u);
    }
}

}  // namespace
}  // namespace orvelin::codec_test
