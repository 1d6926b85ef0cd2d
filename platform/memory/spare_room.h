#pragma once
// Capacity asked for beyond what a buffer holds, so that it can grow where
// it is (line breaks widened in place) instead of into a second buffer.

#include <cstddef>
#include <string>

namespace orvelin::platform {

// Gives `bytes` the capacity for `capacity` bytes when the system will set
// it aside. The room only spares a copy later: a refusal leaves `bytes` as
// it was and returns false. Room never written costs address space, not
// memory (on Windows it is committed, still untouched).
bool reserveIfSpared(std::string& bytes, std::size_t capacity);

}  // namespace orvelin::platform
