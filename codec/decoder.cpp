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

void decodeBody(const BodyDecoder& decoder, const unsigned char* text, std::size_t size, std::size_t bodyLength,
                PlainSink& sink) {
    unsigned char buffer[BodyDecoder::outputRoom(kChunk)];
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < bodyLength;) {
        std::size_t next = 0;
        const std::size_t written =
            decoder.decodeBody(text + i, size - i, std::min(kChunk, bodyLength - i), pairs, buffer, next);
        sink.take(reinterpret_cast<const char*>(buffer), written);
        pairs += written;
        i += next;
    }
}

// The plain text gathered in a string, backed by large pages when big.
class StringSink : public PlainSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void begin(std::size_t sizeAtMost) override {
        out_.clear();
        out_.reserve(sizeAtMost);
        platform::adviseLargePages(out_.data(), out_.capacity());
    }
    void take(const char* bytes, std::size_t size) override { out_.append(bytes, size); }

private:
    std::string& out_;
};

}  // namespace

Outcome decodeInto(std::string_view text, std::string_view code, PlainSink& sink) {
    const Outcome outcome = checkInput(text, code);
    if (outcome != Outcome::Ok) return outcome;
    const auto* encoded = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const CheckPart part = locateCheckPart(size, size >= 2 ? encoded[size - 2] : 0, encoded[size - 1]);
    if (!passesCheck(encoded[0], encoded[part.bodyLength / 2], part)) return Outcome::NotEncoded;
    // Every group is at least two characters long.
    sink.begin(part.bodyLength / 2 + 1);
    decodeBody(BodyDecoder(code), encoded, size, part.bodyLength, sink);
    return Outcome::Ok;
}

Outcome decode(std::string_view text, std::string_view code, std::string& out) {
    if (viewsInto(text, out)) {
        std::string fresh;
        const Outcome outcome = decode(text, code, fresh);
        if (outcome == Outcome::Ok) out.swap(fresh);
        return outcome;
    }
    // The sink clears `out` only once the text has passed every check: a
    // rejection leaves it untouched.
    StringSink sink(out);
    return decodeInto(text, code, sink);
}

}  // namespace orvelin::codec
