#pragma once
// Decoding piece by piece, for encoded texts too large to hold whole: the
// check, made from the only three places it looks at, and the plain
// characters of any run of groups. decode() in codec.h is built from the same
// steps.

#include "codec/position_table.h"
#include "codec/vector_kernels.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvelin::codec {

// Where an encoded text keeps its check part and what it says.
struct CheckPart {
    std::size_t bodyLength;
    std::int32_t expected;  // negative when a damaged text ends in a prefix and 0..33
};

// For a text of `size` characters (at least 1) from its last two; for a
// one-character text `beforeLast` is 0. Either prefix before the last
// character marks a two-character check part, whatever the digest's parity.
CheckPart locateCheckPart(std::size_t size, unsigned char beforeLast, unsigned char last);

// The check ties the text's first character to the one at bodyLength div 2;
// the code takes no part in it.
bool passesCheck(unsigned char first, unsigned char middle, const CheckPart& part);

class BodyDecoder {
public:
    // The code must be 6..10 characters long (checkInput() says so first).
    explicit BodyDecoder(std::string_view code);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = default;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes the groups that start in in[0 .. stop), the first of them the
    // body's pair number `firstPair`, one character per group, into `out`,
    // which must have room for outputRoom(stop) bytes. A group reads up to
    // four characters, and those at or past `size` read as 0: `size` must
    // reach stop + 3, or the end of the text (its check part included).
    // Returns the characters written; `next` is where the group after the
    // last one starts (stop .. stop + 3 for a well-formed text).
    std::size_t decodeBody(const unsigned char* in, std::size_t size, std::size_t stop, std::size_t firstPair,
                           unsigned char* out, std::size_t& next) const;

    // Every group is at least two characters long; the vector kernels may
    // write a little past their last character.
    static constexpr std::size_t outputRoom(std::size_t stop) { return (stop + 1) / 2 + vector::kOutputSlack; }

private:
    std::int32_t digest_;
    std::size_t codeLength_;
    PositionTable positions_;
};

}  // namespace orvelin::codec
