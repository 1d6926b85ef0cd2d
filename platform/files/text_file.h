#pragma once
// Whole-file reading and writing for text files, and the access tests the
// file commands make. No Qt: the companion and the Windows build use it too.
// Paths are in the system's 8-bit file name encoding on POSIX (UTF-8 on
// Linux) and in UTF-8 on Windows, where the wide calls take them.

#include "platform/files/write_failure.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::platform::files {

// The operating system's access test: exists, may be read, may be written.
bool exists(const std::string& path);
bool mayRead(const std::string& path);
bool mayWrite(const std::string& path);

enum class ReadStatus {
    Ok,
    CannotOpen,  // missing, not a regular file, or unreadable
    TooLarge,    // larger than the limit; nothing was read into memory
};

// How much capacity `out` gets beyond the bytes read. Room that is never
// written costs address space only, not memory.
enum class ReadRoom {
    Exact,
    Double,  // for as many bytes again: the text may grow in place
};

// Reads a regular file whole, never blocking on a FIFO or device.
ReadStatus readRegularFile(const std::string& path, std::size_t limit, std::string& out,
                           ReadRoom room = ReadRoom::Exact);

// Replaces the file's contents with `bytes` under the rule AtomicFileWriter
// (atomic_file_writer.h) describes: through a temporary file beside it when
// that changes nothing else about the file, else in place with the new size
// reserved first. Writes through a symbolic link. `failure`, when given, says
// why a save failed.
// `notices`, when given, gets what was found and done about an earlier save
// of the file that was cut short (AtomicFileWriter::notices()).
WriteStatus replaceFileContents(const std::string& path, std::string_view bytes, WriteFailure* failure = nullptr,
                                std::vector<std::string>* notices = nullptr);

}  // namespace orvelin::platform::files
