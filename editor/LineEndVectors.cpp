/*
 * Holds a process-wide switch for the vector paths; it stays on until allowLineEndVectors(false).
 */
#include "LineEndVectors.h"

#include <atomic>

namespace orvelin::editor {

namespace {
std::atomic<bool> allowed{true};
}

void allowLineEndVectors(bool allow)
{
    allowed.store(allow, std::memory_order_relaxed);
}

bool lineEndVectorsAllowed()
{
    return allowed.load(std::memory_order_relaxed);
}

}  // namespace orvelin::editor
