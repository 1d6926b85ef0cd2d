#include "platform/files/in_place_file.h"

#include "platform/files/posix_io.h"
#include "platform/files/retry_on_eintr.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvelin::platform::files {

namespace {
constexpr std::size_t kCopyPiece = std::size_t(1) << 20;
}

InPlaceFile::InPlaceFile(UniqueFd fd, std::uint64_t oldSize) : fd_(std::move(fd)), oldSize_(oldSize) {}

int InPlaceFile::reserve(std::uint64_t size) {
    if (size == 0) return 0;
    // The file grows to `size` at once: past the size limit that fails here
    // with EFBIG, on a full disk with ENOSPC. Where the file system has no
    // fallocate, the C library writes a byte per block instead, which needs
    // the file open for reading too (EBADF when it is not): either way, no
    // reservation is to be had there, and the text is written without.
    const int error = retryErrorOnEintr(
        [&] { return ::posix_fallocate(fd_.get(), 0, static_cast<off_t>(size)); });
    if (error == 0) return 0;
    restoreOldSize();
    const bool noReservationHere = error == EOPNOTSUPP || error == EINVAL || error == ENOSYS || error == ENODEV ||
                                   error == EBADF;
    return noReservationHere ? 0 : error;
}

int InPlaceFile::write(std::string_view bytes) {
    const int error = writeAllAt(fd_.get(), bytes, written_);
    if (error != 0 && written_ == 0) restoreOldSize();
    return error;
}

int InPlaceFile::copyFrom(int source, std::uint64_t size) {
    if (const int error = reserve(size); error != 0) return error;
    const auto buffer = std::make_unique<char[]>(kCopyPiece);
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, size - at));
        const long long got = readSomeAt(source, buffer.get(), want, at);
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;  // the held copy cannot shrink
            if (written_ == 0) restoreOldSize();
            return error;
        }
        if (const int error = write(std::string_view(buffer.get(), static_cast<std::size_t>(got))); error != 0)
            return error;
        at += static_cast<std::uint64_t>(got);
    }
    return 0;
}

int InPlaceFile::finish() {
    if (retryOnEintr([&] { return ::ftruncate(fd_.get(), static_cast<off_t>(written_)); }) != 0) return errno;
    cut_ = true;
    return syncFile(fd_.get());
}

// A reservation that grew the file is taken back; the old bytes were never touched.
void InPlaceFile::restoreOldSize() {
    struct stat st {};
    if (::fstat(fd_.get(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) != oldSize_)
        (void)retryOnEintr([&] { return ::ftruncate(fd_.get(), static_cast<off_t>(oldSize_)); });
}

}  // namespace orvelin::platform::files
