#pragma once
// Test texts of any size holding every byte value, zero and line breaks
// included, in an order that repeats only after many kilobytes.

#include <cstddef>
#include <string>

namespace orvelin::testing {

inline std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace orvelin::testing
