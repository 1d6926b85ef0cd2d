#pragma once
// A file's new contents written piece by piece, for results too large to hold
// whole. One rule for every save, like a careful editor's "backup copy when
// needed":
//
// - Replace: the new bytes go to a temporary file beside the target, which
//   takes the target's place only once every byte is on disk. Chosen only when
//   that changes nothing else about the file: the folder lets us create the
//   temporary file, the file has one link, the replacement can be given the
//   file's owner, group and mode, and every extended attribute (ACLs included)
//   can be carried over. Until commit() the old file is untouched; a failure or
//   a writer dropped early leaves the old file as it was and nothing beside it.
// - In place: otherwise the target itself is rewritten, as a plain write
//   does, so owner, group, mode, links and attributes stay. First a backup
//   copy of the old text is made and synced (backup_copy.h; on POSIX), so that
//   the old text stays whole on disk until the new one is: when the copy
//   cannot be made anywhere the save is refused before the file is touched.
//   Then the new size is reserved, so a full disk or the file size limit fails
//   before the first byte is written (WriteError, old file as it was); then
//   every write is checked, the file is cut to the new length and synced, and
//   the copy is removed. A failure after the first byte (an I/O error in the
//   middle, or a copy-on-write file system running out of space although the
//   reservation succeeded) puts the old text back from the copy (WriteError);
//   only when that fails too is the file left partly written (PartlyWritten,
//   the copy kept and named in the failure). A process killed meanwhile leaves
//   the copy, which the next save of the file finds (see notices()). When the
//   final size is not given to open(), the bytes are first held in an unnamed
//   temporary file and the target is rewritten at commit(); a caller that ends
//   on signals should hold them off while commit() runs.
//
// Temporary files are made without a name where the file system allows, so a
// kill leaves nothing; what a dead process left under a name is removed by the
// next save beside it (save_leftovers.h). A new file is always created through
// a temporary file, so it appears whole or not at all. Symbolic links are
// followed: the file they name gets the text.

#include "platform/files/write_failure.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::platform::files {

class AtomicFileWriter {
public:
    static constexpr std::uint64_t kSizeUnknown = std::numeric_limits<std::uint64_t>::max();

    AtomicFileWriter();
    ~AtomicFileWriter();  // removes the temporary file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Checks that the target may be written, chooses between replacing it and
    // writing it in place, and creates the temporary file or reserves the
    // space. `finalSize`, when known, lets a write in place go straight to the
    // target. Every call sets errno to the failure's error (POSIX).
    WriteStatus open(const std::string& path, std::uint64_t finalSize = kSizeUnknown);

    // Appends to the new contents. After a failure every later call fails
    // too, so a caller may check only the last one.
    WriteStatus write(std::string_view bytes);

    // Puts the new contents on disk and in the target's place.
    WriteStatus commit();

    // Why the last failed call failed.
    const WriteFailure& failure() const { return failure_; }

    // What open() found and did about saves of the target that a dead process
    // left unfinished, one line each ("a save of 'x' was interrupted…");
    // empty when there were none.
    const std::vector<std::string>& notices() const { return notices_; }

    // Whether the target is written in place rather than replaced.
    bool writesInPlace() const;

    // The temporary file beside the target while it has a name (empty
    // otherwise: none, or one made unnamed), for a caller that wants to name it.
    std::string temporaryPath() const;

    // Removes every named temporary file and backup copy of every writer
    // still open. Only unlink() is called, so a signal handler may call this
    // (SIGINT, SIGTERM, SIGHUP in the companion) before the process ends; the
    // targets stay as they were, provided the signals are held off while
    // commit() runs, so that no backup copy goes while its target is rewritten.
    static void removeTemporaryFilesNow() noexcept;

private:
    struct State;
    WriteStatus fail(WriteStatus status, WriteFailure failure);
    WriteStatus failInPlace(int error);
    WriteStatus finished();

    std::unique_ptr<State> state_;
    WriteStatus status_ = WriteStatus::CannotCreate;  // until open() succeeds
    WriteFailure failure_;
    std::vector<std::string> notices_;
};

}  // namespace orvelin::platform::files
