#include "editor_model.h"

#include "platform/codepage/cp1251.h"

#include <algorithm>
#include <cstring>

namespace orvelin::editortest {

namespace {

// How Qt's word moves see a character. Qt decides spaces by Unicode tables
// and everything else by a fixed list of separators; the model only claims
// to know ASCII and the Cyrillic letters, and calls the rest unclear.
enum class WordClass { Space, Separator, Letter, Unclear };

WordClass wordClassOf(unsigned char byte)
{
    if (byte == ' ')
        return WordClass::Space;
    if (byte != 0 && std::strchr(".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\", byte))
        return WordClass::Separator;
    const bool asciiWord = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '_';
    const bool cyrillicLetter = byte >= 0xC0 || byte == 0xA8 || byte == 0xB8;
    return asciiWord || cyrillicLetter ? WordClass::Letter : WordClass::Unclear;
}

// Reads classes within one line, remembering whether an unclear one was met.
struct LineReader {
    const std::string& text;
    bool unclear = false;

    WordClass at(std::size_t i)
    {
        const WordClass c = wordClassOf(static_cast<unsigned char>(text[i]));
        unclear = unclear || c == WordClass::Unclear;
        return c;
    }
    bool isSpace(std::size_t i) { return at(i) == WordClass::Space; }
    bool isSeparator(std::size_t i) { return at(i) == WordClass::Separator; }
};

bool isBreakAt(const std::string& text, std::size_t i)
{
    return i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n';
}

}  // namespace

bool TextModel::isValidPosition(std::size_t position) const
{
    return position <= text.size() && !(position > 0 && isBreakAt(text, position - 1));
}

std::size_t TextModel::validPosition(std::size_t position) const
{
    position = std::min(position, text.size());
    return isValidPosition(position) ? position : position - 1;
}

std::size_t TextModel::previousCharacter(std::size_t position) const
{
    if (position == 0)
        return 0;
    return position >= 2 && isBreakAt(text, position - 2) ? position - 2 : position - 1;
}

std::size_t TextModel::nextCharacter(std::size_t position) const
{
    if (position >= text.size())
        return text.size();
    return isBreakAt(text, position) ? position + 2 : position + 1;
}

std::size_t TextModel::lineStart(std::size_t position) const
{
    const std::size_t brk = position >= 2 ? text.rfind("\r\n", position - 2) : std::string::npos;
    return brk == std::string::npos ? 0 : brk + 2;
}

std::size_t TextModel::lineEnd(std::size_t position) const
{
    const std::size_t brk = text.find("\r\n", position);
    return brk == std::string::npos ? text.size() : brk;
}

// Qt: skip separators, or else the word; then the spaces after it. A line
// break is a step of its own.
Target TextModel::nextWord(std::size_t position) const
{
    if (position >= text.size())
        return {text.size(), true};
    if (isBreakAt(text, position))
        return {position + 2, true};
    const std::size_t end = lineEnd(position);
    LineReader line{text};
    std::size_t at = position;
    if (line.isSeparator(at)) {
        ++at;
        while (at < end && line.isSeparator(at))
            ++at;
    } else {
        while (at < end && !line.isSpace(at) && !line.isSeparator(at))
            ++at;
    }
    while (at < end && line.isSpace(at))
        ++at;
    return {at, !line.unclear};
}

// Qt: skip the spaces before, then the separators or else the word.
Target TextModel::previousWord(std::size_t position) const
{
    if (position == 0)
        return {0, true};
    if (position >= 2 && isBreakAt(text, position - 2))
        return {position - 2, true};
    const std::size_t start = lineStart(position);
    LineReader line{text};
    std::size_t at = position;
    while (at > start && line.isSpace(at - 1))
        --at;
    if (at > start && line.isSeparator(at - 1)) {
        --at;
        while (at > start && line.isSeparator(at - 1))
            --at;
    } else {
        while (at > start && !line.isSpace(at - 1) && !line.isSeparator(at - 1))
            --at;
    }
    return {at, !line.unclear};
}

std::optional<std::pair<std::size_t, std::size_t>> TextModel::wordAround(std::size_t position) const
{
    if (position == 0 || position >= text.size())
        return std::nullopt;
    LineReader line{text};
    if (line.at(position - 1) != WordClass::Letter || line.at(position) != WordClass::Letter)
        return std::nullopt;
    const std::size_t start = lineStart(position);
    const std::size_t end = lineEnd(position);
    std::size_t from = position;
    while (from > start && !line.isSpace(from - 1) && !line.isSeparator(from - 1))
        --from;
    std::size_t to = position;
    while (to < end && !line.isSpace(to) && !line.isSeparator(to))
        ++to;
    if (line.unclear)
        return std::nullopt;
    return std::make_pair(from, to);
}

bool TextModel::isDistinctPlace(std::size_t position) const
{
    const auto invisible = [&](std::size_t i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        return (byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F || byte == 0x98 || byte == 0xAD;
    };
    return (position == 0 || !invisible(position - 1)) && (position >= text.size() || !invisible(position));
}

bool TextModel::replace(std::size_t from, std::size_t to, const std::string& bytes)
{
    std::string edited = text.substr(0, from) + bytes + text.substr(to);
    const auto gluesBreak = [&](std::size_t junction) {
        return junction > 0 && junction < edited.size() && edited[junction - 1] == '\r' && edited[junction] == '\n';
    };
    if (gluesBreak(from) || gluesBreak(from + bytes.size()))
        return false;
    text = std::move(edited);
    caret = anchor = from + bytes.size();
    return true;
}

// Said another way than the editor says it: the text is cut at its first NUL
// and every kind of line break made one LF first, then each LF becomes CR LF,
// a character beyond 16 bits one '?', the rest a byte of the code page.
std::string bytesFromForeignText(const QString& text)
{
    QString lines = text.left(text.indexOf(QChar(0)));
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const char16_t lineBreak : {u'\r', u'\u2028', u'\u2029'})
        lines.replace(QChar(lineBreak), QChar(u'\n'));
    std::string bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool outside16Bits = lines[i].isHighSurrogate() && i + 1 < lines.size() && lines[i + 1].isLowSurrogate();
        if (lines[i] == u'\n') {
            bytes += "\r\n";
        } else if (outside16Bits) {
            bytes += '?';
            ++i;
        } else {
            bytes += static_cast<char>(cp1251::fromUnicode(lines[i].unicode()));
        }
    }
    return bytes;
}

std::string bytesFromExactBytes(const std::string& bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

std::string bytesFromClipboard(const ClipboardContent& content)
{
    return content.bytes ? bytesFromExactBytes(*content.bytes) : bytesFromForeignText(content.text);
}

QString withLfBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

void UndoHistory::recordEdit(const std::string& text)
{
    states_.resize(current_ + 1);
    states_.push_back(text);
    ++current_;
}

// The nearest earlier state with that text: an editor may merge several
// edits (typing a word) into one step, never invent a text. An undo of a
// step that changed nothing leaves the text as it is.
std::optional<std::size_t> UndoHistory::undoneTo(const std::string& text) const
{
    for (std::size_t i = current_; i-- > 0;) {
        if (states_[i] == text)
            return i;
    }
    if (states_[current_] == text)
        return current_;
    return std::nullopt;
}

std::optional<std::size_t> UndoHistory::redoneTo(const std::string& text) const
{
    for (std::size_t i = current_ + 1; i < states_.size(); ++i) {
        if (states_[i] == text)
            return i;
    }
    if (states_[current_] == text)
        return current_;
    return std::nullopt;
}

bool UndoHistory::hasEarlierText() const
{
    return std::any_of(states_.begin(), states_.begin() + static_cast<std::ptrdiff_t>(current_),
                       [&](const std::string& s) { return s != states_[current_]; });
}

bool UndoHistory::hasLaterText() const
{
    return std::any_of(states_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, states_.end(),
                       [&](const std::string& s) { return s != states_[current_]; });
}

}  // namespace orvelin::editortest
