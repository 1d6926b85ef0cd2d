/*
 * Makes bytes safe to show on a terminal, one UTF-8 character at a time: printableLength accepts a
 * well-formed character that is not a control, and each other byte becomes a C escape or three
 * octal digits. quotedName puts printable runs in '...' and escaped runs in $'...';
 * withControlsEscaped escapes without quoting.
 */
#include "platform/hardening/terminal_text.h"

#include <cstdint>

namespace orvelin::platform {
namespace {

// The length of the printable UTF-8 character at the start of `text`, or 0
// when it starts with a control character (C0, DEL, C1) or a byte that is
// not valid UTF-8 there.
std::size_t printableLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x20 || lead == 0x7F) return 0;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t value = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above would only give overlong forms or values past
    // U+10FFFF, so they fall to the final else before any continuation byte is read.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    // A character cut short by the end of the text is escaped byte by byte.
    if (text.size() < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) return 0;
        value = value << 6 | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool invalid = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
    // Two-byte sequences decode to U+0080 through U+07FF, which holds the C1 controls: C2 80
    // decodes to U+0080 and is escaped.
    const bool c1Control = value >= 0x80 && value <= 0x9F;
    return overlong || invalid || c1Control ? 0 : length;
}

void appendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
    }
    out += '\\';
    // Three octal digits, highest first: ESC (27) becomes \033.
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string quotedName(std::string_view name) {
    std::string out;
    enum class Mode { Outside, Quoted, Escaped } mode = Mode::Outside;
    auto enter = [&](Mode wanted) {
        if (mode == wanted) return;
        // Closes the current run's quote before opening the other kind: "a", ESC, "b" gives
        // 'a'$'\033''b'.
        if (mode != Mode::Outside) out += '\'';
        out += wanted == Mode::Quoted ? "'" : "$'";
        mode = wanted;
    };
    if (name.empty()) return "''";
    while (!name.empty()) {
        const std::size_t length = printableLength(name);
        if (length == 0) {
            enter(Mode::Escaped);
            appendEscape(out, static_cast<unsigned char>(name[0]));
            name.remove_prefix(1);
            continue;
        }
        enter(Mode::Quoted);
        // A quote inside a quoted run closes the quotes, adds an escaped quote and reopens them.
        if (name[0] == '\'')
            out += "'\\''";
        else
            out.append(name.data(), length);
        name.remove_prefix(length);
    }
    out += '\'';
    return out;
}

std::string withControlsEscaped(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        // A line feed passes through here even though printableLength rejects it.
        const std::size_t length = text[0] == '\n' ? 1 : printableLength(text);
        if (length == 0) {
            appendEscape(out, static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
        } else {
            out.append(text.data(), length);
            text.remove_prefix(length);
        }
    }
    return out;
}

}  // namespace orvelin::platform
