#include "codec/body_decoder.h"
#include "codec/codec.h"
#include "codec/input_check.h"
#include "codec/output_overlap.h"
#include "platform/memory/large_pages.h"

#include <algorithm>

namespace orvelin::codec {

namespace {

// Encoded characters decoded per round; their plain characters fit a buffer
// that stays in the processor's cache.
constexpr std::size_t kChunk = 32 * 1024;

void appendBody(const BodyDecoder& decoder, const unsigned char* text, std::size_t size, std::size_t bodyLength,
                std::string& out) {
    unsigned char buffer[BodyDecoder::outputRoom(kChunk)];
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < bodyLength;) {
        std::size_t next = 0;
        const std::size_t written =
            decoder.decodeBody(text + i, size - i, std::min(kChunk, bodyLength - i), pairs, buffer, next);
        out.append(reinterpret_cast<const char*>(buffer), written);
        pairs += written;
        i += next;
    }
}

}  // namespace

Outcome decode(std::string_view text, std::string_view code, std::string& out) {
    const Outcome outcome = checkInput(text, code);
    if (outcome != Outcome::Ok) return outcome;
    const auto* encoded = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const CheckPart part = locateCheckPart(size, size >= 2 ? encoded[size - 2] : 0, encoded[size - 1]);
    if (!passesCheck(encoded[0], encoded[part.bodyLength / 2], part)) return Outcome::NotEncoded;
    if (viewsInto(text, out)) {
        std::string fresh;
        decode(text, code, fresh);
        out.swap(fresh);
        return Outcome::Ok;
    }
    out.clear();
    // Every group is at least two characters long.
    out.reserve(part.bodyLength / 2 + 1);
    platform::adviseLargePages(out.data(), out.capacity());
    appendBody(BodyDecoder(code), encoded, size, part.bodyLength, out);
    return Outcome::Ok;
}

}  // namespace orvelin::codec
