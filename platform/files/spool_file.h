#pragma once
// Where a text of unknown length waits before it is written in place: an
// unnamed temporary file, which disappears with the process whatever ends it.
#ifndef _WIN32

#include "platform/files/unique_fd.h"

#include <string>

namespace orvelin::platform::files {

// In $TMPDIR, else /tmp; an invalid descriptor with errno set when neither
// takes a file. `folder` tells which was tried last.
UniqueFd createSpoolFile(std::string& folder);

}  // namespace orvelin::platform::files

#endif
