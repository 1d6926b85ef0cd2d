#pragma once
// Where a save's bytes belong, and the folder its temporary file goes to.

#include <optional>
#include <string>

namespace orvelin::platform::files {

// The folder part of a path ("." for a bare name).
std::string directoryOf(const std::string& path);

#ifndef _WIN32
struct SaveTarget {
    std::string path;     // symbolic links followed
    bool exists = false;  // false: the file (or the one a dangling link names) is still to be made
};

// Follows symbolic links, so a link stays a link and the file it names gets
// the text. Sets errno and returns nothing when the path cannot be followed.
std::optional<SaveTarget> locateSaveTarget(std::string path);
#endif

}  // namespace orvelin::platform::files
