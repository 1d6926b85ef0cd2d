// The fast codec against the literal rendering of the rules, on random
// texts, random codes and damaged or arbitrary encoded texts.

#include "codec_test_support.h"
#include "kernel_choice_fixture.h"
#include "reference_codec.h"

#include <gtest/gtest.h>

namespace orvelin::codec_test {
namespace {

using codec::Outcome;

void expectSameEncoding(const std::string& text, const std::string& code) {
    std::string fast = "stale";
    std::string literal = "stale";
    ASSERT_EQ(codec::encode(text, code, fast), reference::encode(text, code, literal));
    ASSERT_EQ(fast, literal) << "length " << text.size() << ", code length " << code.size();
}

void expectSameDecoding(const std::string& text, const std::string& code) {
    std::string fast = "stale";
    std::string literal = "stale";
    ASSERT_EQ(codec::decode(text, code, fast), reference::decode(text, code, literal));
    ASSERT_EQ(values(fast), values(literal)) << "length " << text.size();
}

// Random texts with many prefixes and small values, so that damaged groups
// of every shape and reads past the end are common.
std::string prefixHeavyBytes(std::mt19937& random, std::size_t size) {
    const int pool[] = {96, 146, 96, 146, 0, 1, 33, 34, 66, 130, 200, 255};
    std::string s = randomBytes(random, size);
    for (char& c : s)
        if (random() % 2) c = static_cast<char>(pool[random() % std::size(pool)]);
    return s;
}

// Makes a random text pass the check by fixing its last character, when
// the needed value is a character at all.
std::string passingCheck(std::string text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t m = text.size();
    const bool twoCharacterPart = m >= 2 && (at(m - 2) == 96 || at(m - 2) == 146);
    const std::size_t body = m - (twoCharacterPart ? 2 : 1);
    if (m == 1) return text;  // the last character is also the first
    const int expected = at(0) * at(body / 2) % 255 + (twoCharacterPart ? 34 : 0);
    if (expected <= 255) text[m - 1] = static_cast<char>(expected);
    return text;
}

// Each comparison runs with the vector kernels (where the processor has
// them) and with the portable loops alone.
class AgainstReference : public WithKernelChoice<bool> {
protected:
    bool vectorKernels() const override { return GetParam(); }
};

TEST(Reference, KeyDigest) {
    std::mt19937 random(1);
    for (int round = 0; round < 2000; ++round) {
        const std::string code = randomBytes(random, 6 + random() % 5);
        ASSERT_EQ(codec::KeyDigest(code), reference::keyDigest(code));
    }
}

TEST_P(AgainstReference, EncodesRandomTexts) {
    std::mt19937 random(2);
    for (int round = 0; round < 600; ++round) {
        const std::string code = randomBytes(random, 4 + random() % 9);
        const std::size_t length = round % 50 == 0 ? 5000 + random() % 20000 : random() % 700;
        expectSameEncoding(randomBytes(random, length), code);
    }
}

// Every character value at every position term, for every code length and
// both parities, and for the smallest and the largest digest.
TEST_P(AgainstReference, EncodesEveryCharacterAtEveryPositionTerm) {
    std::string text;
    for (int value = 0; value < 256; ++value)
        for (std::size_t p = 0; p < 390; ++p) text.push_back(static_cast<char>((value + p) % 256));
    std::vector<std::string> codes = {std::string(6, '\0'), std::string(10, '\xF9')};
    ASSERT_EQ(codec::KeyDigest(codes[0]), 0);
    ASSERT_EQ(codec::KeyDigest(codes[1]), 255 * 81 + 249 * 10);
    for (std::size_t length = 6; length <= 10; ++length)
        for (bool odd : {false, true}) codes.push_back(codeWithParity(length, odd));
    for (const std::string& code : codes) {
        expectSameEncoding(text, code);
        std::string encodedText;
        ASSERT_EQ(codec::encode(text, code, encodedText), Outcome::Ok);
        expectSameDecoding(encodedText, code);
    }
}

TEST_P(AgainstReference, DecodesDamagedEncodings) {
    std::mt19937 random(3);
    for (int round = 0; round < 1500; ++round) {
        const std::string code = randomBytes(random, 6 + random() % 5);
        std::string encodedText;
        ASSERT_EQ(codec::encode(randomBytes(random, 1 + random() % 400), code, encodedText), Outcome::Ok);
        // Changes, cuts and additions anywhere, the check part included.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < edits && !encodedText.empty(); ++k) {
            const std::size_t at = random() % encodedText.size();
            switch (random() % 4) {
            case 0: encodedText[at] = static_cast<char>(random() % 256); break;
            case 1: encodedText[at] = static_cast<char>(random() % 2 ? 96 : 146); break;
            case 2: encodedText.erase(at, 1); break;
            default: encodedText.insert(at, 1, static_cast<char>(random() % 256)); break;
            }
        }
        if (encodedText.empty()) continue;
        expectSameDecoding(encodedText, code);
        expectSameDecoding(passingCheck(encodedText), code);
    }
}

TEST_P(AgainstReference, DecodesArbitraryTexts) {
    std::mt19937 random(4);
    for (int round = 0; round < 3000; ++round) {
        const std::string code = randomBytes(random, 5 + random() % 7);
        const std::size_t length = round % 100 == 0 ? 9000 + random() % 9000 : 1 + random() % 40;
        const std::string text = round % 2 ? prefixHeavyBytes(random, length) : randomBytes(random, length);
        expectSameDecoding(text, code);
        expectSameDecoding(passingCheck(text), code);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, AgainstReference, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return kernelName(info.param); });

}  // namespace
}  // namespace orvelin::codec_test
