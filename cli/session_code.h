#pragma once
// Where the companion finds the session code: --code-file, else ORVELIN_CODE,
// else the terminal. The code arrives as text (UTF-8 from a file or on POSIX,
// UTF-16 from Windows) and leaves as the Windows-1251 bytes the window's code
// field would hold.

#include "platform/hardening/secret_memory.h"

#include <optional>
#include <string>

namespace orvelin::cli {

// On failure returns false with a message naming the cause in `error`. The
// code is kept in locked memory and wiped when `code` is dropped; a code file
// that other users may change is refused, one they may read is warned about.
bool obtainSessionCode(const std::optional<std::string>& codeFilePath, platform::SecretBytes& code,
                       std::string& error);

// What differs per system (terminal_prompt_posix.cpp,
// terminal_prompt_windows.cpp): asking on the terminal, and the text the
// system hands over, from the environment and the terminal alike. POSIX
// gives UTF-8 bytes; Windows gives UTF-16, which goes to Windows-1251 the way
// the window's code field takes its text, with no detour through UTF-8.
#ifdef _WIN32
using SystemText = std::u16string;
#else
using SystemText = std::string;
#endif

// ORVELIN_CODE; none when it is not set (set but empty is an empty text).
// Its value is then overwritten where the environment holds it and the
// variable removed, so that neither this process's environment block
// (/proc/PID/environ) nor a child it starts still holds the code.
std::optional<SystemText> takeCodeFromEnvironment();

enum class PromptResult {
    Ok,
    NoTerminal,  // the process has no controlling terminal to ask on
    Failed,      // the terminal could not be set up or read; errno tells why
};

// Shows `prompt` on the terminal itself (/dev/tty, the console) and reads one
// line from it without echo, without its line break. The terminal's settings
// come back even when the user interrupts, and while the program is stopped.
PromptResult readHiddenLine(const char* prompt, SystemText& line);

}  // namespace orvelin::cli
