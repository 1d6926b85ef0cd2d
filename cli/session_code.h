#pragma once
// Where the companion finds the session code: --code-file, else ORVELIN_CODE,
// else the terminal. The code arrives as UTF-8 and leaves as the Windows-1251
// bytes the window's code field would hold.

#include <optional>
#include <string>

namespace orvelin::cli {

// On failure returns false with a message naming the cause in `error`.
bool obtainSessionCode(const std::optional<std::string>& codeFilePath, std::string& code,
                       std::string& error);

// Asking on the terminal is the one part that differs per system
// (terminal_prompt_posix.cpp, terminal_prompt_windows.cpp).
enum class PromptResult {
    Ok,
    NoTerminal,  // the process has no controlling terminal to ask on
    Failed,      // the terminal could not be set up or read; errno tells why
};

// Shows `prompt` on the terminal itself (/dev/tty, the console) and reads one
// line from it without echo, without its line break. The terminal's settings
// come back even when the user interrupts, and while the program is stopped.
PromptResult readHiddenLine(const char* prompt, std::string& line);

}  // namespace orvelin::cli
