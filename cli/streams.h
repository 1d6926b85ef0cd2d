#pragma once
// The companion's input and output: whole reads and writes on descriptors
// with the bytes unconverted, an input read in pieces that can be had again,
// a result written whole or not at all, and the one form of its messages on
// standard error ("orvelin-codec: what went wrong").

#include "platform/files/atomic_file_writer.h"

#include "platform/files/retry_on_eintr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvelin::cli {

// Kept apart so that scripts can tell a text the codec refused from a
// mistake in the call.
enum ExitStatus : int {
    kSuccess = 0,
    kRejected = 1,  // the codec refused the text or the code
    kFailure = 2,   // usage, session code or file error
};

// "what: <the system's text for errno value `error`>".
std::string withSystemReason(const std::string& what, int error);

// Prints the message and hands back `status`, so callers can return it.
int report(int status, const std::string& message);

using platform::files::retryOnEintr;

// Windows would otherwise turn CR LF into LF on the way in and back on the
// way out; the codec must see and give the bytes as they are.
void useBinaryStandardStreams();

// Opening without waiting keeps a FIFO (which would wait for a writer) from
// holding the companion up; reads from a regular file are the same either way.
enum class OpenMode { Normal, WithoutWaiting };

// Opens a file for reading as raw bytes, not inherited by child processes.
// Returns the descriptor, or -1 with errno set.
int openForReading(const std::string& path, OpenMode mode = OpenMode::Normal);

// The reads and writes below return 0 or the errno value of the failure.

// Reads until `size` bytes are in or the input ends, going on after short
// reads (a pipe gives what it holds); `got` says how many came.
int readFully(int fd, char* into, std::size_t size, std::size_t& got);

// Writes every byte, going on after partial writes and interruptions.
int writeAll(int fd, std::string_view bytes);

#ifdef _WIN32
// Messages for a console go to it as UTF-16: bytes would be read in its own
// code page, and the Russian refusals would come out garbled. False when
// `fd` is no console (the caller then writes the bytes).
bool writeToConsole(int fd, const std::string& utf8);
#endif

// Whether both descriptors lead to the same regular file.
bool sameRegularFile(int a, int b);

// A growable block of raw bytes. Unlike std::string it neither zero-fills
// what it reserves nor copies on growth where realloc can remap, which keeps
// reading a large input linear and cheap.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Makes room for at least `extra` more bytes after the used ones; false
    // when memory runs out.
    bool reserveMore(std::size_t extra);

    char* freeSpace() { return data_ + size_; }
    std::size_t freeSize() const { return capacity_ - size_; }
    void commit(std::size_t count) { size_ += count; }

    std::string_view view() const { return {data_, size_}; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The text to code: a named file, or standard input.
class InputSource {
public:
    InputSource() = default;
    ~InputSource();
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // Opens the file (none: standard input).
    bool open(const std::optional<std::string>& path, std::string& error);

    // Reads every byte, unconverted. A regular file's size is asked first so
    // that it is read into one block of the right size with few large reads.
    bool readAll(ByteBuffer& bytes, std::string& error);

    // For reading in pieces instead.
    int descriptor() const { return fd_; }
    // Describes the input in messages ("'notes.txt'", "standard input").
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    std::string name_;
};

// A regular file read at chosen places, counted from where its reading began
// (standard input need not be at its start): a large input can then be read
// in pieces, or only where it matters, and is never held whole. Not on
// Windows, which has no pread.
class FileAtPlaces {
public:
    // None when `fd` is not a regular file, or where there is no pread.
    static std::optional<FileAtPlaces> open(int fd, const std::string& name);

    // Its size from where reading began, as it was when opened.
    std::uint64_t size() const { return size_; }

    // Exactly `size` bytes from `offset`; fewer means the file was cut
    // meanwhile, which is reported as a change.
    bool read(std::uint64_t offset, char* into, std::size_t size, std::string& error) const;

private:
    FileAtPlaces(int fd, std::string name, std::uint64_t start, std::uint64_t size)
        : fd_(fd), name_(std::move(name)), start_(start), size_(size) {}

    int fd_;
    std::string name_;
    std::uint64_t start_;
    std::uint64_t size_;
};

// What a pipe or a terminal gives, copied as it comes into an unnamed file
// in the temporary folder ($TMPDIR, else /tmp), which goes with the process
// whatever ends it: read back at chosen places, such an input costs a few
// MiB of memory at any size. Not on Windows, where such an input is held in
// memory.
class InputSpool {
public:
    InputSpool() = default;
    InputSpool(const InputSpool&) = delete;
    InputSpool& operator=(const InputSpool&) = delete;

    // Creates the file; false (errno set, `folder` naming the folder) when
    // the temporary folder takes none.
    bool create(std::string& folder);
    bool created() const { return fd_ >= 0; }

    // Appends bytes at the end: 0, or the errno value of the failure.
    int append(std::string_view bytes);
    // Appends all that `fd` gives until it ends, straight from a pipe where
    // the system can: 0, or the errno value of the failure of either side;
    // `readFailed` says which.
    int appendAll(int fd, bool& readFailed);

    std::uint64_t size() const { return size_; }
    // The spooled bytes, to be read at chosen places.
    std::optional<FileAtPlaces> file(const std::string& name) const;

    ~InputSpool();

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// An input read in pieces of one size (the last may be shorter), any of
// which can be had again later: a regular file is read again where the piece
// lay, so memory stays one piece; anything else (a pipe, a terminal) cannot
// be, so what it gave goes to a spool (InputSpool) and is read again from
// there, or, when the temporary folder takes no file, is kept in memory.
class PieceReader {
public:
    PieceReader(int fd, std::string name, std::size_t pieceSize);

    // The next piece; an empty one at the end of the input (and after a
    // shorter one). It stays valid until the next call.
    bool next(std::string_view& piece, std::string& error);

    // Piece number `index` again, as next() gave it; `size` is the size it
    // had then. A regular file whose piece is no longer the same bytes (its
    // checksum differs) is reported as changed.
    bool again(std::size_t index, std::size_t size, std::string_view& piece, std::string& error);

    const std::string& name() const { return name_; }

private:
    bool readPiece(std::string_view& piece, std::string& error);
    bool nextFromFile(std::string_view& piece, std::string& error);
    bool nextKept(std::string_view& piece, std::string& error);
    std::string readFailure(int error) const;

    int fd_;
    std::string name_;
    std::size_t pieceSize_;
    std::optional<FileAtPlaces> file_;  // a regular file, read again where a piece lay
    std::unique_ptr<char[]> piece_;  // a regular file's or a spooled input's current piece
    std::vector<std::uint64_t> checksums_;  // a regular file's, one per piece
    InputSpool spool_;               // everything else's whole input, when the temporary folder takes it
    std::optional<FileAtPlaces> spooled_;
    ByteBuffer kept_;                // else kept in memory
    bool ended_ = false;
};

// Where the result goes: standard output, or a file replaced whole, which
// keeps its old contents until the whole result is in. SIGINT, SIGTERM or
// SIGHUP meanwhile end the companion as usual, but remove the temporary file
// first. Each call returns false with a message in `error` on failure.
class ResultSink {
public:
    ResultSink() = default;
    ~ResultSink();
    ResultSink(const ResultSink&) = delete;
    ResultSink& operator=(const ResultSink&) = delete;

    // Standard output when there is no path. A file is checked and its
    // temporary sibling created here, before anything is coded.
    bool open(const std::optional<std::string>& path, std::string& error);
    bool write(std::string_view bytes, std::string& error);
    // Puts a file's new contents in place; dropping the sink before this
    // leaves the old file as it was.
    bool finish(std::string& error);

private:
    std::optional<std::string> path_;
    std::optional<platform::files::AtomicFileWriter> file_;
};

// The whole result at once.
bool writeResult(const std::optional<std::string>& path, std::string_view bytes, std::string& error);

}  // namespace orvelin::cli
