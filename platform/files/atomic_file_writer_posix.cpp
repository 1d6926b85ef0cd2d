// Saving on POSIX: replace through a temporary sibling when that changes
// nothing but the contents, else rewrite in place with the space reserved
// first (the rule is told in atomic_file_writer.h).
#include "platform/files/atomic_file_writer.h"

#include "platform/files/file_metadata.h"
#include "platform/files/in_place_file.h"
#include "platform/files/posix_io.h"
#include "platform/files/retry_on_eintr.h"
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

WriteFailure systemFailure(int error, std::string folder = std::string()) {
    return WriteFailure{error, systemErrorText(error), std::move(folder)};
}

WriteFailure notRegularFile(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return systemFailure(EISDIR);
    return WriteFailure{0, "not a regular file", std::string()};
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

struct AtomicFileWriter::State {
    enum class Mode { Replace, InPlaceDirect, InPlaceSpooled };

    std::string target;
    std::string directory;
    bool targetExisted = false;
    Mode mode = Mode::Replace;
    std::optional<TemporarySibling> sibling;  // Replace
    std::optional<InPlaceFile> inPlace;       // an existing target
    UniqueFd spool;                           // InPlaceSpooled
    std::uint64_t held = 0;                   // bytes in the sibling or the spool
};

WriteStatus AtomicFileWriter::fail(WriteStatus status, WriteFailure failure) {
    status_ = status;
    failure_ = std::move(failure);
    // Nothing more goes to a temporary file that is no longer wanted.
    if (state_ && state_->sibling) state_->sibling->remove();
    errno = failure_.error;
    return status_;
}

WriteStatus AtomicFileWriter::open(const std::string& path, std::uint64_t finalSize) {
    state_.reset();
    failure_ = WriteFailure();
    if (path.empty()) return fail(WriteStatus::CannotCreate, systemFailure(ENOENT));
    const std::optional<SaveTarget> target = locateSaveTarget(path);
    if (!target) return fail(WriteStatus::CannotCreate, systemFailure(errno));

    auto state = std::make_unique<State>();
    state->target = target->path;
    state->directory = directoryOf(target->path);
    state->targetExisted = target->exists;

    if (!target->exists) {
        // A new file gets 0666 less the umask, as one created directly would.
        state->sibling.emplace(state->directory, 0666);
        if (!state->sibling->created())
            return fail(WriteStatus::CannotCreate, systemFailure(state->sibling->error(), state->directory));
        state_ = std::move(state);
        return status_ = WriteStatus::Ok;
    }

    struct stat old {};
    std::optional<WriteFailure> refusal;
    UniqueFd fd = openExistingTarget(target->path, old, refusal);
    if (refusal) return fail(WriteStatus::CannotCreate, *refusal);
    if (old.st_nlink == 1) {
        state->sibling.emplace(state->directory, 0600);
        if (!state->sibling->created() || !carryOverMetadata(fd.get(), old, state->sibling->fd()))
            state->sibling.reset();
    }
    state->inPlace.emplace(std::move(fd), static_cast<std::uint64_t>(old.st_size));
    state_ = std::move(state);
    if (state_->sibling) return status_ = WriteStatus::Ok;

    if (finalSize != kSizeUnknown) {
        state_->mode = State::Mode::InPlaceDirect;
        if (const int error = state_->inPlace->reserve(finalSize); error != 0)
            return fail(WriteStatus::WriteError, systemFailure(error));
        return status_ = WriteStatus::Ok;
    }
    state_->mode = State::Mode::InPlaceSpooled;
    std::string spoolFolder;
    state_->spool = createSpoolFile(spoolFolder);
    if (!state_->spool.valid()) return fail(WriteStatus::CannotCreate, systemFailure(errno, spoolFolder));
    return status_ = WriteStatus::Ok;
}

WriteStatus AtomicFileWriter::write(std::string_view bytes) {
    if (status_ != WriteStatus::Ok) return status_;
    if (!state_) return fail(WriteStatus::WriteError, systemFailure(EBADF));  // already committed
    State& state = *state_;
    switch (state.mode) {
    case State::Mode::Replace:
        if (const int error = writeAllAt(state.sibling->fd(), bytes, state.held); error != 0)
            return fail(WriteStatus::WriteError, systemFailure(error));
        break;
    case State::Mode::InPlaceSpooled:
        if (const int error = writeAllAt(state.spool.get(), bytes, state.held); error != 0)
            return fail(WriteStatus::WriteError, systemFailure(error));
        break;
    case State::Mode::InPlaceDirect:
        if (const int error = state.inPlace->write(bytes); error != 0)
            return fail(state.inPlace->touched() ? WriteStatus::PartlyWritten : WriteStatus::WriteError,
                        systemFailure(error));
        break;
    }
    return status_;
}

WriteStatus AtomicFileWriter::commit() {
    if (status_ != WriteStatus::Ok) return status_;
    if (!state_) return fail(WriteStatus::WriteError, systemFailure(EBADF));  // already committed
    State& state = *state_;
    int source = -1;  // held bytes still to be copied in place
    if (state.mode == State::Mode::Replace) {
        if (const int error = syncFile(state.sibling->fd()); error != 0)
            return fail(WriteStatus::WriteError, systemFailure(error));
        const int error = state.sibling->moveOnto(state.target);
        if (error == 0) {
            syncDirectory(state.directory);
            return finished();
        }
        // A name that cannot be replaced (a file mounted over, say) can still be rewritten.
        if (!state.targetExisted) return fail(WriteStatus::CannotCreate, systemFailure(error, state.directory));
        source = state.sibling->fd();
    }
    if (state.mode == State::Mode::InPlaceSpooled) source = state.spool.get();
    InPlaceFile& file = *state.inPlace;
    if (source >= 0) {
        if (const int error = file.copyFrom(source, state.held); error != 0)
            return fail(file.touched() ? WriteStatus::PartlyWritten : WriteStatus::WriteError, systemFailure(error));
    }
    if (const int error = file.finish(); error != 0)
        return fail(file.touched() ? WriteStatus::PartlyWritten : WriteStatus::WriteError, systemFailure(error));
    return finished();
}

// The file is whole; the writer takes nothing more.
WriteStatus AtomicFileWriter::finished() {
    state_.reset();
    return status_;
}

bool AtomicFileWriter::writesInPlace() const { return state_ && state_->mode != State::Mode::Replace; }

std::string AtomicFileWriter::temporaryPath() const {
    return state_ && state_->sibling ? state_->sibling->path() : std::string();
}

void AtomicFileWriter::removeTemporaryFilesNow() noexcept { removeAllTemporarySiblingsNow(); }

AtomicFileWriter::AtomicFileWriter() = default;
AtomicFileWriter::~AtomicFileWriter() = default;

}  // namespace orvelin::platform::files
