#pragma once
// An existing file rewritten where it is, so its owner, group, mode, links
// and attributes stay: the new size is reserved first, then the bytes go in
// from the start, then the file is cut to its new length and synced.
#ifndef _WIN32

#include "platform/files/unique_fd.h"

#include <cstdint>
#include <string_view>

namespace orvelin::platform::files {

class InPlaceFile {
public:
    // `fd` is the target, open for writing without truncation; `oldSize` its size.
    InPlaceFile(UniqueFd fd, std::uint64_t oldSize);

    // Reserves room for `size` bytes, so that neither a full disk nor the file
    // size limit can stop the writes that follow. 0, or the error; on an error
    // the file is as it was. A file system that cannot reserve (some network
    // and FUSE ones) is written without.
    int reserve(std::uint64_t size);

    // Writes the next bytes: 0, or the error. When nothing reached the file
    // yet, it is put back as it was.
    int write(std::string_view bytes);

    // Copies `size` bytes of `source` from its start, after reserving room.
    int copyFrom(int source, std::uint64_t size);

    // Cuts the file to the bytes written and syncs it: 0, or the error.
    int finish();

    // Whether a byte of the new text has reached the file.
    bool touched() const { return written_ > 0 || cut_; }

    int fd() const { return fd_.get(); }

private:
    void restoreOldSize();

    UniqueFd fd_;
    std::uint64_t oldSize_;
    std::uint64_t written_ = 0;
    bool cut_ = false;  // finish() cut the file
};

}  // namespace orvelin::platform::files

#endif
