#include "codec/text_codec.h"

#include "platform/memory/large_pages.h"

#include <cstring>

namespace orvelin::codec {

namespace {

// Compares the decoded text with `likely` as it comes; from the first byte
// where they differ it gathers the result itself, starting with the part
// they shared.
class LikelySink : public PlainSink {
public:
    LikelySink(const std::string* likely, std::string& out) : likely_(likely), out_(out) {}

    void begin(std::size_t sizeAtMost) override { sizeAtMost_ = sizeAtMost; }

    void take(const char* bytes, std::size_t size) override {
        if (!differs_) {
            if (likely_ != nullptr && size <= likely_->size() - matched_ &&
                std::memcmp(likely_->data() + matched_, bytes, size) == 0) {
                matched_ += size;
                return;
            }
            startOwnCopy();
        }
        out_.append(bytes, size);
    }

    // Once every piece is in: whether the result is `likely`; if not, `out`
    // holds it.
    bool finish() {
        if (!differs_ && likely_ != nullptr && matched_ == likely_->size()) return true;
        if (!differs_) startOwnCopy();
        return false;
    }

private:
    void startOwnCopy() {
        differs_ = true;
        out_.clear();
        out_.reserve(sizeAtMost_);
        platform::adviseLargePages(out_.data(), out_.capacity());
        if (matched_ > 0) out_.append(likely_->data(), matched_);
    }

    const std::string* likely_;
    std::string& out_;
    std::size_t sizeAtMost_ = 0;
    std::size_t matched_ = 0;
    bool differs_ = false;
};

CodingResult rejection(Outcome outcome, MessageOwner* owner, bool showMessages) {
    if (showMessages && owner != nullptr) owner->showCodecMessage(outcome);
    return CodingResult{true, false, {}};
}

// A rejected text comes back as it was, so the caller's editor loses nothing.
std::string textOrResult(const std::string& text, CodingResult&& result) {
    return result.rejected ? text : std::move(result.text);
}

}  // namespace

std::string EncodeText(MessageOwner* owner, const std::string& text,
                       std::string_view code, bool showMessages) {
    return textOrResult(text, EncodeForEditor(owner, text, code, showMessages, nullptr));
}

std::string DecodeText(MessageOwner* owner, const std::string& text,
                       std::string_view code, bool showMessages) {
    return textOrResult(text, DecodeForEditor(owner, text, code, showMessages, nullptr));
}

CodingResult EncodeForEditor(MessageOwner* owner, const std::string& text, std::string_view code,
                             bool showMessages, const std::string*) {
    CodingResult result;
    const Outcome outcome = encode(text, code, result.text);
    if (outcome != Outcome::Ok) return rejection(outcome, owner, showMessages);
    return result;
}

CodingResult DecodeForEditor(MessageOwner* owner, const std::string& text, std::string_view code,
                             bool showMessages, const std::string* likely) {
    CodingResult result;
    LikelySink sink(likely, result.text);
    const Outcome outcome = decodeInto(text, code, sink);
    if (outcome != Outcome::Ok) return rejection(outcome, owner, showMessages);
    result.sameAsLikely = sink.finish();
    return result;
}

}  // namespace orvelin::codec
