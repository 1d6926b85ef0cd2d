#include "cli/session_code.h"
#include "cli/streams.h"
#include "platform/files/wide_path.h"
#include "platform/hardening/secret_memory.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>

namespace orvelin::cli {
namespace {

// Longer than any code; stops a runaway line from growing without bound.
constexpr std::size_t kLongestLine = 4096;

// What the interrupt handler needs to give the console its echo back.
HANDLE gConsole = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;

BOOL WINAPI restoreOnInterrupt(DWORD) {
    SetConsoleMode(gConsole, gSavedMode);
    return FALSE;  // the default handler still ends the program
}

// Echo stays off only for the read, and comes back on Ctrl+C or Ctrl+Break.
class EchoOff {
public:
    explicit EchoOff(HANDLE console) : console_(console) {
        if (!GetConsoleMode(console_, &gSavedMode)) return;
        gConsole = console_;
        SetConsoleCtrlHandler(restoreOnInterrupt, TRUE);
        const DWORD quiet = (gSavedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) |
                            ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
        active_ = SetConsoleMode(console_, quiet) != 0;
    }
    ~EchoOff() {
        if (gConsole == INVALID_HANDLE_VALUE) return;
        SetConsoleMode(console_, gSavedMode);
        SetConsoleCtrlHandler(restoreOnInterrupt, FALSE);
        gConsole = INVALID_HANDLE_VALUE;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool active() const { return active_; }

private:
    HANDLE console_;
    bool active_ = false;
};

// Reads up to the line break as UTF-16, as the console gives it.
bool readLine(HANDLE console, std::wstring& line) {
    line.clear();
    line.reserve(kLongestLine + 1);  // never grown: no copy of the code left behind
    wchar_t ch = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadConsoleW(console, &ch, 1, &got, nullptr)) return false;
        if (got == 0 || ch == L'\n') break;
        if (line.size() < kLongestLine) line += ch;
    }
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return true;
}

// The prompt goes to the console itself, as on POSIX to /dev/tty: standard
// error may lead elsewhere.
void showOnConsole(const char* text) {
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    const std::wstring wide = platform::files::wideFromUtf8(text);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    CloseHandle(console);
}

}  // namespace

PromptResult readHiddenLine(const char* prompt, SystemText& line) {
    const HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return PromptResult::NoTerminal;
    bool read = false;
    {
        EchoOff echoOff(console);
        if (echoOff.active()) {
            showOnConsole(prompt);
            std::wstring typed;
            const platform::WipedOnExit<std::wstring> wipedTyped(typed);
            read = readLine(console, typed);
            showOnConsole("\r\n");  // the user's Enter was not echoed
            if (read) line.assign(typed.begin(), typed.end());
        }
    }
    CloseHandle(console);
    if (read) return PromptResult::Ok;
    errno = EIO;
    return PromptResult::Failed;
}

std::optional<SystemText> takeCodeFromEnvironment() {
    wchar_t* value = _wgetenv(L"ORVELIN_CODE");
    if (!value) return std::nullopt;
    std::optional<SystemText> code(SystemText(value, value + wcslen(value)));
    // The C library's copy is overwritten where it lies; the system's block
    // loses the variable too.
    platform::wipeMemory(value, wcslen(value) * sizeof(wchar_t));
    _wputenv(L"ORVELIN_CODE=");
    SetEnvironmentVariableW(L"ORVELIN_CODE", nullptr);
    return code;
}

bool writeToConsole(int fd, const std::string& utf8) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
    const std::wstring wide = platform::files::wideFromUtf8(utf8);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}

}  // namespace orvelin::cli
