#pragma once
// The text codec: a text of 8-bit characters and a session code in, the
// encoded text (or the plain text) out. No user interface here: a refusal is
// a result code, and whoever shows or prints messages words them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvelin::codec {

// What a coding call came to. Every value but Ok is a rejection.
enum class Outcome {
    Ok,
    EmptyText,      // nothing to code
    BadCodeLength,  // the code is not 6..10 characters long
    NotEncoded,     // decode only: the check part does not match
};

constexpr std::size_t kMinCodeLength = 6;
constexpr std::size_t kMaxCodeLength = 10;

constexpr bool isUsableCodeLength(std::size_t length) {
    return length >= kMinCodeLength && length <= kMaxCodeLength;
}

// The digest of a code of 6..10 characters (0 for any other length, which no
// coding call accepts); the parity of the result decides the pair order.
std::int32_t KeyDigest(std::string_view code);

// Upper bound of the encoded length of n characters.
constexpr std::size_t maxEncodedSize(std::size_t n) { return 4 * n + 2; }

// The length encode() would give, found without encoding (a count from small
// tables, and two groups coded for the check part): a caller that cannot
// hold a result that long can refuse before the work. 0 when encode() would
// refuse the text or the code.
std::size_t encodedSize(std::string_view text, std::string_view code);

// On Ok, `out` holds the result; on a rejection `out` is left untouched.
// `out` may be reused between calls to save allocations.
Outcome encode(std::string_view text, std::string_view code, std::string& out);
Outcome decode(std::string_view text, std::string_view code, std::string& out);

// Takes a decoded text piece by piece, in order.
class PlainSink {
public:
    virtual ~PlainSink() = default;
    // Called once, before any piece: the text will be at most `size` bytes.
    virtual void begin(std::size_t sizeAtMost) = 0;
    virtual void take(const char* bytes, std::size_t size) = 0;
};

// decode(), with the plain text handed to `sink` as it is made, pieces of at
// most 32 KiB, instead of gathered in a string: a caller can compare it with
// a text it holds rather than hold a second copy. On a rejection the sink is
// not called.
Outcome decodeInto(std::string_view text, std::string_view code, PlainSink& sink);

}  // namespace orvelin::codec
