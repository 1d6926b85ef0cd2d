/*
 * Thin wrappers over pwrite, pread and fsync that retry a call interrupted by a signal and report
 * 0 or an error number; syncDirectory opens a folder only to sync it and ignores every failure.
 */
#include "platform/files/posix_io.h"

#include "platform/files/retry_on_eintr.h"
#include "platform/files/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvelin::platform::files {

namespace {
// Each pwrite asks for at most 2^30 bytes, so a 3 GiB text takes at least three calls.
constexpr std::size_t kLargestSingleWrite = std::size_t(1) << 30;
}

int writeAllAt(int fd, std::string_view bytes, std::uint64_t& offset) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), kLargestSingleWrite);
        const ssize_t n = retryOnEintr([&] { return ::pwrite(fd, bytes.data(), piece, static_cast<off_t>(offset)); });
        if (n < 0) return errno;
        if (n == 0) return EIO;  // a regular file takes at least one byte or says why not
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

long long readSomeAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    return retryOnEintr([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
}

int syncFile(int fd) {
    if (retryOnEintr([&] { return ::fsync(fd); }) == 0) return 0;
    // errno is still the one fsync set, since retryOnEintr returns at once on any other outcome.
    return (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS) ? 0 : errno;
}

void syncDirectory(const std::string& directory) {
    UniqueFd dir(retryOnEintr([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    // If the open fails, dir is invalid and nothing is synced.
    if (dir.valid()) (void)syncFile(dir.get());
}

}  // namespace orvelin::platform::files
