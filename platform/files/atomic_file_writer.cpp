// The course of a save, the same on every system: where each piece of the new
// contents goes, and how commit() puts them in the target's place. The
// system's own steps are in save_files.h.
#include "platform/files/atomic_file_writer.h"

#include "platform/files/save_files.h"

namespace orvelin::platform::files {

WriteFailure systemFailure(int error, std::string folder) {
    WriteFailure failure;
    failure.error = error;
    failure.reason = systemErrorText(error);
    failure.folder = std::move(folder);
    return failure;
}

WriteStatus AtomicFileWriter::fail(WriteStatus status, WriteFailure failure) {
    status_ = status;
    failure_ = std::move(failure);
    if (state_ && state_->files) removeSibling(*state_->files);
    setLastSystemError(failure_.error);
    return status_;
}

// A failure in place is partial once a byte of the new text has reached the file.
WriteStatus AtomicFileWriter::failInPlace(int error) {
    SaveFiles& files = *state_->files;
    WriteFailure failure = systemFailure(error);
    const bool partly = inPlaceTouched(files) && putOldTextBack(files, failure.keptCopy) != 0;
    if (!partly) failure.keptCopy.clear();
    return fail(partly ? WriteStatus::PartlyWritten : WriteStatus::WriteError, std::move(failure));
}

// The file is whole; the writer takes nothing more.
WriteStatus AtomicFileWriter::finished() {
    state_.reset();
    return status_;
}

WriteStatus AtomicFileWriter::write(std::string_view bytes) {
    if (status_ != WriteStatus::Ok) return status_;
    if (!state_) return fail(WriteStatus::WriteError, systemFailure(notOpenError()));  // already committed
    State& state = *state_;
    if (state.mode == State::Mode::InPlaceDirect) {
        if (const int error = writeInPlace(*state.files, bytes); error != 0) return failInPlace(error);
        return status_;
    }
    if (const int error = appendHeld(*state.files, bytes, state.held); error != 0)
        return fail(WriteStatus::WriteError, systemFailure(error));
    return status_;
}

WriteStatus AtomicFileWriter::commit() {
    if (status_ != WriteStatus::Ok) return status_;
    if (!state_) return fail(WriteStatus::WriteError, systemFailure(notOpenError()));  // already committed
    State& state = *state_;
    SaveFiles& files = *state.files;
    if (state.mode == State::Mode::Replace) {
        if (const int error = syncSibling(files); error != 0)
            return fail(WriteStatus::WriteError, systemFailure(error));
        const int error = moveSiblingOntoTarget(files, state.targetExisted);
        if (error == 0) return finished();
        if (!state.targetExisted) return fail(WriteStatus::CannotCreate, systemFailure(error, state.directory));
        // A name that cannot be replaced (a file mounted over, or open elsewhere
        // without delete sharing) can still be rewritten.
        if (const int refused = openTargetInPlace(files); refused != 0)
            return fail(WriteStatus::CannotCreate, systemFailure(refused));
    }
    if (state.mode != State::Mode::InPlaceDirect) {
        if (const int error = rewriteFromHeld(files, state.held); error != 0) return failInPlace(error);
    }
    if (const int error = finishInPlace(files); error != 0) return failInPlace(error);
    return finished();
}

bool AtomicFileWriter::writesInPlace() const { return state_ && state_->mode != State::Mode::Replace; }

AtomicFileWriter::AtomicFileWriter() = default;
AtomicFileWriter::~AtomicFileWriter() = default;

}  // namespace orvelin::platform::files
