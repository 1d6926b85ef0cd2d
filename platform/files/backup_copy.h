#pragma once
// The old text of a file that is about to be rewritten in place, kept whole
// on disk until the new text is: a crash, a kill or a power cut in the middle
// of the rewrite then costs nothing that the next save of the file cannot put
// back.
//
// The copy goes beside the file (".orvelin-backup-<inode>-<pid>-…", hidden,
// readable by its owner only), or, when that folder takes no new file, to a
// folder of ours on the same file system (the cache folder, /var/tmp or the
// temporary folder), which the recovery below looks in too. It is written
// unnamed, synced, and only then named, so a named backup is always whole;
// see save_leftovers.h for how a dead process's is told from a live one's.
#ifndef _WIN32

#include "platform/files/unique_fd.h"
#include "platform/files/write_failure.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace orvelin::platform::files {

class BackupCopy {
public:
    BackupCopy() = default;
    // Closes it; the copy stays on disk unless remove() was called, so that
    // an old text not put back is never lost.
    ~BackupCopy();
    BackupCopy(const BackupCopy&) = delete;
    BackupCopy& operator=(const BackupCopy&) = delete;

    // Copies the file at `target` (`st` its status) and syncs the copy.
    // WriteStatus::Ok, or CannotCreate (nowhere to put it, the old text
    // unreadable) or WriteError (no room for it), with `failure` saying why.
    WriteStatus make(const std::string& target, const struct stat& st, WriteFailure& failure);

    bool made() const { return fd_.valid(); }
    const std::string& path() const { return path_; }

    // Puts the old text back into the target open as `target`, cut to its
    // length and synced: 0, or the error.
    int putBack(int target) const;
    // The new text is whole: the copy goes.
    void remove();

private:
    std::string path_;
    std::string folder_;
    UniqueFd fd_;
    int slot_ = -1;
};

// Before a save of the existing file `target` (open for writing as
// `targetFd`, `st` its status): every backup copy of it that a dead process
// left is handled. When the file differs from the copy (the rewrite was cut
// short) the old text is put back from it; either way the copy is removed,
// and `notices` gets a line saying what was done. Temporary files of dead
// processes beside it go too. 0, or the error of a copy that could not be put
// back (it is then kept).
int recoverInterruptedSaves(const std::string& target, int targetFd, const struct stat& st,
                            std::vector<std::string>& notices);

}  // namespace orvelin::platform::files

#endif
