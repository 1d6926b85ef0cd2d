/*
 * Converts between the editor's single-byte text and Qt's UTF-16 strings in both directions, and
 * sorts bytes for drawing and word moves. Bytes reach the screen through the shownCharacters table
 * and shownText, which folds each CR LF into one paragraph-break character, while unicodeOf gives
 * the plain code page characters with real CR and LF. Text from outside comes back through
 * bytesFromForeignText, which maps each character to its code page byte and turns both Unicode
 * break characters into CR LF before passing the bytes to withCrLfBreaks. The width and kind
 * queries look each byte up in the same shown table.
 */
#include "EightBitText.h"

#include "EightBitEdit.h"
#include "CrLfBreaks.h"
#include "platform/codepage/cp1251.h"
#include "platform/memory/large_pages.h"
#include "platform/memory/spare_room.h"

#include <QFontMetricsF>

namespace cp1251 = orvelin::cp1251;

namespace eightbit {

namespace {

constexpr char16_t kParagraphBreak = u'\u2029';
constexpr char16_t kLineSeparator = u'\u2028';

// The code page's byte for the character at `i`, '?' when it lacks it; `i`
// is moved onto the character's last unit (a surrogate pair takes two).
unsigned char codePageByteAt(QStringView text, qsizetype& i)
{
    const std::u16string_view units(text.utf16(), static_cast<std::size_t>(text.size()));
    unsigned char byte = 0;
    // The call returns how many units the character took, and one is taken off because the
    // caller's loop adds one more: for a surrogate pair it returns 2, so `i` moves by 1 and the
    // loop's ++i steps past the second unit.
    i += static_cast<qsizetype>(cp1251::byteForCharacterAt(units, static_cast<std::size_t>(i), byte)) - 1;
    return byte;
}

}  // namespace

std::string_view beforeFirstZero(std::string_view bytes)
{
    // With no zero byte, find gives npos and substr keeps the whole view.
    return bytes.substr(0, bytes.find('\0'));
}

const ShownCharacters& shownCharacters()
{
    // Built once, on the first call; later calls return the same table.
    static const ShownCharacters table = [] {
        ShownCharacters t{};
        for (int byte = 0; byte < 256; ++byte)
            t[byte] = QChar(cp1251::toUnicode(static_cast<unsigned char>(byte)));
        // Only a lone CR or LF reaches these entries, because shownText turns a CR LF pair into
        // one character before looking anything up.
        t['\r'] = QChar(EightBitEdit::kLoneCarriageReturnMark);
        t['\n'] = QChar(EightBitEdit::kLoneLineFeedMark);
        return t;
    }();
    return table;
}

QString shownText(std::string_view bytes, const ShownCharacters& shown)
{
    QString text;
    // Bytes never give more characters than their count, since a pair shrinks to one, so this
    // reservation is enough.
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // For "a\r\nb" the result is 'a', U+2029, 'b': three characters from four bytes, with ++i
        // skipping the LF. A CR as the last byte shows as its mark.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            text += QChar(kParagraphBreak);
            ++i;
        } else {
            text += shown[static_cast<unsigned char>(bytes[i])];
        }
    }
    return text;
}

namespace {

// Uses a table without the CR and LF marks, so line ends stay real. It writes one unit per byte
// and returns the position after the last one, so pieces can be written one after another; `out`
// needs room for bytes.size() units.
char16_t* appendUnicode(std::string_view bytes, char16_t* out)
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int byte = 0; byte < 256; ++byte)
            t[byte] = cp1251::toUnicode(static_cast<unsigned char>(byte));
        return t;
    }();
    for (const char byte : bytes)
        *out++ = table[static_cast<unsigned char>(byte)];
    return out;
}

// A string of `size` characters about to be written whole.
QString freshText(std::size_t size)
{
    // The contents are left unset because appendUnicode fills every unit, one per byte.
    QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
    orvelin::platform::adviseLargePages(text.data(), size * sizeof(char16_t));
    return text;
}

}  // namespace

QString unicodeOf(std::string_view bytes)
{
    QString text = freshText(bytes.size());
    appendUnicode(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QString unicodeOf(const orvelin::editor::Pieces& pieces)
{
    // The pieces' total size gives one allocation for all of them.
    QString text = freshText(orvelin::editor::totalSize(pieces));
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (const auto& piece : pieces)
        out = appendUnicode(std::string_view(piece.data, piece.size), out);
    return text;
}

Kind kindOf(unsigned char byte, const ShownCharacters& shown)
{
    if (byte == ' ' || byte == '\t' || byte == 0xA0)
        return Kind::Space;
    const QChar ch = shown[byte];
    // An underscore joins letters and digits, so it stays inside a word.
    if (ch.isLetterOrNumber() || ch == u'_')
        return Kind::Word;
    return Kind::Other;
}

bool invisible(unsigned char byte)
{
    // CR and LF are left out so that they keep their marks rather than drawing as nothing.
    return (byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F || byte == 0x98 || byte == 0xAD;
}

QChar drawnCharacter(unsigned char byte, const ShownCharacters& shown)
{
    if (byte == '\t' || invisible(byte))
        return QChar(u' ');
    return shown[byte];
}

qreal advanceOf(unsigned char byte, const ShownCharacters& shown, const QFontMetricsF& metrics)
{
    // A tab is always four spaces wide, whatever its column.
    if (byte == '\t')
        return 4 * metrics.horizontalAdvance(QChar(u' '));
    const qreal advance = invisible(byte) ? 0 : metrics.horizontalAdvance(shown[byte]);
    // An invisible byte measures 0 and comes back as kNarrowest, 2.0.
    return std::max(advance, kNarrowest);
}

std::string bytesFromForeignText(QStringView text)
{
    // Room for the line breaks to be made CR LF in place, when the system
    // spares it: a character gives at most two bytes, lone line ends
    // included.
    std::string bytes;
    const auto size = static_cast<std::size_t>(text.size());
    // If the larger reservation is refused, one byte per character still covers every character
    // that isn't a break.
    if (!orvelin::platform::reserveIfSpared(bytes, 2 * size))
        bytes.reserve(size);
    orvelin::platform::adviseLargePages(bytes.data(), bytes.capacity());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // Everything from the first zero character on is dropped.
        if (ch == 0)
            break;
        if (ch == kLineSeparator || ch == kParagraphBreak) {
            // A pair of its own, so it never joins a CR or LF beside it.
            bytes += "\r\n";
        } else {
            bytes += static_cast<char>(codePageByteAt(text, i));
        }
    }
    return orvelin::editor::withCrLfBreaks(std::move(bytes));
}

QString codePageCharactersOnly(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        result += QChar(cp1251::toUnicode(codePageByteAt(text, i)));
    return result;
}

}  // namespace eightbit
