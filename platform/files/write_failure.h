#pragma once
// Why a save failed, in words the user can act on: the system's own text for
// the error, and the folder when the folder is what stood in the way.

#include <string>

namespace orvelin::platform::files {

enum class WriteStatus {
    Ok,
    CannotCreate,   // refused before any byte was written: the file or its temporary sibling cannot be
                    // created or opened, or the target is not a regular file; the old file is as it was
    WriteError,     // a write, the space reservation or the final sync failed; the old file is as it was
    PartlyWritten,  // a write in place failed after its first byte (an I/O error in the middle) and the old
                    // text could not be put back: the file holds part of the new text
};

struct WriteFailure {
    int error = 0;       // errno on POSIX, GetLastError() on Windows; 0 when there is none
    std::string reason;  // the system's text for it, UTF-8 ("Permission denied")
    std::string folder;  // the folder that refused, when it is the cause; empty otherwise
    std::string keptCopy;  // PartlyWritten: where the backup copy of the old text was kept, when there is one
};

// "Permission denied", or "Folder /srv/share: Permission denied" when the
// folder is the cause.
std::string describeWriteFailure(const WriteFailure& failure);

// The system's text for an error number (errno on POSIX, GetLastError() on
// Windows), in UTF-8.
std::string systemErrorText(int error);

}  // namespace orvelin::platform::files
