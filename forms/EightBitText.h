#pragma once
// How the editor's bytes meet Unicode: what each byte shows as, how wide it
// is drawn, which bytes make a word, and what text from the keyboard, the
// clipboard or an input method becomes.

#include "TextRules.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <array>
#include <string>
#include <string_view>

class QFontMetricsF;

namespace eightbit {

using ShownCharacters = std::array<QChar, 256>;

std::string_view beforeFirstZero(std::string_view bytes);

// The code page's character of each byte; a lone CR or LF shows as its mark.
const ShownCharacters& shownCharacters();

// What `bytes` show, a CR LF as U+2029.
QString shownText(std::string_view bytes, const ShownCharacters& shown);

// The bytes as other programs read them: the code page's characters, real CR
// and LF.
QString unicodeOf(std::string_view bytes);
// The same of the pieces' bytes in order, without joining them first.
QString unicodeOf(const orvelin::editor::Pieces& pieces);

using Kind = orvelin::editor::CharKind;
Kind kindOf(unsigned char byte, const ShownCharacters& shown);

// Bytes the font draws as nothing or next to nothing (control characters,
// the soft hyphen): drawn on their own, with a width of their own, so the
// caret can stand before and after each.
bool invisible(unsigned char byte);
// The character drawn for a byte: blank for a tab or an invisible byte.
QChar drawnCharacter(unsigned char byte, const ShownCharacters& shown);
qreal advanceOf(unsigned char byte, const ShownCharacters& shown, const QFontMetricsF& metrics);
// Narrower than this, a byte gets this width, so every caret position has a
// place of its own.
constexpr qreal kNarrowest = 2.0;

// Text from another program or an input method: every kind of line break
// becomes CR LF, a character the code page lacks becomes '?', and it ends
// before a zero character.
std::string bytesFromForeignText(QStringView text);

// Typed text: only characters the code page has, others as '?'; line breaks
// are not typed this way.
QString codePageCharactersOnly(QStringView text);

}  // namespace eightbit
