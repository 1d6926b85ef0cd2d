#include "cli/session_code.h"

#include "cli/streams.h"
#include "platform/codepage/cp1251.h"
#include "platform/hardening/file_exposure.h"
#include "platform/hardening/secret_memory.h"
#include "platform/hardening/terminal_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace orvelin::cli {
namespace {

using platform::quotedName;
using platform::WipedOnExit;

// Far longer than any code: a code file is read no further than this, so a
// mistaken path to a device or a huge file cannot hang the companion.
constexpr std::size_t kCodeFileReadLimit = 64 * 1024;

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string octal(unsigned permissions) {
    static const char kDigits[] = "01234567";
    std::string text;
    for (int shift = 9; shift >= 0; shift -= 3) text += kDigits[(permissions >> shift) & 7];
    return text;
}

// As ssh treats a private key file: one that someone else may change could
// hand us a code of their choosing, so it is refused; one that others may
// read has given the code away already, which is worth a warning.
bool codeFileIsPrivateEnough(int fd, const std::string& path, std::string& error) {
    const std::string name = quotedName(path);
    const std::string mode = "mode " + octal(platform::filePermissions(fd));
    switch (platform::fileExposure(fd)) {
    case platform::FileExposure::OwnedByOther:
        error = "the code file " + name + " belongs to another user, who could change it; keep the code in a file of "
                "your own";
        return false;
    case platform::FileExposure::WritableByOthers:
        error = "the code file " + name + " may be changed by other users (" + mode + "); make it private with: "
                "chmod 600 " + name;
        return false;
    case platform::FileExposure::ReadableByOthers:
        report(kSuccess, "warning: the code file " + name + " may be read by other users (" + mode +
                             "); chmod 600 " + name + " keeps it private");
        return true;
    case platform::FileExposure::Private:
        break;
    }
    return true;
}

// A code file must be a regular file: a FIFO would hold the open until some
// writer came, and a device could give anything. It is opened without
// waiting and looked at before the first read. Returns the descriptor, or -1
// with the reason in `error`.
int openCodeFile(const std::string& path, std::string& error) {
    const int fd = openForReading(path, OpenMode::WithoutWaiting);
    if (fd < 0) {
        error = withSystemReason("cannot read the code file " + quotedName(path), errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "the code file " + quotedName(path) + " is not a regular file";
        return -1;
    }
    if (!codeFileIsPrivateEnough(fd, path, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the file up to its first line break or the read limit.
bool readCodeFileHead(const std::string& path, std::string& head, std::string& error) {
    const int fd = openCodeFile(path, error);
    if (fd < 0) return false;
    char chunk[4096];
    int failure = 0;
    // Room for all of it at once: a string that grew would leave copies of the
    // code behind in the memory it gave back.
    head.reserve(kCodeFileReadLimit + sizeof chunk);
    while (head.size() < kCodeFileReadLimit && !hasLineBreak(head)) {
        const auto got = retryOnEintr([&] { return read(fd, chunk, sizeof chunk); });
        if (got < 0) failure = errno;
        if (got <= 0) break;
        head.append(chunk, static_cast<std::size_t>(got));
    }
    platform::wipeMemory(chunk, sizeof chunk);
    close(fd);
    if (failure != 0) error = withSystemReason("cannot read the code file " + quotedName(path), failure);
    return failure == 0;
}

// The first line of a code file without its line break (LF, CR LF or a lone
// CR), and without the byte order mark some editors put before UTF-8 text.
std::string codeLine(std::string_view contents) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (contents.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        contents.remove_prefix(kByteOrderMark.size());
    }
    return std::string(contents.substr(0, contents.find_first_of("\r\n")));
}

bool codeFromFile(const std::string& path, std::string& utf8, std::string& error) {
    std::string head;
    const WipedOnExit<std::string> wipedHead(head);
    if (!readCodeFileHead(path, head, error)) return false;
    if (!hasLineBreak(head) && head.size() >= kCodeFileReadLimit) {
        error = "the first line of the code file " + quotedName(path) + " is too long to be a session code";
        return false;
    }
    utf8 = codeLine(head);
    return true;
}

bool codeFromTerminal(SystemText& text, std::string& error) {
    switch (readHiddenLine("Session code: ", text)) {
    case PromptResult::Ok:
        return true;
    case PromptResult::NoTerminal:
        error = "no session code: set ORVELIN_CODE or give --code-file (there is no terminal to ask on)";
        return false;
    case PromptResult::Failed:
        break;
    }
    error = withSystemReason("cannot read the session code from the terminal", errno);
    return false;
}

// The code's bytes, each character taken to its Windows-1251 byte. A
// character the code page lacks is refused: the window's field would turn it
// into '?', and a code that silently differs from the one typed would make
// the text undecodable with the code its user knows.
bool toCodePage(std::string_view utf8, std::string& code, std::string& error) {
    if (cp1251::fromUtf8(utf8, code)) return true;
    error = "the session code is not valid UTF-8 or holds a character that Windows-1251 lacks";
    return false;
}

#ifdef _WIN32
bool toCodePage(std::u16string_view utf16, std::string& code, std::string& error) {
    if (std::all_of(utf16.begin(), utf16.end(), cp1251::hasByteFor)) {
        code = cp1251::fromUtf16(utf16);
        return true;
    }
    error = "the session code holds a character that Windows-1251 lacks";
    return false;
}
#endif

// Every copy of the code made on the way (the file's line, the typed line,
// the environment's value, the bytes before they are checked) is wiped once
// it has served; what is kept is `code`, in locked memory.
bool codeInCodePage(const std::optional<std::string>& codeFilePath, platform::SecretBytes& code,
                    std::string& error) {
    std::string bytes;
    const WipedOnExit<std::string> wipedBytes(bytes);
    bool converted = false;
    if (codeFilePath) {
        std::string utf8;
        const WipedOnExit<std::string> wipedUtf8(utf8);
        converted = codeFromFile(*codeFilePath, utf8, error) && toCodePage(utf8, bytes, error);
    } else if (std::optional<SystemText> fromEnvironment = takeCodeFromEnvironment()) {
        // Set but empty still counts: a script that sets it never meets a prompt.
        const WipedOnExit<SystemText> wipedValue(*fromEnvironment);
        converted = toCodePage(*fromEnvironment, bytes, error);
    } else {
        SystemText typed;
        const WipedOnExit<SystemText> wipedTyped(typed);
        converted = codeFromTerminal(typed, error) && toCodePage(typed, bytes, error);
    }
    if (converted) code.assign(bytes);
    return converted;
}

// The window's code field cannot hold a control character, and a code that
// holds one is most likely a line break or tab taken in by mistake.
bool holdsControlCharacter(std::string_view code) {
    return std::any_of(code.begin(), code.end(), [](char c) {
        const auto value = static_cast<unsigned char>(c);
        return value < 32 || value == 127;
    });
}

}  // namespace

bool obtainSessionCode(const std::optional<std::string>& codeFilePath, platform::SecretBytes& code,
                       std::string& error) {
    if (!codeInCodePage(codeFilePath, code, error)) return false;
    if (holdsControlCharacter(code.view())) {
        error = "the session code holds a control character (a tab, a line break, a zero byte or another "
                "below 32, or DEL), which no code typed in the window can hold";
        return false;
    }
    return true;
}

}  // namespace orvelin::cli
