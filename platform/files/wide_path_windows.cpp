/*
 * Converts paths between UTF-8 and UTF-16 with two calls each way: the first, with no buffer,
 * returns the length, and the second fills a string of exactly that size. Empty input or a failed
 * conversion gives an empty string.
 */
#include "platform/files/wide_path.h"

#include <windows.h>

namespace orvelin::platform::files {

std::wstring wideFromUtf8(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail instead of being replaced, so the caller gets
    // an empty string rather than the name of a different file.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                           nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                        length);
    return wide;
}

std::string narrowFromWide(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace orvelin::platform::files
