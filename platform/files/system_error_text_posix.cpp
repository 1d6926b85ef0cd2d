#include "platform/files/write_failure.h"

#include <cstring>

namespace orvelin::platform::files {

namespace {

// strerror_r comes in two forms; each overload takes one of them.
[[maybe_unused]] const char* messageOf(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* messageOf(const char* result, const char*) { return result; }

}  // namespace

std::string systemErrorText(int error) {
    char buffer[256] = {};
    const char* text = messageOf(::strerror_r(error, buffer, sizeof buffer), buffer);
    if (text && *text) return text;
    return "error " + std::to_string(error);
}

}  // namespace orvelin::platform::files
