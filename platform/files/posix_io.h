#pragma once
// The writes and syncs every POSIX save makes, each reporting the error it
// met (0 when none).
#ifndef _WIN32

#include <cstdint>
#include <string>
#include <string_view>

namespace orvelin::platform::files {

// Writes all of `bytes` at `offset`, going on after short writes, and moves
// `offset` past what was written, also when a write fails part-way.
int writeAllAt(int fd, std::string_view bytes, std::uint64_t& offset);

// Reads up to `size` bytes at `offset`; the count read, or -1 with errno.
long long readSomeAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// A file system that cannot sync has nothing more to flush; any other
// failure means the bytes may not be on disk.
int syncFile(int fd);

// Makes a rename in `directory` last; a failure here changes nothing for the user.
void syncDirectory(const std::string& directory);

}  // namespace orvelin::platform::files

#endif
