/*
 * Makes and later reclaims an on-disk copy of a file's old text before the file is rewritten in
 * place. BackupCopy::make opens the target and checks that it is still the caller's inode. It then
 * creates an unnamed locked file beside the target, or failing that in a private folder on the
 * same file system, copies and syncs the old text, and only then names the copy. putBack and
 * putOldTextBack write a copy over the target, truncate it and sync it. recoverInterruptedSaves
 * looks through the same folders for copies left by dead processes and either drops them or
 * restores from them.
 */
#include "platform/files/backup_copy.h"

#include "platform/files/posix_io.h"
#include "platform/files/retry_on_eintr.h"
#include "platform/files/save_files.h"
#include "platform/files/save_leftovers.h"
#include "platform/files/target_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace orvelin::platform::files {

namespace {

// One piece is 1 MiB. copy_file_range asks for 64 pieces (64 MiB) per call.
constexpr std::size_t kPiece = std::size_t(1) << 20;

// Copies `from` from its start into `to` from its start until `from` ends:
// 0, or the error; `copied` says how far it got. The kernel copies (and
// shares blocks where the file system can); plain reads and writes where it
// cannot.
int copyWhole(int from, int to, std::uint64_t& copied) {
    copied = 0;
#ifdef __linux__
    for (;;) {
        // Both offsets are rebuilt from `copied` on each pass, so a fallback after a partial
        // kernel copy resumes exactly where the kernel stopped.
        auto in = static_cast<loff_t>(copied);
        auto out = static_cast<loff_t>(copied);
        const ssize_t n = retryOnEintr([&] { return ::copy_file_range(from, &in, to, &out, kPiece * 64, 0); });
        if (n == 0) return 0;
        if (n < 0) {
            // These errors mean the kernel cannot copy between this pair of files, so the plain
            // loop below takes over from `copied`.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
                break;
            return errno;
        }
        copied += static_cast<std::uint64_t>(n);
    }
#endif
    const auto buffer = std::make_unique<char[]>(kPiece);
    for (;;) {
        const long long got = readSomeAt(from, buffer.get(), kPiece, copied);
        if (got < 0) return errno;
        if (got == 0) return 0;
        // writeAllAt advances `at`, and `copied` takes it only after a full write.
        std::uint64_t at = copied;
        if (const int error = writeAllAt(to, std::string_view(buffer.get(), static_cast<std::size_t>(got)), at);
            error != 0)
            return error;
        copied = at;
    }
}

// Whether two open files hold the same bytes.
bool sameBytes(int a, int b) {
    struct stat first {};
    struct stat second {};
    // A size mismatch settles the answer without reading anything.
    if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0 || first.st_size != second.st_size) return false;
    const auto left = std::make_unique<char[]>(kPiece);
    const auto right = std::make_unique<char[]>(kPiece);
    for (std::uint64_t at = 0;;) {
        const long long got = readSomeAt(a, left.get(), kPiece, at);
        if (got < 0) return false;
        // When `a` ends, `b` must end at the same offset too: a one-byte read there must return 0.
        if (got == 0) return readSomeAt(b, right.get(), 1, at) == 0;
        std::size_t have = 0;
        // Reads of `b` may come back short, so they repeat until they match `got`. If `b` ends
        // early (0), the files differ.
        while (have < static_cast<std::size_t>(got)) {
            const long long more = readSomeAt(b, right.get() + have, static_cast<std::size_t>(got) - have, at + have);
            if (more <= 0) return false;
            have += static_cast<std::size_t>(more);
        }
        if (!std::equal(left.get(), left.get() + got, right.get())) return false;
        at += static_cast<std::uint64_t>(got);
    }
}

// A folder of ours for backups away from the target: made when `make`, and
// used only when it is a real folder that only we may enter.
std::optional<std::string> privateFolder(const std::string& path, bool make) {
    // EEXIST is accepted so an existing folder is reused, but it must still pass the checks below.
    if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    // lstat refuses a symlink. The folder must belong to the effective user and have no group or
    // other bits; for example, 0755 & 077 = 055 is refused.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // Only absolute values count; unset, empty or relative values give an empty string.
    return value && *value == '/' ? std::string(value) : std::string();
}

// The folders away from the target a backup may go to, on the target's file
// system only: a copy there is as lasting as the file itself, and the space
// it takes is the space a full disk would lack.
std::vector<std::string> backupFoldersElsewhere(dev_t device, bool make) {
    std::vector<std::string> candidates;
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty() && !environment("HOME").empty()) cache = environment("HOME") + "/.cache";
    // For uid 1000 this gives "/orvelin-1000", e.g. /var/tmp/orvelin-1000.
    const std::string own = "/orvelin-" + std::to_string(static_cast<unsigned long>(::geteuid()));
    if (!cache.empty()) candidates.push_back(cache + "/orvelin");
    candidates.push_back("/var/tmp" + own);
    const std::string tmp = environment("TMPDIR");
    candidates.push_back((tmp.empty() ? std::string("/tmp") : tmp) + own);

    std::vector<std::string> folders;
    for (const std::string& candidate : candidates) {
        // Only a folder on the target's file system is made.
        struct stat parent {};
        // The parent's device is checked before privateFolder may create anything, so no folder is
        // made on another file system.
        if (::stat(directoryOf(candidate).c_str(), &parent) != 0 || parent.st_dev != device) continue;
        const std::optional<std::string> folder = privateFolder(candidate, make);
        struct stat st {};
        // The folder is checked again because it may itself be a mount point. Duplicates, e.g.
        // TMPDIR=/var/tmp, are kept once.
        if (folder && ::stat(folder->c_str(), &st) == 0 && st.st_dev == device &&
            std::find(folders.begin(), folders.end(), *folder) == folders.end())
            folders.push_back(*folder);
    }
    return folders;
}

// The old text back into `target` from `backup`, cut to its length, synced.
int putOldTextBack(int backup, int target) {
    std::uint64_t copied = 0;
    if (const int error = copyWhole(backup, target, copied); error != 0) return error;
    // Truncating to `copied` drops any tail of a longer, partly written new text.
    if (retryOnEintr([&] { return ::ftruncate(target, static_cast<off_t>(copied)); }) != 0) return errno;
    return syncFile(target);
}

// These errors mean there is no room, which make() reports as WriteError rather than CannotCreate.
bool noRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

// The file itself is left on disk; only its signal listing goes.
BackupCopy::~BackupCopy() { unlistForSignals(slot_); }

WriteStatus BackupCopy::make(const std::string& target, const struct stat& st, WriteFailure& failure) {
    UniqueFd source(retryOnEintr(
        [&] { return ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    struct stat opened {};
    // A target whose inode or device no longer matches `st` is reported as ESTALE, so the copy is
    // never made of a different file.
    if (!source.valid() || ::fstat(source.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
        opened.st_dev != st.st_dev) {
        const int error = source.valid() ? ESTALE : errno;
        failure = systemFailure(error);
        failure.reason += " (reading the old text for a backup copy)";
        return WriteStatus::CannotCreate;
    }

    const std::string beside = directoryOf(target);
    std::vector<std::string> folders{beside};
    std::string named;
    UniqueFd copy = createLockedFile(beside, 0600, named);
    // errno from the attempt beside the target is kept for the report.
    const int refusedBeside = copy.valid() ? 0 : errno;
    // No room beside the target means no room on that file system, so the folders elsewhere, all
    // on the same device, are not tried.
    if (!copy.valid() && !noRoom(refusedBeside)) {
        for (const std::string& folder : backupFoldersElsewhere(st.st_dev, true)) {
            copy = createLockedFile(folder, 0600, named);
            if (copy.valid()) {
                folders.push_back(folder);
                break;
            }
        }
    }
    if (!copy.valid()) {
        if (noRoom(refusedBeside)) {
            failure = systemFailure(refusedBeside);
            return WriteStatus::WriteError;
        }
        // The error reported is the one from beside the target, not from the folders tried
        // elsewhere.
        failure = systemFailure(refusedBeside, beside);
        failure.reason += "; no other folder on its file system takes a backup copy of the old text,"
                          " so the file was left as it was";
        return WriteStatus::CannotCreate;
    }
    // This is the target's folder, or the folder elsewhere that took the copy.
    folder_ = folders.back();

    std::uint64_t copied = 0;
    int error = copyWhole(source.get(), copy.get(), copied);
    if (error == 0) error = syncFile(copy.get());
    // The copy is named only after it is synced, and the name carries the target's inode, which
    // recovery matches against `parsed.target`.
    if (error == 0) error = nameFile(copy.get(), named, folder_ + "/" + backupFileName(st.st_ino));
    if (error != 0) {
        // A name given before the failure is removed so no incomplete copy stays named.
        if (!named.empty()) ::unlink(named.c_str());
        failure = systemFailure(error);
        return noRoom(error) ? WriteStatus::WriteError : WriteStatus::CannotCreate;
    }
    syncDirectory(folder_);  // the copy's name must outlast a power cut
    path_ = named;
    fd_ = std::move(copy);
    // slot_ is kept so remove() and the destructor can unlist the path.
    slot_ = listForSignals(path_);
    return WriteStatus::Ok;
}

int BackupCopy::putBack(int target) const { return putOldTextBack(fd_.get(), target); }

void BackupCopy::remove() {
    // Removing a copy that was never made, or was already removed, does nothing.
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    unlistForSignals(slot_);
    slot_ = -1;
    path_.clear();
    fd_.reset();
}

int recoverInterruptedSaves(const std::string& target, int targetFd, const struct stat& st,
                            std::vector<std::string>& notices) {
    std::vector<std::string> folders{directoryOf(target)};
    // Recovery looks in the same folders as make(), but creates none.
    for (const std::string& folder : backupFoldersElsewhere(st.st_dev, false)) folders.push_back(folder);
    // A separate read-only descriptor is used for comparing. If it cannot be opened, every copy is
    // treated as cut short and put back.
    UniqueFd reader(retryOnEintr([&] { return ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));

    for (const std::string& folder : folders) {
        removeDeadTemporaryFiles(folder);
        const UniqueFd dirFd = openFolder(folder);
        if (!dirFd.valid()) continue;
        std::vector<std::string> backups;
        for (const Leftover& leftover : listLeftovers(dirFd.get()))
            if (leftover.parsed.backup && leftover.parsed.target == st.st_ino) backups.push_back(leftover.name);
        // Sorting by name gives a fixed order when several copies exist.
        std::sort(backups.begin(), backups.end());
        for (const std::string& name : backups) {
            UniqueFd backup;
            // Copies whose process is still alive are skipped. `backup` comes back open for the
            // checks below.
            if (!leftByDeadProcess(dirFd.get(), name, *parseLeftoverName(name), backup)) continue;
            const std::string path = folder + "/" + name;
            // A file we may not read cannot be compared: it is taken as cut short.
            if (reader.valid() && sameBytes(reader.get(), backup.get())) {
                notices.push_back("a save of " + quoted(target) +
                                  " was interrupted before it changed the file; its backup copy " + quoted(path) +
                                  " was removed");
            } else {
                // On a failed restore, the function returns at once: this copy and any later ones
                // stay on disk.
                if (const int error = putOldTextBack(backup.get(), targetFd); error != 0) return error;
                notices.push_back("a save of " + quoted(target) +
                                  " was interrupted and left it partly written; its old text was put back from"
                                  " the backup copy " + quoted(path));
            }
            ::unlinkat(dirFd.get(), name.c_str(), 0);
            // Syncing the folder makes the removal of the name last through a power cut.
            syncDirectory(folder);
        }
    }
    return 0;
}

}  // namespace orvelin::platform::files
