#include "cli/commands.h"

#include "cli/command_line.h"
#include "cli/session_code.h"
#include "cli/streams.h"
#include "codec/body_decoder.h"
#include "codec/body_encoder.h"
#include "codec/codec.h"
#include "codec/format.h"
#include "codec/input_check.h"
#include "codec/rejection_text.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace orvelin::cli {
namespace {

// What the companion says when the codec refuses the text or the code: the
// window's wording.
std::string rejectionMessage(codec::Outcome rejection) { return std::string(codec::rejectionText(rejection)); }

// ---- encoding in pieces ---------------------------------------------------

const unsigned char* bytesOf(std::string_view piece) {
    return reinterpret_cast<const unsigned char*>(piece.data());
}

// What the check part needs of a body that has gone out already: where
// each piece's groups start in it, its length and its first byte.
struct WrittenBody {
    std::vector<std::uint64_t> pieceStarts;
    std::uint64_t length = 0;
    unsigned char first = 0;
};

// One piece's groups, kept until the next piece replaces them: the middle
// byte is often in the last piece, which then needs no second coding.
class Groups {
public:
    Groups() : bytes_(new unsigned char[4 * kEncodePieceSize]) {}

    std::string_view encode(const codec::BodyEncoder& encoder, std::string_view piece, std::uint64_t position) {
        const std::size_t size =
            encoder.encodeBody(bytesOf(piece), piece.size(), static_cast<std::size_t>(position), bytes_.get());
        return {reinterpret_cast<const char*>(bytes_.get()), size};
    }
    unsigned char at(std::size_t offset) const { return bytes_[offset]; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
};

// Codes and writes `piece` and every piece after it.
bool writeBody(PieceReader& input, std::string_view piece, const codec::BodyEncoder& encoder, Groups& groups,
               ResultSink& sink, WrittenBody& body, std::string& error) {
    for (std::uint64_t position = 0; !piece.empty();) {
        const std::string_view coded = groups.encode(encoder, piece, position);
        if (body.length == 0) body.first = groups.at(0);
        body.pieceStarts.push_back(body.length);
        body.length += coded.size();
        position += piece.size();
        if (!sink.write(coded, error) || !input.next(piece, error)) return false;
    }
    return true;
}

// The body byte at (body length) div 2, from the piece that holds it, coded
// again unless it is the last one. Coded again it must come out as long as
// before, or the input changed under us.
bool middleByte(PieceReader& input, const codec::BodyEncoder& encoder, const WrittenBody& body, Groups& groups,
                unsigned char& middle, std::string& error) {
    const std::uint64_t offset = body.length / 2;
    const auto& starts = body.pieceStarts;
    const auto index = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
    if (index + 1 < starts.size()) {
        std::string_view piece;
        if (!input.again(index, kEncodePieceSize, piece, error)) return false;
        const std::string_view coded = groups.encode(encoder, piece, std::uint64_t{index} * kEncodePieceSize);
        if (coded.size() != starts[index + 1] - starts[index]) {
            error = input.name() + " changed while it was read";
            return false;
        }
    }
    middle = groups.at(static_cast<std::size_t>(offset - starts[index]));
    return true;
}

bool writeCheckPart(const codec::BodyEncoder& encoder, unsigned char first, unsigned char middle, ResultSink& sink,
                    std::string& error) {
    unsigned char part[codec::BodyEncoder::kMaxCheckPartSize];
    const std::size_t size = encoder.appendCheckPart(first, middle, part);
    return sink.write({reinterpret_cast<const char*>(part), size}, error);
}

// Everything after the checks: the body, the check part, and the result put
// in place.
bool encodeAndWrite(PieceReader& input, std::string_view firstPiece, std::string_view code, ResultSink& sink,
                    std::string& error) {
    const codec::BodyEncoder encoder(code);
    Groups groups;
    WrittenBody body;
    unsigned char middle = 0;
    return writeBody(input, firstPiece, encoder, groups, sink, body, error) &&
           middleByte(input, encoder, body, groups, middle, error) &&
           writeCheckPart(encoder, body.first, middle, sink, error) && sink.finish(error);
}

// Encodes what `input` gives and writes it to `outputPath` (none: standard
// output), piece by piece, so that neither the whole input (where it can be
// read again) nor the whole result is ever held. A refused text or code is
// reported before anything is written. Returns the exit status.
int encodeStreaming(PieceReader& input, std::string_view code, const std::optional<std::string>& outputPath) {
    std::string error;
    std::string_view firstPiece;
    if (!input.next(firstPiece, error)) return report(kFailure, error);
    // An empty input is refused as the codec refuses it: its first piece is
    // empty.
    if (const codec::Outcome outcome = codec::checkInput(firstPiece, code); outcome != codec::Outcome::Ok)
        return report(kRejected, rejectionMessage(outcome));
    ResultSink sink;
    if (!sink.open(outputPath, error)) return report(kFailure, error);
    try {
        if (!encodeAndWrite(input, firstPiece, code, sink, error)) return report(kFailure, error);
    } catch (const std::bad_alloc&) {
        return report(kFailure, "not enough memory to encode " + input.name());
    }
    return kSuccess;
}

// ---- decoding in pieces ---------------------------------------------------

// A group reads up to this many characters past its start.
constexpr std::size_t kGroupReach = 3;

// A correct encoding never holds a byte of 0..32, so any at its end came from
// elsewhere (an editor's final line break, "echo >>") and is left out.
bool isAddedBlank(char byte) { return static_cast<unsigned char>(byte) <= 32; }

// Where the encoded text ends, without the blanks added at its end. Reads the
// tail backwards.
bool encodedEnd(const FileAtPlaces& file, std::uint64_t& end, std::string& error) {
    char block[4096];
    for (end = file.size(); end > 0;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(end, sizeof block));
        if (!file.read(end - count, block, count, error)) return false;
        for (std::size_t k = count; k > 0; --k) {
            if (!isAddedBlank(block[k - 1])) {
                end -= count - k;
                return true;
            }
        }
        end -= count;
    }
    return true;
}

bool byteAt(const FileAtPlaces& file, std::uint64_t offset, unsigned char& value, std::string& error) {
    char byte = 0;
    if (!file.read(offset, &byte, 1, error)) return false;
    value = static_cast<unsigned char>(byte);
    return true;
}

// The check looks at three places only: the first character, the one at
// (body length) div 2 and the check part. Fills `part` and says whether the
// text passes.
bool checkThreePlaces(const FileAtPlaces& file, std::uint64_t end, codec::CheckPart& part, bool& passes,
                      std::string& error) {
    unsigned char beforeLast = 0;
    unsigned char last = 0;
    unsigned char first = 0;
    unsigned char middle = 0;
    if ((end >= 2 && !byteAt(file, end - 2, beforeLast, error)) || !byteAt(file, end - 1, last, error)) return false;
    part = codec::locateCheckPart(static_cast<std::size_t>(end), beforeLast, last);
    if (!byteAt(file, 0, first, error) || !byteAt(file, part.bodyLength / 2, middle, error)) return false;
    passes = codec::passesCheck(first, middle, part);
    return true;
}

// Decodes the body piece by piece straight to the sink. Each piece is read
// with the few characters after it, so that a group that runs past its end
// is read whole; the next piece starts where the next group does.
bool writeDecodedBody(const FileAtPlaces& file, std::uint64_t end, std::uint64_t bodyLength,
                      const codec::BodyDecoder& decoder, ResultSink& sink, std::string& error) {
    std::vector<unsigned char> piece(kDecodePieceSize + kGroupReach);
    std::vector<unsigned char> plain(codec::BodyDecoder::outputRoom(piece.size()));
    std::uint64_t offset = 0;  // of piece[0] in the text
    std::size_t filled = 0;
    std::uint64_t pairs = 0;
    while (offset < bodyLength) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size() - filled, end - offset - filled));
        if (!file.read(offset + filled, reinterpret_cast<char*>(piece.data()) + filled, wanted, error)) return false;
        filled += wanted;
        const bool last = offset + filled == end;
        const auto stop = static_cast<std::size_t>(std::min<std::uint64_t>(
            last ? filled : filled - kGroupReach, bodyLength - offset));
        std::size_t next = 0;
        const std::size_t written = decoder.decodeBody(piece.data(), filled, stop,
                                                       static_cast<std::size_t>(pairs % codec::format::kPositionPeriod),
                                                       plain.data(), next);
        if (!sink.write({reinterpret_cast<const char*>(plain.data()), written}, error)) return false;
        if (last) break;
        pairs += written;
        offset += next;
        filled -= next;
        std::memmove(piece.data(), piece.data() + next, filled);
    }
    return true;
}

// Decodes a regular file without holding it: the check first, from its
// three places, then the body piece by piece. Returns the exit status.
int decodeFromFile(const FileAtPlaces& file, std::string_view code, const std::optional<std::string>& outputPath) {
    std::string error;
    std::uint64_t end = 0;
    if (!encodedEnd(file, end, error)) return report(kFailure, error);
    // checkInput() looks only at whether the text is empty, and at the code.
    if (const codec::Outcome outcome = codec::checkInput(end == 0 ? "" : "x", code); outcome != codec::Outcome::Ok)
        return report(kRejected, rejectionMessage(outcome));
    codec::CheckPart part{};
    bool passes = false;
    if (!checkThreePlaces(file, end, part, passes, error)) return report(kFailure, error);
    if (!passes) return report(kRejected, rejectionMessage(codec::Outcome::NotEncoded));
    ResultSink sink;
    if (!sink.open(outputPath, error)) return report(kFailure, error);
    try {
        const codec::BodyDecoder decoder(code);
        if (!writeDecodedBody(file, end, part.bodyLength, decoder, sink, error) || !sink.finish(error))
            return report(kFailure, error);
    } catch (const std::bad_alloc&) {
        return report(kFailure, "not enough memory to decode");
    }
    return kSuccess;
}

// Decodes what a pipe or a terminal gives, once all of it is in the spool.
int decodeSpooled(const InputSource& input, InputSpool& spool, const std::string& folder, std::string_view code,
                  const std::optional<std::string>& outputPath) {
    bool readFailed = false;
    if (const int failure = spool.appendAll(input.descriptor(), readFailed); failure != 0) {
        return report(kFailure, readFailed ? withSystemReason("cannot read " + input.name(), failure)
                                           : withSystemReason("cannot keep " + input.name() +
                                                                  " in the temporary folder " + folder,
                                                              failure));
    }
    const std::optional<FileAtPlaces> file = spool.file(input.name());
    if (!file) return report(kFailure, withSystemReason("cannot read " + input.name(), errno));
    return decodeFromFile(*file, code, outputPath);
}

// ---- the run --------------------------------------------------------------

int usageError(const std::string& message) {
    return report(kFailure, message + "\nTry 'orvelin-codec --help'.");
}

int showHelp() {
    if (const int failure = writeAll(STDOUT_FILENO, helpText()); failure != 0) {
        return report(kFailure, withSystemReason("cannot write standard output", failure));
    }
    return kSuccess;
}

// Room for the longest result the codec can give, so that it never grows.
// (Asking Linux for huge pages here was measured: twice the system time on a
// 140 MB decode from a pipe, for the kernel's page compaction.)
void prepareResultBuffer(Direction direction, std::size_t inputSize, std::string& result) {
    const std::size_t longest = direction == Direction::Encode ? codec::maxEncodedSize(inputSize)
                                                               : inputSize / 2 + 2;
    result.reserve(longest);
}

codec::Outcome applyCodec(Direction direction, std::string_view text, std::string_view code,
                          std::string& result) {
    prepareResultBuffer(direction, text.size(), result);
    return direction == Direction::Encode ? codec::encode(text, code, result)
                                          : codec::decode(text, code, result);
}

std::string_view withoutTrailingBlanks(std::string_view encoded) {
    std::size_t end = encoded.size();
    while (end > 0 && isAddedBlank(encoded[end - 1])) --end;
    return encoded.substr(0, end);
}

// Codes the text and hands the result on; a refused text leaves the output
// as it was: nothing is written.
int codeAndWrite(const Request& request, std::string_view text, std::string_view code) {
    if (request.direction == Direction::Decode) text = withoutTrailingBlanks(text);
    std::string result;
    codec::Outcome outcome = codec::Outcome::Ok;
    try {
        outcome = applyCodec(request.direction, text, code, result);
    } catch (const std::bad_alloc&) {
        return report(kFailure, "not enough memory to code " + std::to_string(text.size()) + " bytes");
    }
    if (outcome != codec::Outcome::Ok) return report(kRejected, rejectionMessage(outcome));
    std::string error;
    if (!writeResult(request.outputPath, result, error)) return report(kFailure, error);
    return kSuccess;
}

// Both directions go piece by piece, reading while they write. Standard
// output appending to the input file itself would then feed the result back
// in, so there the whole input is read first.
bool readsWhileWriting(const Request& request, const InputSource& input) {
    return request.outputPath || !sameRegularFile(input.descriptor(), STDOUT_FILENO);
}

// The input is opened before the code is asked for, so that a wrong path
// fails at once, and read after it, so that a terminal is asked first.
int gatherAndCode(const Request& request) {
    std::string error;
    InputSource input;
    if (!input.open(request.inputPath, error)) return report(kFailure, error);
    platform::SecretBytes code;
    if (!obtainSessionCode(request.codeFilePath, code, error)) return report(kFailure, error);
    if (readsWhileWriting(request, input)) {
        if (request.direction == Direction::Encode) {
            PieceReader pieces(input.descriptor(), input.name(), kEncodePieceSize);
            return encodeStreaming(pieces, code, request.outputPath);
        }
        if (const std::optional<FileAtPlaces> file = FileAtPlaces::open(input.descriptor(), input.name()))
            return decodeFromFile(*file, code, request.outputPath);
        // A pipe cannot be read again at its middle, and nothing may be
        // written before the check at its end has passed: it goes to a spool
        // first, where it is read like a file.
        InputSpool spool;
        std::string folder;
        if (spool.create(folder)) return decodeSpooled(input, spool, folder, code, request.outputPath);
        // Where the temporary folder takes no file, it is held in memory.
    }
    ByteBuffer text;
    if (!input.readAll(text, error)) return report(kFailure, error);
    return codeAndWrite(request, text.view(), code);
}

}  // namespace

int runCompanion(int argc, const char* const* argv) {
    useBinaryStandardStreams();
    Request request;
    std::string error;
    if (!parseCommandLine(argc, argv, request, error)) return usageError(error);
    if (request.help) return showHelp();
    return gatherAndCode(request);
}

}  // namespace orvelin::cli
