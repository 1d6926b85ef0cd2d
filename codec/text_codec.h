#pragma once
// The codec as the windows call it: the owner window shows the rejection box,
// and a rejected text comes back unchanged.

#include "codec.h"

#include <string>

namespace orvelin::codec {

// Whatever owns the codec's message boxes: the main window in the program,
// a recording fake in tests. It words the box for the rejection it is given.
class MessageOwner {
public:
    virtual ~MessageOwner() = default;
    virtual void showCodecMessage(Outcome rejection) = 0;
};

std::string EncodeText(MessageOwner* owner, const std::string& text,
                       std::string_view code, bool showMessages);
std::string DecodeText(MessageOwner* owner, const std::string& text,
                       std::string_view code, bool showMessages);

// What a coding command gives the editor, without copying what it holds.
struct CodingResult {
    bool rejected = false;       // the box was shown; the text stays as it is
    bool sameAsLikely = false;   // the result is byte for byte `likely`
    std::string text;            // otherwise, the result
};

// EncodeText and DecodeText for the editor: a rejected text is not copied
// back. `likely` (may be null) is a text the editor holds that the result
// may well be: the text the last Encode replaced. Decode compares its result
// with it as it is made and holds a copy of its own only from where they
// differ, so coding a big text back and forth holds each text once. Encode
// makes every result anew (it reads its own result back to finish it).
CodingResult EncodeForEditor(MessageOwner* owner, const std::string& text, std::string_view code,
                             bool showMessages, const std::string* likely);
CodingResult DecodeForEditor(MessageOwner* owner, const std::string& text, std::string_view code,
                             bool showMessages, const std::string* likely);

}  // namespace orvelin::codec
