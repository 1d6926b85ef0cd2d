/*
 * Computes the code digest and checks the text and code before any coding call.
 */
#include "codec/codec.h"

#include "codec/input_check.h"

namespace orvelin::codec {

std::int32_t KeyDigest(std::string_view code) {
    const std::size_t length = code.size();
    if (!isUsableCodeLength(length)) return 0;
    // The first character takes no part in the sum.
    std::int32_t sum = 0;
    for (std::size_t i = 1; i < length; ++i)
        sum += static_cast<unsigned char>(code[i]) % 10;
    const std::int32_t middle = static_cast<unsigned char>(code[length / 2]);
    // For example, "abcdef" sums b..f as 8+9+0+1+2 = 20 and has middle 'd' (100), so the digest is
    // 255*20 + 100*6 = 5700.
    return 255 * sum + middle * static_cast<std::int32_t>(length);
}

Outcome checkInput(std::string_view text, std::string_view code) {
    if (text.empty()) return Outcome::EmptyText;
    if (!isUsableCodeLength(code.size())) return Outcome::BadCodeLength;
    return Outcome::Ok;
}

}  // namespace orvelin::codec
