#pragma once
// The companion's two commands, encode and decode, and the run that picks
// one from the command line.

#include <cstddef>

namespace orvelin::cli {

// Input characters per piece when encoding in pieces: a whole number of
// position periods (390) and of the vector kernel's 16-character blocks,
// about 128 KiB, so that a piece and its groups stay in the processor's cache
// between being read, coded and written (measured: 1 MiB pieces take a third
// longer).
constexpr std::size_t kEncodePieceSize = 390 * 16 * 21;

// Encoded characters per piece when decoding a regular file in pieces: with
// the plain characters they give, they stay in the processor's second-level
// cache between being read, decoded and written.
constexpr std::size_t kDecodePieceSize = 256 * 1024;

// The whole of orvelin-codec: returns its exit status.
int runCompanion(int argc, const char* const* argv);

}  // namespace orvelin::cli
