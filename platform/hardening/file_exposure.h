#pragma once
// Who else may change or read a file that holds a secret, as ssh asks of a
// private key file.

#include <sys/types.h>

namespace orvelin::platform {

enum class FileExposure {
    Private,           // only its owner (us, or root) may read or write it
    ReadableByOthers,  // its group or everyone may read it
    WritableByOthers,  // its group or everyone may write it
    OwnedByOther,      // it belongs to another user, who may write it
};

// Looks at the open file's owner and mode bits. Windows files carry their
// rights in access lists that no mode shows: they count as private there.
FileExposure fileExposure(int fd);

// The file's permission bits (0644), for messages; 0 where there are none.
unsigned filePermissions(int fd);

}  // namespace orvelin::platform
