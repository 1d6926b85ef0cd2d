// Saving on POSIX: replace through a temporary sibling when that changes
// nothing but the contents, else rewrite in place after a backup copy of the
// old text, with the space reserved first (the rule is told in
// atomic_file_writer.h).
#include "platform/files/atomic_file_writer.h"

#include "platform/files/backup_copy.h"
#include "platform/files/file_metadata.h"
#include "platform/files/in_place_file.h"
#include "platform/files/posix_io.h"
#include "platform/files/retry_on_eintr.h"
#include "platform/files/save_files.h"
#include "platform/files/save_leftovers.h"
#include "platform/files/spool_file.h"
#include "platform/files/target_path.h"
#include "platform/files/temporary_sibling.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orvelin::platform::files {

namespace {

WriteFailure notRegularFile(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return systemFailure(EISDIR);
    WriteFailure failure;
    failure.reason = "not a regular file";
    return failure;
}

// A device, FIFO or folder in the target's place would be destroyed or
// hang us: only a regular file is opened, and the one opened must be the one
// looked at. O_RDWR where allowed: the space reservation some file systems
// emulate reads the file.
UniqueFd openExistingTarget(const std::string& path, struct stat& st, std::optional<WriteFailure>& refusal) {
    if (::stat(path.c_str(), &st) != 0) {
        refusal = systemFailure(errno);
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        refusal = notRegularFile(st);
        return UniqueFd();
    }
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(retryOnEintr([&] { return ::open(path.c_str(), O_RDWR | kFlags); }));
    if (!fd.valid() && errno == EACCES)
        fd = UniqueFd(retryOnEintr([&] { return ::open(path.c_str(), O_WRONLY | kFlags); }));
    if (!fd.valid()) {
        refusal = systemFailure(errno);
        return UniqueFd();
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino) {
        refusal = notRegularFile(opened);
        return UniqueFd();
    }
    st = opened;
    return fd;
}

}  // namespace

struct SaveFiles {
    std::string target;
    struct stat old {};                       // an existing target's status when the save began
    std::optional<TemporarySibling> sibling;  // Replace
    std::optional<InPlaceFile> inPlace;       // an existing target
    UniqueFd spool;                           // InPlaceSpooled
    BackupCopy backup;                        // in place: the old text until the new one is whole

    // A writer dropped half-way through a rewrite in place puts the old text back.
    ~SaveFiles() {
        std::string kept;
        if (backup.made() && inPlace && inPlace->touched()) (void)putOldTextBack(*this, kept);
        else backup.remove();
    }
};

void SaveFilesDeleter::operator()(SaveFiles* files) const noexcept { delete files; }

namespace {

// The step before the first byte goes in place.
WriteStatus backUp(SaveFiles& files, WriteFailure& failure) {
    return files.backup.make(files.target, files.old, failure);
}

}  // namespace

WriteStatus AtomicFileWriter::open(const std::string& path, std::uint64_t finalSize) {
    state_.reset();
    failure_ = WriteFailure();
    notices_.clear();
    if (path.empty()) return fail(WriteStatus::CannotCreate, systemFailure(ENOENT));
    const std::optional<SaveTarget> target = locateSaveTarget(path);
    if (!target) return fail(WriteStatus::CannotCreate, systemFailure(errno));

    auto state = std::make_unique<State>();
    state->files.reset(new SaveFiles);
    SaveFiles& files = *state->files;
    files.target = target->path;
    state->directory = directoryOf(target->path);
    state->targetExisted = target->exists;

    if (!target->exists) {
        removeDeadTemporaryFiles(state->directory);
        // A new file gets 0666 less the umask, as one created directly would.
        files.sibling.emplace(state->directory, 0666);
        if (!files.sibling->created())
            return fail(WriteStatus::CannotCreate, systemFailure(files.sibling->error(), state->directory));
        state_ = std::move(state);
        return status_ = WriteStatus::Ok;
    }

    struct stat old {};
    std::optional<WriteFailure> refusal;
    UniqueFd fd = openExistingTarget(target->path, old, refusal);
    if (refusal) return fail(WriteStatus::CannotCreate, *refusal);
    if (const int error = recoverInterruptedSaves(target->path, fd.get(), old, notices_); error != 0) {
        WriteFailure failure = systemFailure(error);
        failure.reason += " (putting back the old text a save that was interrupted left in a backup copy)";
        return fail(WriteStatus::CannotCreate, failure);
    }
    if (::fstat(fd.get(), &old) != 0) return fail(WriteStatus::CannotCreate, systemFailure(errno));
    files.old = old;
    if (old.st_nlink == 1) {
        files.sibling.emplace(state->directory, 0600);
        if (!files.sibling->created() || !carryOverMetadata(fd.get(), old, files.sibling->fd()))
            files.sibling.reset();
    }
    files.inPlace.emplace(std::move(fd), static_cast<std::uint64_t>(old.st_size));
    state_ = std::move(state);
    if (files.sibling) return status_ = WriteStatus::Ok;

    state_->mode = finalSize != kSizeUnknown ? State::Mode::InPlaceDirect : State::Mode::InPlaceSpooled;
    WriteFailure backupFailure;
    if (const WriteStatus status = backUp(files, backupFailure); status != WriteStatus::Ok)
        return fail(status, backupFailure);
    if (finalSize != kSizeUnknown) {
        if (const int error = files.inPlace->reserve(finalSize); error != 0)
            return fail(WriteStatus::WriteError, systemFailure(error));
        return status_ = WriteStatus::Ok;
    }
    std::string spoolFolder;
    files.spool = createSpoolFile(spoolFolder);
    if (!files.spool.valid()) return fail(WriteStatus::CannotCreate, systemFailure(errno, spoolFolder));
    return status_ = WriteStatus::Ok;
}

std::string AtomicFileWriter::temporaryPath() const {
    return state_ && state_->files->sibling ? state_->files->sibling->path() : std::string();
}

void AtomicFileWriter::removeTemporaryFilesNow() noexcept { removeAllTemporarySiblingsNow(); }

int appendHeld(SaveFiles& files, std::string_view bytes, std::uint64_t& held) {
    return writeAllAt(files.sibling ? files.sibling->fd() : files.spool.get(), bytes, held);
}

int writeInPlace(SaveFiles& files, std::string_view bytes) { return files.inPlace->write(bytes); }

bool inPlaceTouched(const SaveFiles& files) { return files.inPlace && files.inPlace->touched(); }

int syncSibling(SaveFiles& files) { return syncFile(files.sibling->fd()); }

int moveSiblingOntoTarget(SaveFiles& files, bool /*targetExisted*/) {
    const int error = files.sibling->moveOnto(files.target);
    if (error == 0) syncDirectory(directoryOf(files.target));
    return error;
}

// An existing target was opened in place when the save began; its old text
// is backed up now that it is to be rewritten after all.
int openTargetInPlace(SaveFiles& files) {
    WriteFailure failure;
    if (backUp(files, failure) != WriteStatus::Ok) return failure.error != 0 ? failure.error : EIO;
    return 0;
}

int rewriteFromHeld(SaveFiles& files, std::uint64_t held) {
    return files.inPlace->copyFrom(files.sibling ? files.sibling->fd() : files.spool.get(), held);
}

int finishInPlace(SaveFiles& files) {
    const int error = files.inPlace->finish();
    if (error == 0) files.backup.remove();  // the new text is whole on disk
    return error;
}

void removeSibling(SaveFiles& files) {
    if (files.sibling) files.sibling->remove();
    if (!inPlaceTouched(files)) files.backup.remove();
}

int putOldTextBack(SaveFiles& files, std::string& keptCopy) {
    keptCopy.clear();
    if (!files.backup.made()) return EIO;
    const int error = files.backup.putBack(files.inPlace->fd());
    if (error != 0) {
        keptCopy = files.backup.path();
        return error;
    }
    files.backup.remove();
    return 0;
}

int notOpenError() { return EBADF; }

void setLastSystemError(int error) { errno = error; }

}  // namespace orvelin::platform::files
