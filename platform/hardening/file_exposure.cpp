/*
 * Classifies an open file by its owner and its group and other mode bits, testing the most serious
 * case first; on Windows every file counts as private and reports no permission bits.
 */
#include "platform/hardening/file_exposure.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvelin::platform {

#ifdef _WIN32

FileExposure fileExposure(int) { return FileExposure::Private; }
unsigned filePermissions(int) { return 0; }

#else

FileExposure fileExposure(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return FileExposure::Private;
    if (info.st_uid != geteuid() && info.st_uid != 0) return FileExposure::OwnedByOther;
    // Write bits are tested before read bits, so a file with mode 0664 reports WritableByOthers.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return FileExposure::WritableByOthers;
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) return FileExposure::ReadableByOthers;
    return FileExposure::Private;
}

unsigned filePermissions(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0;
}

#endif

}  // namespace orvelin::platform
