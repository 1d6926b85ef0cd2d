#pragma once
// The editor's goals measured with the real main window: Open, Encode,
// Decode, undo, select all + copy and Save of plain text at 1 to 112 MiB,
// the latency of a keystroke, Ctrl+End and scrolling, and peak memory, next
// to memcpy, read() of the file, stock QPlainTextEdit and dd of the same
// bytes; Open, a keystroke and peak memory of a file of line ends only up to
// 64 MiB; Open alone of 200 and 256 MiB.
//
//   editor_bench --goals [--sizes 1,16,64,112] [--stock-up-to 16] [--open-200] [--open-256]

#include <cstddef>

namespace orvelin::bench {

int runGoals(int argc, char** argv);

// In a fresh process: Open, Encode, Decode and undo of `size` bytes of plain
// text from `path`; prints the resident high-water mark.
int runPeakChild(std::size_t size, const char* path);

// In a fresh process: Open of `path`, Encode, undo, then Decode of the encoded
// text (brought back by redo); prints the high-water mark and the resident
// memory after each.
int runPeakStepsChild(const char* path);

}  // namespace orvelin::bench
