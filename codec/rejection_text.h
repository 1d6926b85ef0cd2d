#pragma once
// What a refusal of the codec says to a person, in the program's language
// (UTF-8). The codec's functions return codes only; the window's boxes and
// the companion's error lines both take their words from here.

#include "codec/codec.h"

#include <string_view>

namespace orvelin::codec {

// For a rejection (anything but Outcome::Ok).
std::string_view rejectionText(Outcome rejection);

}  // namespace orvelin::codec
