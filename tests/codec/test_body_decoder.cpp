// Decoding piece by piece, as the companion does with a large file, must give
// exactly what the reference decoding of the whole text gives, wherever the
// pieces end: inside an escaped group, across the vector kernels' 64-character
// blocks and the 390-pair period, and in damaged texts whose prefixes stand
// out of place.

#include "codec/body_decoder.h"
#include "codec_test_support.h"
#include "kernel_choice_fixture.h"
#include "reference_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orvelin::codec_test {
namespace {

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Checks the three places, then decodes pieces of `piece` body characters,
// each handed over in a buffer of exactly the characters a reader has in hand
// (the piece and the three after it, or up to the end), so that a read past
// them shows under the sanitizers. None when the check refuses the text.
std::optional<std::string> decodeInPieces(const std::string& text, const std::string& code, std::size_t piece) {
    const auto* e = bytesOf(text);
    const std::size_t m = text.size();
    const codec::CheckPart part = codec::locateCheckPart(m, m >= 2 ? e[m - 2] : 0, e[m - 1]);
    if (!codec::passesCheck(e[0], e[part.bodyLength / 2], part)) return std::nullopt;
    const codec::BodyDecoder decoder(code);
    std::string plain;
    std::size_t pairs = 0;
    for (std::size_t offset = 0; offset < part.bodyLength;) {
        const std::size_t inHand = std::min(piece + 3, m - offset);
        const bool last = offset + inHand == m;
        const std::size_t stop = last ? part.bodyLength - offset : std::min(piece, part.bodyLength - offset);
        const std::vector<unsigned char> bytes(e + offset, e + offset + inHand);
        std::vector<unsigned char> room(codec::BodyDecoder::outputRoom(stop));
        std::size_t next = 0;
        const std::size_t written = decoder.decodeBody(bytes.data(), bytes.size(), stop, pairs, room.data(), next);
        EXPECT_LE(written, (stop + 1) / 2);
        EXPECT_GE(next, stop);
        plain.append(reinterpret_cast<const char*>(room.data()), written);
        pairs += written;
        offset += next;
    }
    return plain;
}

// A valid encoding with body characters changed at random, the first, the
// middle one and the last two left alone so that the check still passes.
std::string damaged(std::string encoded, std::mt19937& random, int changes) {
    const std::size_t body = encoded.size() - 2;
    std::uniform_int_distribution<std::size_t> where(1, body - 2);
    const int awkward[] = {96, 146, 0, 255, 34, 130};
    for (int k = 0; k < changes; ++k) {
        const std::size_t at = where(random);
        if (at == body / 2 || at == (body + 1) / 2) continue;
        encoded[at] = static_cast<char>(k % 2 == 0 ? awkward[random() % 6] : random() % 256);
    }
    return encoded;
}

class DecodeByPieces : public KernelsAndParities {};

TEST_P(DecodeByPieces, GivesTheReferenceDecodingOfTheWholeText) {
    std::mt19937 random(20261212);
    for (std::size_t codeLength : {6u, 7u, 10u}) {
        const std::string code = codeWithParity(codeLength, oddDigest());
        std::vector<std::string> texts;
        for (std::size_t size : {1u, 2u, 3u, 200u, 5000u}) {
            std::string encoded;
            // Small values are escaped: groups of three and four characters.
            ASSERT_EQ(reference::encode(randomBytes(random, size, 0, 40) + randomBytes(random, size), code, encoded),
                      codec::Outcome::Ok);
            texts.push_back(encoded);
            if (encoded.size() > 8) texts.push_back(damaged(encoded, random, 1 + static_cast<int>(size / 50)));
        }
        texts.push_back(randomBytes(random, 3000));  // most likely refused by the check
        for (const std::string& text : texts) {
            std::string expected;
            const bool accepted = reference::decode(text, code, expected) == codec::Outcome::Ok;
            for (std::size_t piece : {1u, 2u, 5u, 63u, 64u, 65u, 390u, 1001u, 4096u}) {
                SCOPED_TRACE("code length " + std::to_string(codeLength) + ", " + std::to_string(text.size()) +
                             " characters in pieces of " + std::to_string(piece));
                const std::optional<std::string> plain = decodeInPieces(text, code, piece);
                ASSERT_EQ(plain.has_value(), accepted);
                if (accepted) {
                    ASSERT_TRUE(*plain == expected);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KernelsAndParities, DecodeByPieces, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         KernelsAndParities::name);

}  // namespace
}  // namespace orvelin::codec_test
