#pragma once
// Whether the line-end scans over a whole text (counting, widening to
// CR LF) may use the processor's vector instructions. They are x86 ones,
// compiled function by function and chosen at run time, so the program
// still runs on any processor; elsewhere the plain loops serve.

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORVELIN_LINE_END_VECTORS 1
#include <immintrin.h>
#else
#define ORVELIN_LINE_END_VECTORS 0
#endif

namespace orvelin::editor {

// Tests turn the vector paths off to check the plain ones on the same machine.
void allowLineEndVectors(bool allow);
bool lineEndVectorsAllowed();

}  // namespace orvelin::editor
