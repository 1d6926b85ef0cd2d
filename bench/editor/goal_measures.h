#pragma once
// The editor's goals measured with the real main window: Open, Encode,
// Decode, undo, select all + copy and Save of plain text at 1 to 112 MiB,
// the latency of a keystroke, Ctrl+End and scrolling, and peak memory, next
// to memcpy, stock QPlainTextEdit and dd of the same bytes.
//
//   editor_bench --goals [--sizes 1,16,64,112] [--stock-up-to 16] [--open-256]

#include <cstddef>

namespace orvelin::bench {

int runGoals(int argc, char** argv);

// In a fresh process: Open, Encode, Decode and undo of `size` bytes of plain
// text from `path`; prints the resident high-water mark.
int runPeakChild(std::size_t size, const char* path);

}  // namespace orvelin::bench
