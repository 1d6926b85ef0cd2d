#include "cli/streams.h"

#include "platform/hardening/terminal_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include "platform/files/wide_path.h"

#include <io.h>
#else
#include "platform/files/posix_io.h"
#include "platform/files/spool_file.h"
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace orvelin::cli {
namespace {

constexpr std::size_t kStreamChunk = std::size_t{1} << 20;
// Linux moves at most about 2 GiB per call; smaller calls keep that in bounds.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

}  // namespace

// ---- messages -------------------------------------------------------------

std::string withSystemReason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

int report(int status, const std::string& message) {
    // One write, so that the line is not torn up by other writers.
    // Whatever a message quotes (a folder's name, a system's text) reaches
    // the terminal with its control characters shown, never acted on.
    const std::string line = "orvelin-codec: " + platform::withControlsEscaped(message) + "\n";
#ifdef _WIN32
    if (writeToConsole(STDERR_FILENO, line)) return status;
#endif
    writeAll(STDERR_FILENO, line);
    return status;
}

// ---- descriptors ----------------------------------------------------------

void useBinaryStandardStreams() {
#ifdef _WIN32
    _setmode(STDIN_FILENO, _O_BINARY);
    _setmode(STDOUT_FILENO, _O_BINARY);
#endif
}

int openForReading(const std::string& path, OpenMode mode) {
#ifdef _WIN32
    (void)mode;  // no FIFOs to wait on there
    return _wopen(platform::files::wideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY);
#else
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (mode == OpenMode::WithoutWaiting ? O_NONBLOCK : 0);
    return retryOnEintr([&] { return open(path.c_str(), flags); });
#endif
}

namespace {

// Calls `readSome(at, room)` until `size` bytes are in or it meets the end.
template <typename ReadSome>
int fill(ReadSome readSome, char* into, std::size_t size, std::size_t& got) {
    for (got = 0; got < size;) {
        const auto n = retryOnEintr([&] { return readSome(into + got, std::min(size - got, kLargestCall)); });
        if (n < 0) return errno;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

// Room for the whole of a regular file plus one byte, so that the read that
// meets the end needs no growth; for pipes and terminals, a chunk at a time.
std::size_t firstReservation(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        return static_cast<std::size_t>(info.st_size) + 1;
    }
    return kStreamChunk;
}

int readToEnd(int fd, ByteBuffer& buffer) {
    if (!buffer.reserveMore(firstReservation(fd))) return ENOMEM;
    for (;;) {
        if (buffer.freeSize() == 0 && !buffer.reserveMore(kStreamChunk)) return ENOMEM;
        const auto got =
            retryOnEintr([&] { return read(fd, buffer.freeSpace(), std::min(buffer.freeSize(), kLargestCall)); });
        if (got < 0) return errno;
        if (got == 0) return 0;
        buffer.commit(static_cast<std::size_t>(got));
    }
}

// A pipe holds 64 KiB by default, so a large text crosses it in many small
// hand-overs between writer and reader; a wider pipe makes far fewer. Where
// the system says no, the writes just go the slower way. Leaves anything but
// a pipe alone.
void widenPipe(int fd) {
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
    constexpr int kWidePipe = 1 << 20;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    const int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && size < kWidePipe) (void)fcntl(fd, F_SETPIPE_SZ, kWidePipe);  // never narrower
#else
    (void)fd;
#endif
}

}  // namespace

int readFully(int fd, char* into, std::size_t size, std::size_t& got) {
    return fill([fd](char* at, std::size_t room) { return read(fd, at, room); }, into, size, got);
}

#ifndef _WIN32
namespace {

// readFully() from a given offset of a regular file, leaving its position as
// it was.
int readFullyAt(int fd, std::uint64_t offset, char* into, std::size_t size, std::size_t& got) {
    const auto readAt = [fd, offset, into](char* at, std::size_t room) {
        return pread(fd, at, room, static_cast<off_t>(offset + static_cast<std::size_t>(at - into)));
    };
    return fill(readAt, into, size, got);
}
}  // namespace

#endif

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto put =
            retryOnEintr([&] { return write(fd, bytes.data(), std::min(bytes.size(), kLargestCall)); });
        if (put < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

bool sameRegularFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISREG(first.st_mode) &&
           S_ISREG(second.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// ---- ByteBuffer -----------------------------------------------------------

ByteBuffer::~ByteBuffer() { std::free(data_); }

bool ByteBuffer::reserveMore(std::size_t extra) {
    if (capacity_ - size_ >= extra) return true;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (extra > kMax - size_) return false;
    // Doubling keeps the total copying linear in the final size; a larger
    // request (a file of known size) gets exactly what it asks for.
    std::size_t wanted = capacity_ > kMax / 2 ? kMax : std::max<std::size_t>(capacity_ * 2, 4096);
    if (wanted - size_ < extra) wanted = size_ + extra;
    void* grown = std::realloc(data_, wanted);
    if (grown == nullptr) return false;
    data_ = static_cast<char*>(grown);
    capacity_ = wanted;
    return true;
}

// ---- InputSource ----------------------------------------------------------

InputSource::~InputSource() {
    if (owned_) close(fd_);
}

bool InputSource::open(const std::optional<std::string>& path, std::string& error) {
    if (!path) {
        fd_ = STDIN_FILENO;
        name_ = "standard input";
        return true;
    }
    name_ = platform::quotedName(*path);
    fd_ = openForReading(*path);
    if (fd_ < 0) {
        error = withSystemReason("cannot open " + name_, errno);
        return false;
    }
    owned_ = true;
    return true;
}

bool InputSource::readAll(ByteBuffer& bytes, std::string& error) {
    if (const int failure = readToEnd(fd_, bytes); failure != 0) {
        error = withSystemReason("cannot read " + name_, failure);
        return false;
    }
    return true;
}

// ---- PieceReader ----------------------------------------------------------

namespace {

// Sums over 32-bit words in four lanes, each with a running sum of its sums
// (as Fletcher's checksum does): one changed byte always changes the result,
// and so do bytes moved within the piece. The loop vectorizes, so a piece
// costs a few microseconds. It guards against a file changed meanwhile, not
// against a file made to collide on purpose.
std::uint64_t checksumOf(std::string_view bytes) {
    constexpr std::size_t kLanes = 4;
    std::uint64_t sums[kLanes] = {};
    std::uint64_t sumsOfSums[kLanes] = {};
    std::size_t at = 0;
    for (; at + 4 * kLanes <= bytes.size(); at += 4 * kLanes) {
        std::uint32_t words[kLanes];
        std::memcpy(words, bytes.data() + at, sizeof words);
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            sums[lane] += words[lane];
            sumsOfSums[lane] += sums[lane];
        }
    }
    for (; at < bytes.size(); ++at) {
        sums[0] += static_cast<unsigned char>(bytes[at]);
        sumsOfSums[0] += sums[0];
    }
    std::uint64_t mixed = bytes.size();
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        mixed = (mixed ^ sums[lane]) * 0x9E3779B97F4A7C15ull;
        mixed = (mixed ^ sumsOfSums[lane]) * 0xC2B2AE3D27D4EB4Full;
    }
    return mixed;
}

}  // namespace

std::optional<FileAtPlaces> FileAtPlaces::open(int fd, const std::string& name) {
#ifdef _WIN32
    (void)fd;
    (void)name;
    return std::nullopt;
#else
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // Reading starts where the descriptor stands: standard input need not be
    // at the file's start.
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position < 0) return std::nullopt;
    const auto start = static_cast<std::uint64_t>(position);
    const auto whole = static_cast<std::uint64_t>(info.st_size);
    return FileAtPlaces(fd, name, start, whole > start ? whole - start : 0);
#endif
}

bool FileAtPlaces::read(std::uint64_t offset, char* into, std::size_t size, std::string& error) const {
#ifdef _WIN32
    (void)offset, (void)into, (void)size;
    error = "cannot read " + name_ + " at a chosen place";
    return false;
#else
    std::size_t got = 0;
    if (const int failure = readFullyAt(fd_, start_ + offset, into, size, got); failure != 0) {
        error = withSystemReason("cannot read " + name_, failure);
        return false;
    }
    if (got != size) {
        error = name_ + " changed while it was read";
        return false;
    }
    return true;
#endif
}

// ---- InputSpool -----------------------------------------------------------

InputSpool::~InputSpool() {
    if (fd_ >= 0) close(fd_);
}

#ifdef _WIN32
bool InputSpool::create(std::string& folder) {
    folder.clear();
    errno = ENOSYS;
    return false;
}
int InputSpool::append(std::string_view) { return ENOSYS; }
int InputSpool::appendAll(int, bool& readFailed) {
    readFailed = false;
    return ENOSYS;
}
std::optional<FileAtPlaces> InputSpool::file(const std::string&) const { return std::nullopt; }
#else
bool InputSpool::create(std::string& folder) {
    fd_ = platform::files::createSpoolFile(folder).release();
    return fd_ >= 0;
}

// Written at its offset, so the descriptor stays at the start, where
// FileAtPlaces counts from.
int InputSpool::append(std::string_view bytes) { return platform::files::writeAllAt(fd_, bytes, size_); }

int InputSpool::appendAll(int fd, bool& readFailed) {
    readFailed = false;
#ifdef __linux__
    // From a pipe the kernel moves the pages itself, a copy saved.
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        widenPipe(fd);  // larger hand-overs from the writer
        for (;;) {
            auto offset = static_cast<loff_t>(size_);
            const ssize_t moved = retryOnEintr(
                [&] { return splice(fd, nullptr, fd_, &offset, kStreamChunk, SPLICE_F_MOVE | SPLICE_F_MORE); });
            if (moved == 0) return 0;
            if (moved < 0) {
                if (errno == EINVAL && size_ == 0) break;  // this spool's file system takes no splice
                const int error = errno;
                // Which side failed: a read of nothing tells.
                readFailed = error != ENOSPC && error != EFBIG && error != EIO && error != EDQUOT;
                return error;
            }
            size_ += static_cast<std::uint64_t>(moved);
        }
    }
#endif
    const auto buffer = std::make_unique<char[]>(kStreamChunk);
    for (;;) {
        std::size_t got = 0;
        if (const int failure = readFully(fd, buffer.get(), kStreamChunk, got); failure != 0) {
            readFailed = true;
            return failure;
        }
        if (got == 0) return 0;
        if (const int failure = append({buffer.get(), got}); failure != 0) return failure;
    }
}

std::optional<FileAtPlaces> InputSpool::file(const std::string& name) const {
    if (fd_ < 0) return std::nullopt;
    return FileAtPlaces::open(fd_, name);
}
#endif

// ---- PieceReader ----------------------------------------------------------

PieceReader::PieceReader(int fd, std::string name, std::size_t pieceSize)
    : fd_(fd), name_(std::move(name)), pieceSize_(pieceSize), file_(FileAtPlaces::open(fd, name_)) {
    std::string folder;
    if (file_) return;
    widenPipe(fd);
    (void)spool_.create(folder);  // where it cannot, the input is kept in memory instead
}

// A short piece ends the input for good: a terminal would otherwise wait for
// more after the user ended it, and a file that grows meanwhile would give
// pieces of other sizes.
bool PieceReader::next(std::string_view& piece, std::string& error) {
    if (ended_) {
        piece = {};
        return true;
    }
    const bool read = file_ ? nextFromFile(piece, error) : nextKept(piece, error);
    ended_ = !read || piece.size() < pieceSize_;
    return read;
}

bool PieceReader::readPiece(std::string_view& piece, std::string& error) {
    if (!piece_) piece_.reset(new char[pieceSize_]);
    std::size_t got = 0;
    if (const int failure = readFully(fd_, piece_.get(), pieceSize_, got); failure != 0) {
        error = readFailure(failure);
        return false;
    }
    piece = {piece_.get(), got};
    return true;
}

bool PieceReader::nextFromFile(std::string_view& piece, std::string& error) {
    if (!readPiece(piece, error)) return false;
    checksums_.push_back(checksumOf(piece));
    return true;
}

bool PieceReader::nextKept(std::string_view& piece, std::string& error) {
    if (spool_.created()) {
        if (!readPiece(piece, error)) return false;
        if (const int failure = spool_.append(piece); failure != 0) {
            error = withSystemReason("cannot keep " + name_ + " in the temporary folder", failure);
            return false;
        }
        return true;
    }
    if (!kept_.reserveMore(pieceSize_)) {
        error = readFailure(ENOMEM);
        return false;
    }
    std::size_t got = 0;
    if (const int failure = readFully(fd_, kept_.freeSpace(), pieceSize_, got); failure != 0) {
        error = readFailure(failure);
        return false;
    }
    const std::size_t start = kept_.size();
    kept_.commit(got);
    piece = kept_.view().substr(start, got);
    return true;
}

bool PieceReader::again(std::size_t index, std::size_t size, std::string_view& piece, std::string& error) {
    const std::uint64_t offset = std::uint64_t{index} * pieceSize_;
    if (spool_.created()) {
        if (!spooled_) spooled_ = spool_.file(name_);
        if (!spooled_ || !spooled_->read(offset, piece_.get(), size, error)) {
            if (!spooled_) error = readFailure(EBADF);
            return false;
        }
        piece = {piece_.get(), size};
        return true;
    }
    if (!file_) {
        piece = kept_.view().substr(static_cast<std::size_t>(offset), size);
        return true;
    }
    if (!file_->read(offset, piece_.get(), size, error)) return false;
    piece = {piece_.get(), size};
    if (checksumOf(piece) != checksums_[index]) {
        error = name_ + " changed while it was read";
        return false;
    }
    return true;
}

std::string PieceReader::readFailure(int error) const {
    return withSystemReason("cannot read " + name_, error);
}

namespace {

namespace files = orvelin::platform::files;

// "cannot write 'out': No space left on device", naming the folder when the
// folder is the cause, and saying so when the file holds part of the text.
std::string describeWriteFailure(files::WriteStatus status, const files::WriteFailure& failure,
                                 const std::string& path) {
    std::string what = (status == files::WriteStatus::CannotCreate ? "cannot create " : "cannot write ") +
                       platform::quotedName(path);
    const std::string reason = files::describeWriteFailure(failure);
    if (!reason.empty()) what += ": " + reason;
    if (status == files::WriteStatus::PartlyWritten) {
        what += " (it now holds part of the new text";
        if (!failure.keptCopy.empty()) what += "; its old text is kept in '" + failure.keptCopy + "'";
        what += ")";
    }
    return what;
}

// Runs one step of the file writer and describes its failure.
template <typename Step>
bool fileStep(Step step, const files::AtomicFileWriter& file, const std::string& path, std::string& error) {
    const files::WriteStatus status = step();
    if (status == files::WriteStatus::Ok) return true;
    error = describeWriteFailure(status, file.failure(), path);
    return false;
}

}  // namespace

// ---- interruptions --------------------------------------------------------
// SIGINT, SIGTERM and SIGHUP end the companion as usual, but first remove the
// temporary file of a -o result, so that the target stays as it was.

namespace {

#ifndef _WIN32
const int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndEnd(int signal) {
    files::AtomicFileWriter::removeTemporaryFilesNow();
    // SA_RESETHAND put back the default action: raised again, the signal
    // ends the process as it would have without us.
    raise(signal);
}

sigset_t interruptionSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterruptions) sigaddset(&set, signal);
    return set;
}

// A signal the caller left ignored (nohup, a background job of a script)
// stays ignored.
void catchInterruptions() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    for (const int signal : kInterruptions) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndEnd;
        action.sa_mask = interruptionSet();
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

// Holds the signals back while the temporary file comes and goes and while
// the result is put in place (which, for a file written in place, cannot be
// undone half-way): one arriving then ends the run just after.
class InterruptionsHeld {
public:
    InterruptionsHeld() {
        const sigset_t set = interruptionSet();
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    sigset_t previous_;
};
#else
// Ctrl+C ends a console program from another thread there; the temporary
// file is left to the writer's own cleanup.
void catchInterruptions() {}
struct InterruptionsHeld {
    InterruptionsHeld() {}  // user-provided: holding nothing is still a guard, not an unused variable
    ~InterruptionsHeld() {}
};
#endif

}  // namespace

// ---- ResultSink -----------------------------------------------------------

ResultSink::~ResultSink() {
    const InterruptionsHeld held;
    file_.reset();  // removes an uncommitted temporary file
}

bool ResultSink::open(const std::optional<std::string>& path, std::string& error) {
    path_ = path;
    if (!path_) {
        widenPipe(STDOUT_FILENO);
        return true;
    }
    catchInterruptions();
    const InterruptionsHeld held;
    file_.emplace();
    const bool opened = fileStep([&] { return file_->open(*path_); }, *file_, *path_, error);
    // What was found of an earlier save that was cut short, and done about it.
    for (const std::string& notice : file_->notices()) report(kSuccess, notice);
    return opened;
}

bool ResultSink::write(std::string_view bytes, std::string& error) {
    if (path_) return fileStep([&] { return file_->write(bytes); }, *file_, *path_, error);
    if (const int failure = writeAll(STDOUT_FILENO, bytes); failure != 0) {
        error = withSystemReason("cannot write standard output", failure);
        return false;
    }
    return true;
}

bool ResultSink::finish(std::string& error) {
    if (!path_) return true;
    const InterruptionsHeld held;
    return fileStep([&] { return file_->commit(); }, *file_, *path_, error);
}

bool writeResult(const std::optional<std::string>& path, std::string_view bytes, std::string& error) {
    ResultSink sink;
    return sink.open(path, error) && sink.write(bytes, error) && sink.finish(error);
}

}  // namespace orvelin::cli
