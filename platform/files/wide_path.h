#pragma once
// Windows takes file names in UTF-16; ours travel as UTF-8.
#ifdef _WIN32

#include <string>

namespace orvelin::platform::files {

// Empty when `utf8` is not valid UTF-8 (the call given it then fails as for a
// missing file).
std::wstring wideFromUtf8(const std::string& utf8);
std::string narrowFromWide(const std::wstring& wide);

}  // namespace orvelin::platform::files

#endif
