#pragma once
// Inputs for the codec and editor benchmarks: plain Russian and English
// prose in Windows-1251 with CR LF line breaks, random bytes 1..255, and a
// file of line ends only.

#include <cstddef>
#include <string>

namespace orvelin::bench {

std::string plainText(std::size_t size);
std::string randomText(std::size_t size);
// A file's bytes of nothing but line ends: CR LF, then a lone LF, over and
// over. Opened, every lone LF becomes a CR LF, so a third more bytes and a
// row for every 1.5 bytes of the file (about 45 million rows at 64 MiB).
std::string loneBreakFile(std::size_t size);

}  // namespace orvelin::bench
