#pragma once
// The files one save works with, each system in its own terms: the temporary
// sibling that replaces the target, the spool that holds the bytes of a
// rewrite in place of unknown size, and the target opened in place. The order
// of the steps, and what a failure at each one means for the old file, are
// the same on every system (atomic_file_writer.cpp); how each step is done is
// the system's own (atomic_file_writer_posix.cpp, atomic_file_writer_windows.cpp).
// Every step returns 0 or the system's error number.

#include "platform/files/atomic_file_writer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvelin::platform::files {

struct SaveFiles;
struct SaveFilesDeleter {
    void operator()(SaveFiles* files) const noexcept;
};

struct AtomicFileWriter::State {
    enum class Mode { Replace, InPlaceDirect, InPlaceSpooled };

    Mode mode = Mode::Replace;
    std::string directory;  // UTF-8, for messages
    bool targetExisted = false;
    std::uint64_t held = 0;  // bytes in the sibling or the spool
    std::unique_ptr<SaveFiles, SaveFilesDeleter> files;
};

// The next bytes to the sibling when there is one, else to the spool.
int appendHeld(SaveFiles& files, std::string_view bytes, std::uint64_t& held);
int writeInPlace(SaveFiles& files, std::string_view bytes);
// Whether a byte of the new text has reached the target in place.
bool inPlaceTouched(const SaveFiles& files);

int syncSibling(SaveFiles& files);
// The sibling takes the target's place, and the folder is synced.
int moveSiblingOntoTarget(SaveFiles& files, bool targetExisted);
// After a sibling that could not take the target's place: the target opened
// for rewriting, when it is not open already.
int openTargetInPlace(SaveFiles& files);
// The held bytes (the sibling's or the spool's) copied into the target.
int rewriteFromHeld(SaveFiles& files, std::uint64_t held);
// The target cut to the bytes written and flushed.
int finishInPlace(SaveFiles& files);
// Nothing more goes to a temporary file that is no longer wanted; a backup
// copy goes too unless the target was touched and its old text is not back.
void removeSibling(SaveFiles& files);
// After a failure in place: the old text back from the backup copy, 0 when
// it is (the copy is then removed), else the error. `keptCopy` names the copy
// kept.
int putOldTextBack(SaveFiles& files, std::string& keptCopy);

// The error a call on a writer that is not open reports.
int notOpenError();
// Leaves the failure's error where the system's callers look for it.
void setLastSystemError(int error);

WriteFailure systemFailure(int error, std::string folder = std::string());

}  // namespace orvelin::platform::files
