#pragma once
// Where a text of unknown length waits before it is written in place: an
// unnamed temporary file, which disappears with the process whatever ends it.
#ifndef _WIN32

#include "platform/files/unique_fd.h"

#include <string>

namespace orvelin::platform::files {

// In $TMPDIR, else /tmp; an invalid descriptor with errno set when that
// folder takes no file. `folder` names the folder tried.
UniqueFd createSpoolFile(std::string& folder);

}  // namespace orvelin::platform::files

#endif
