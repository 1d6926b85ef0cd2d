/*
 * Builds the Op values that hand-written sessions use and turns any Op into one log line. Byte
 * strings and QStrings are escaped so that control bytes and non-ASCII characters stay readable.
 * Each builder fills only the fields its kind uses and leaves the rest at Op's defaults. describe
 * reads those same fields back, so a builder and its describe case must agree on which of a, b,
 * bytes, text and clip carry the data.
 */
#include "editor_ops.h"

#include <QKeySequence>
#include <cstdio>

namespace orvelin::editortest {

namespace {

// Keeps printable ASCII as it is and writes every other byte, and the backslash itself, as \xHH,
// so an escape in a log can't be mistaken for a literal backslash; the bytes a, CR, LF come out as
// a\x0D\x0A.
std::string escaped(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            // "\xHH" and its terminator need 5 bytes, so 8 is room enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

// Long texts by their size and ends, with a digest to tell them apart.
std::string summary(const std::string& bytes)
{
    // Up to 80 bytes are shown whole; past that the size, a hash and the first and last 20 bytes
    // are shown, and these 20-byte ends can't overlap.
    if (bytes.size() <= 80)
        return '"' + escaped(bytes) + '"';
    // An xor-then-multiply hash over every byte, so two long texts with the same size and the same
    // 20-byte ends still print differently.
    unsigned long long digest = 1469598103934665603ULL;
    for (const char c : bytes)
        digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char head[64];
    std::snprintf(head, sizeof head, "%zu bytes #%016llx ", bytes.size(), digest);
    // The parentheses make the right side a std::string before head joins it; without them head +
    // '"' would be pointer arithmetic on the char array.
    return head + ('"' + escaped(bytes.substr(0, 20)) + "\"...\"" + escaped(bytes.substr(bytes.size() - 20)) + '"');
}

std::string summary(const QString& text)
{
    std::string out;
    for (const QChar ch : text) {
        char buf[12];
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F && ch != u'\\')
            out += static_cast<char>(ch.unicode());
        else {
            std::snprintf(buf, sizeof buf, "\\u%04X", ch.unicode());
            out += buf;
        }
        // The limit is checked after each unit, so the output may pass 60 characters by one escape
        // before the total count of units is appended.
        if (out.size() > 60) {
            out += "... (" + std::to_string(text.size()) + " chars)";
            break;
        }
    }
    return "u\"" + out + '"';
}

std::string summary(const ClipboardContent& clip)
{
    // The exact bytes are shown only when present; the text/plain part is always shown.
    return clip.bytes ? "bytes " + summary(*clip.bytes) + " text " + summary(clip.text) : "text " + summary(clip.text);
}

}  // namespace

// The Key case lets QKeySequence spell the key with its modifiers, such as Ctrl+Z.
std::string describe(const Op& op)
{
    switch (op.kind) {
    case Op::Kind::SetText:
        return "setText8 " + summary(op.bytes);
    case Op::Kind::Select:
        return "setSelection8(" + std::to_string(op.a) + ", " + std::to_string(op.b) + ")";
    case Op::Kind::Key:
        return "key " + QKeySequence(op.key | op.modifiers).toString().toStdString();
    case Op::Kind::Type:
        return "type " + summary(op.text);
    case Op::Kind::Commit:
        return "input method commits " + summary(op.text) + " replacing (" + std::to_string(op.a) + ", " +
               std::to_string(op.b) + ")";
    case Op::Kind::PutOnClipboard:
        return "clipboard <- " + summary(op.clip);
    case Op::Kind::Drop:
        return "drop at " + std::to_string(op.a) + ": " + summary(op.clip);
    case Op::Kind::DoubleClick:
        return "double click at " + std::to_string(op.a);
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

Op setText(std::string bytes)
{
    Op op;
    op.kind = Op::Kind::SetText;
    op.bytes = std::move(bytes);
    return op;
}

Op select(std::size_t anchor, std::size_t caret)
{
    Op op;
    op.kind = Op::Kind::Select;
    op.a = static_cast<long long>(anchor);
    op.b = static_cast<long long>(caret);
    return op;
}

Op key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    Op op;
    op.kind = Op::Kind::Key;
    op.key = key;
    op.modifiers = modifiers;
    return op;
}

Op type(const QString& character)
{
    Op op;
    op.kind = Op::Kind::Type;
    op.text = character;
    // The key is derived from the character, so the driver can send an event that carries both, as
    // a keyboard would.
    op.key = keyOf(character);
    return op;
}

Op commit(const QString& text, int replacementStart, int replacementLength)
{
    Op op;
    op.kind = Op::Kind::Commit;
    op.text = text;
    // The start is relative to the caret and may be negative, which is why a and b are signed; the
    // other kinds store byte positions in them.
    op.a = replacementStart;
    op.b = replacementLength;
    return op;
}

Op putOnClipboard(ClipboardContent content)
{
    Op op;
    op.kind = Op::Kind::PutOnClipboard;
    op.clip = std::move(content);
    return op;
}

Op drop(std::size_t position, ClipboardContent content)
{
    Op op;
    op.kind = Op::Kind::Drop;
    op.a = static_cast<long long>(position);
    op.clip = std::move(content);
    return op;
}

Op doubleClick(std::size_t position)
{
    Op op;
    op.kind = Op::Kind::DoubleClick;
    op.a = static_cast<long long>(position);
    return op;
}

// Tab gives Key_Tab; any other single printable unit gives the code of its upper case, so 'a'
// gives 0x41, which is Qt::Key_A. More than one unit, or a control character, gives Key_unknown.
Qt::Key keyOf(const QString& character)
{
    if (character == QStringLiteral("\t"))
        return Qt::Key_Tab;
    if (character.size() != 1 || !character[0].isPrint())
        return Qt::Key_unknown;
    return static_cast<Qt::Key>(character[0].toUpper().unicode());
}

}  // namespace orvelin::editortest
