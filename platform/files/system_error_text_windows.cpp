/*
 * Turns a Windows error number into the system's message in UTF-8, with trailing punctuation and
 * line breaks removed, or "error N" when there is none.
 */
#include "platform/files/wide_path.h"
#include "platform/files/write_failure.h"

#include <windows.h>

namespace orvelin::platform::files {

std::string systemErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // With the allocate flag, the system stores a buffer pointer through the cast argument; a zero
    // length means no message.
    std::wstring wide = length ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    // The system's texts end with a full stop and a line break.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty()) return "error " + std::to_string(error);
    return narrowFromWide(wide);
}

}  // namespace orvelin::platform::files
