// Saving on Windows: replace through a temporary sibling (ReplaceFileW keeps
// the old file's attributes, security settings and named streams) when the
// file has one link and the folder takes the sibling, else rewrite in place
// with the space reserved first by SetEndOfFile (the rule is told in
// atomic_file_writer.h). Paths arrive in UTF-8 and go to the wide calls.
#include "platform/files/atomic_file_writer.h"

#include "platform/files/save_files.h"
#include "platform/files/target_path.h"
#include "platform/files/unique_handle.h"
#include "platform/files/wide_path.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <windows.h>

namespace orvelin::platform::files {

namespace {

// WriteFile takes a DWORD count, so longer buffers go in pieces of at most 1 GiB; for example, 3
// GiB takes at least three calls.
constexpr DWORD kLargestSingleWrite = DWORD(1) << 30;
// A 1 MiB buffer for reading held bytes back into the target.
constexpr std::size_t kCopyPiece = std::size_t(1) << 20;

// The names a console control handler may have to remove (it runs on a
// thread of its own while the program goes on).
struct Slot {
    // Set only after `path` is filled, so a handler that sees it true reads a complete name.
    std::atomic<bool> inUse{false};
    wchar_t path[MAX_PATH + 1] = {};
};
// At most eight names are listed at once; a temporary file made while all are in use is not
// removed by `removeTemporaryFilesNow`.
constexpr int kSlots = 8;
Slot slots[kSlots];

int listForCleanup(const std::wstring& path) {
    // Names longer than `MAX_PATH` do not fit `Slot::path` and are left unlisted (-1).
    if (path.size() > MAX_PATH) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].inUse.load()) continue;
        std::copy(path.begin(), path.end(), slots[i].path);
        slots[i].path[path.size()] = L'\0';
        slots[i].inUse.store(true);
        return i;
    }
    return -1;
}

// A slot of -1 (never listed) is ignored.
void unlist(int slot) {
    if (slot >= 0) slots[slot].inUse.store(false);
}

bool seekTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

// Sets the file's length: growing allocates the room, shrinking cuts.
DWORD setLength(HANDLE file, std::uint64_t length) {
    // Moving the pointer to `length` and then calling SetEndOfFile makes that the file's end, in
    // either direction.
    if (!seekTo(file, length) || !SetEndOfFile(file)) return GetLastError();
    return 0;
}

DWORD writeAll(HANDLE file, std::string_view bytes, std::uint64_t& written) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestSingleWrite));
        DWORD n = 0;
        if (!WriteFile(file, bytes.data(), piece, &n, nullptr)) return GetLastError();
        // A write that reports success yet moves nothing would loop forever, so it counts as a
        // fault.
        if (n == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(n);
        written += n;
    }
    return 0;
}

// A temporary file in `folder`, made by GetTempFileNameW and opened for the
// new contents; removed again unless moved onto the target.
class TemporaryFile {
public:
    TemporaryFile(const std::wstring& folder, DWORD extraFlags) {
        wchar_t name[MAX_PATH + 1];
        // A unique value of 0 makes GetTempFileNameW create an empty file under the new name,
        // which CreateFileW below opens with TRUNCATE_EXISTING. When this call fails, `path_`
        // stays empty and `remove` deletes nothing.
        if (GetTempFileNameW(folder.c_str(), L"orv", 0, name) == 0) {
            error_ = GetLastError();
            return;
        }
        path_ = name;
        // Listed as soon as the name exists, so a handler can delete it even if opening fails.
        slot_ = listForCleanup(path_);
        handle_ = UniqueHandle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                           nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL | extraFlags, nullptr));
        // On this failure `path_` is already set, so the destructor still deletes the empty file
        // the name created.
        if (!handle_.valid()) error_ = GetLastError();
    }
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return handle_.valid(); }
    DWORD error() const { return error_; }
    HANDLE handle() const { return handle_.get(); }
    const std::wstring& path() const { return path_; }

    // The handle is closed first so the file can be moved. An existing target is swapped with
    // ReplaceFileW; a new one is moved with MoveFileExW, which has no replace flag and so fails if
    // the name has appeared meanwhile. Only on success is the name cleared, so the destructor
    // leaves the target alone; on failure the closed file keeps its name for `rewriteFromHeld`.
    DWORD closeAndMoveOnto(const std::wstring& target, bool replacing) {
        handle_.close();
        const bool moved =
            replacing ? ReplaceFileW(target.c_str(), path_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                     nullptr, nullptr) != 0
                      : MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!moved) return GetLastError();
        unlist(slot_);
        slot_ = -1;
        path_.clear();
        return 0;
    }

    void remove() {
        handle_.close();
        if (path_.empty()) return;
        DeleteFileW(path_.c_str());
        unlist(slot_);
        slot_ = -1;
        path_.clear();
    }

private:
    std::wstring path_;
    UniqueHandle handle_;
    DWORD error_ = 0;
    int slot_ = -1;
};

// The existing target rewritten where it is: room reserved, bytes written
// from the start, the length cut, the buffers flushed.
class InPlaceFile {
public:
    InPlaceFile(UniqueHandle&& file, std::uint64_t oldSize) : file_(std::move(file)), oldSize_(oldSize) {}

    // The file only ever grows here; a smaller new size is applied by `finish`. For example, with
    // an old size of 100, reserving 250 sets the length to 250, while reserving 40 leaves it at
    // 100. The pointer then goes to 0 so writing starts at the beginning.
    DWORD reserve(std::uint64_t size) {
        if (size > oldSize_) {
            if (const DWORD error = setLength(file_.get(), size); error != 0) {
                // Undoes any partial growth so a refused reservation leaves the old length.
                restoreOldSize();
                return error;
            }
        }
        return seekTo(file_.get(), 0) ? 0 : GetLastError();
    }

    DWORD write(std::string_view bytes) {
        const DWORD error = writeAll(file_.get(), bytes, written_);
        // When no byte has reached the file, the old length is restored so only the reserved room
        // is taken back; after the first byte the file is left for the caller.
        if (error != 0 && written_ == 0) restoreOldSize();
        return error;
    }

    DWORD copyFrom(HANDLE source, std::uint64_t size) {
        if (const DWORD error = reserve(size); error != 0) return error;
        // Reads from the start whatever the source's pointer is, since the spool's pointer sits at
        // its end after the appends.
        if (!seekTo(source, 0)) return GetLastError();
        const auto buffer = std::make_unique<char[]>(kCopyPiece);
        for (std::uint64_t at = 0; at < size;) {
            const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(kCopyPiece, size - at));
            DWORD got = 0;
            // A read of zero bytes before `size` is reached ends the copy as an error, rather than
            // leaving the target short.
            if (!ReadFile(source, buffer.get(), want, &got, nullptr) || got == 0) {
                const DWORD error = got == 0 ? ERROR_HANDLE_EOF : GetLastError();
                if (written_ == 0) restoreOldSize();
                return error;
            }
            if (const DWORD error = write(std::string_view(buffer.get(), got)); error != 0) return error;
            at += got;
        }
        return 0;
    }

    // Cuts the file to exactly the bytes written, dropping any tail of the old text or reserved
    // room, then flushes.
    DWORD finish() {
        if (const DWORD error = setLength(file_.get(), written_); error != 0) return error;
        // Recorded so that an empty new text still counts as touching the file; for example, 100
        // old bytes cut to 0 with `written_` still 0.
        cut_ = true;
        return FlushFileBuffers(file_.get()) ? 0 : GetLastError();
    }

    // Tells `failInPlace` whether the old contents have been changed at all.
    bool touched() const { return written_ > 0 || cut_; }

private:
    void restoreOldSize() { (void)setLength(file_.get(), oldSize_); }

    UniqueHandle file_;
    std::uint64_t oldSize_;
    std::uint64_t written_ = 0;
    bool cut_ = false;
};

// What `inspectTarget` reports about the existing file; `links` decides between replacing and
// rewriting in place.
struct ExistingTarget {
    std::uint64_t size = 0;
    DWORD links = 1;
};

// Only a plain file we may open for writing: a folder or device would be
// destroyed, and a read-only file must stay refused.
std::optional<ExistingTarget> inspectTarget(const std::wstring& path, DWORD& error) {
    // Opening for writing makes a read-only file fail here, before any temporary file is made.
    UniqueHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!probe.valid() || !GetFileInformationByHandle(probe.get(), &info)) {
        error = GetLastError();
        return std::nullopt;
    }
    // Pipes, consoles and other non-disk handles are refused with access denied, and so is a
    // folder.
    if (GetFileType(probe.get()) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    ExistingTarget target;
    // For example, a high part of 1 and a low part of 16 give 2^32 + 16 = 4294967312 bytes.
    target.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    target.links = info.nNumberOfLinks;
    return target;
}

// No sharing while the file is rewritten, as a plain write opens it.
UniqueHandle openForRewriting(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    // Falls back to write-only when reading is refused; rewriting needs only writes.
    if (!file.valid() && GetLastError() == ERROR_ACCESS_DENIED)
        file = UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
    return file;
}

std::wstring spoolFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    // A result of 0 is a failure, and a result above `MAX_PATH` means the buffer was too small;
    // either way the current folder is used instead.
    return n > 0 && n <= MAX_PATH ? std::wstring(folder, n) : std::wstring(L".");
}

}  // namespace

struct SaveFiles {
    std::wstring target;
    // The length before the save, which `InPlaceFile` restores when nothing was written.
    std::uint64_t oldSize = 0;
    std::optional<TemporaryFile> sibling;  // Replace
    std::optional<TemporaryFile> spool;    // InPlaceSpooled; removed with the writer
    std::optional<InPlaceFile> inPlace;
    // Kept here so it stays open for the whole copy and is closed by `removeSibling` before the
    // sibling is deleted.
    UniqueHandle reopenedSibling;  // the sibling read back when it could not take the target's place
};

void SaveFilesDeleter::operator()(SaveFiles* files) const noexcept { delete files; }

WriteStatus AtomicFileWriter::open(const std::string& path, std::uint64_t finalSize) {
    state_.reset();
    failure_ = WriteFailure();
    const std::wstring target = wideFromUtf8(path);
    // An empty path, or one `wideFromUtf8` yields nothing for, is refused before anything is
    // created.
    if (target.empty()) return fail(WriteStatus::CannotCreate, systemFailure(ERROR_INVALID_NAME));

    auto state = std::make_unique<State>();
    state->files.reset(new SaveFiles);
    SaveFiles& files = *state->files;
    files.target = target;
    state->directory = directoryOf(path);
    const std::wstring folder = wideFromUtf8(state->directory);
    // Decides between `MoveFileExW` for a new file and `ReplaceFileW` for an existing one at
    // commit time.
    state->targetExisted = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;

    if (!state->targetExisted) {
        // A new file always goes through a sibling, so it appears only once it is complete.
        files.sibling.emplace(folder, 0);
        if (!files.sibling->created())
            return fail(WriteStatus::CannotCreate, systemFailure(files.sibling->error(), state->directory));
        state_ = std::move(state);
        return status_ = WriteStatus::Ok;
    }

    DWORD error = 0;
    const std::optional<ExistingTarget> existing = inspectTarget(target, error);
    if (!existing) return fail(WriteStatus::CannotCreate, systemFailure(error));
    files.oldSize = existing->size;
    // A file with several links is rewritten in place, because replacing it would split it from
    // its other names. A sibling the folder refuses also falls back to in place.
    if (existing->links == 1) {
        files.sibling.emplace(folder, 0);
        if (!files.sibling->created()) files.sibling.reset();
    }
    state_ = std::move(state);
    if (files.sibling) return status_ = WriteStatus::Ok;

    // The target is opened without sharing before any space is reserved or spool created, so a
    // file open elsewhere fails here as CannotCreate.
    if (const int refused = openTargetInPlace(files); refused != 0)
        return fail(WriteStatus::CannotCreate, systemFailure(refused));
    if (finalSize != kSizeUnknown) {
        state_->mode = State::Mode::InPlaceDirect;
        // A reservation failure restores the old length inside `reserve`, so WriteError leaves the
        // file as it was.
        if (const DWORD failed = files.inPlace->reserve(finalSize); failed != 0)
            return fail(WriteStatus::WriteError, systemFailure(failed));
        return status_ = WriteStatus::Ok;
    }
    state_->mode = State::Mode::InPlaceSpooled;
    const std::wstring spoolIn = spoolFolder();
    // The spool is another `TemporaryFile`, so it is listed for the control handler as well.
    files.spool.emplace(spoolIn, FILE_ATTRIBUTE_TEMPORARY);
    if (!files.spool->created())
        return fail(WriteStatus::CannotCreate, systemFailure(files.spool->error(), narrowFromWide(spoolIn)));
    return status_ = WriteStatus::Ok;
}

std::string AtomicFileWriter::temporaryPath() const {
    return state_ && state_->files->sibling ? narrowFromWide(state_->files->sibling->path()) : std::string();
}

// Slots stay marked in use, so a later `remove` still tries its own DeleteFileW and unlists them.
void AtomicFileWriter::removeTemporaryFilesNow() noexcept {
    for (Slot& slot : slots)
        if (slot.inUse.load()) DeleteFileW(slot.path);
}

// Bytes go to the sibling in Replace mode and to the spool when spooling; `held` counts them for
// `rewriteFromHeld`.
int appendHeld(SaveFiles& files, std::string_view bytes, std::uint64_t& held) {
    return static_cast<int>(writeAll(files.sibling ? files.sibling->handle() : files.spool->handle(), bytes, held));
}

int writeInPlace(SaveFiles& files, std::string_view bytes) { return static_cast<int>(files.inPlace->write(bytes)); }

bool inPlaceTouched(const SaveFiles& files) { return files.inPlace && files.inPlace->touched(); }

// Flushed before the move so the replacement is on disk when it takes the target's name.
int syncSibling(SaveFiles& files) {
    return FlushFileBuffers(files.sibling->handle()) ? 0 : static_cast<int>(GetLastError());
}

int moveSiblingOntoTarget(SaveFiles& files, bool targetExisted) {
    return static_cast<int>(files.sibling->closeAndMoveOnto(files.target, targetExisted));
}

// No sharing while the file is rewritten, as a plain write opens it.
int openTargetInPlace(SaveFiles& files) {
    UniqueHandle file = openForRewriting(files.target);
    if (!file.valid()) return static_cast<int>(GetLastError());
    files.inPlace.emplace(std::move(file), files.oldSize);
    return 0;
}

// Reached only when spooling, or after a failed move in Replace mode, where the sibling still has
// its name but its handle is closed.
int rewriteFromHeld(SaveFiles& files, std::uint64_t held) {
    HANDLE source = INVALID_HANDLE_VALUE;
    if (files.sibling) {
        // The sibling was closed for the move; it is read back by name.
        files.reopenedSibling = UniqueHandle(CreateFileW(files.sibling->path().c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!files.reopenedSibling.valid()) return static_cast<int>(GetLastError());
        source = files.reopenedSibling.get();
    } else {
        source = files.spool->handle();
    }
    return static_cast<int>(files.inPlace->copyFrom(source, held));
}

// No backup copy exists here, so nothing is removed after finishing.
int finishInPlace(SaveFiles& files) { return static_cast<int>(files.inPlace->finish()); }

void removeSibling(SaveFiles& files) {
    // Closed before the sibling is deleted so no handle of this writer keeps the file.
    files.reopenedSibling.close();
    if (files.sibling) files.sibling->remove();
}

// No backup copy is made here: what was written stays.
int putOldTextBack(SaveFiles& /*files*/, std::string& keptCopy) {
    // With a nonzero return, `failInPlace` reports any failure after the target was touched as
    // PartlyWritten, with no kept copy named.
    keptCopy.clear();
    return ERROR_NOT_SUPPORTED;
}

// The error `write` and `commit` report once the writer has finished.
int notOpenError() { return ERROR_INVALID_HANDLE; }

// `fail` calls this so the caller can read the failure through GetLastError.
void setLastSystemError(int error) { SetLastError(static_cast<DWORD>(error)); }

}  // namespace orvelin::platform::files
