#pragma once
// Text that reaches a terminal: a file name is any bytes, and a control
// character in it (an escape sequence) would be acted on by the terminal
// instead of shown.

#include <string>
#include <string_view>

namespace orvelin::platform {

// The name in single quotes, as coreutils quotes names in its messages: a
// quote becomes '\'' and every control character, invalid UTF-8 byte or C1
// control is shown as a shell escape outside the quotes ($'\033', $'\t'),
// so the result pasted into a shell names the same file.
std::string quotedName(std::string_view name);

// The text with the same characters shown as backslash escapes (\033, \t),
// for free text that is printed rather than pasted; line breaks stay.
std::string withControlsEscaped(std::string_view text);

}  // namespace orvelin::platform
