#pragma once
// What a replacement must carry over from the file it replaces for the swap
// to change nothing but the contents.
#ifndef _WIN32

#include <sys/stat.h>

namespace orvelin::platform::files {

// Gives `replacement` the owner, group and mode in `old`, and exactly the
// extended attributes (ACLs included) of the file open as `original`. False
// when any of it cannot be done, and the replacement must not be used.
bool carryOverMetadata(int original, const struct stat& old, int replacement);

}  // namespace orvelin::platform::files

#endif
