#pragma once
// A system call interrupted by a signal before it did anything is simply made
// again; every such call of the program and the companion goes through here.

#include <cerrno>

namespace orvelin::platform::files {

// For calls that return -1 and set errno on failure.
template <class Call>
auto retryOnEintr(Call call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR)) return result;
    }
}

// For calls that return the error number itself (posix_fallocate).
template <class Call>
int retryErrorOnEintr(Call call) {
    for (;;) {
        const int error = call();
        if (error != EINTR) return error;
    }
}

}  // namespace orvelin::platform::files
