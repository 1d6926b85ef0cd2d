/*
 * Polls a condition every five milliseconds on the steady clock until it holds or the deadline
 * passes.
 */
#include "wait_until.h"

#include <thread>

namespace orvelin::testing {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // The condition is checked before the deadline, so even zero patience tries it once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace orvelin::testing
