#pragma once
// Waiting for what another process does, by looking again every few
// milliseconds.

#include <chrono>
#include <functional>

namespace orvelin::testing {

// Whether `condition` holds within `patience`.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience);

}  // namespace orvelin::testing
