#pragma once
// What a plain text editor of 8-bit text should do, on a byte string: the
// text, the selection, the clipboard and the undo history. Only a CR LF pair
// breaks a line; a lone CR or LF is a character of its line.

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvelin::editortest {

// How the byte after a move or a word edit is known: exactly, or only by
// reading it back from the editor (a rule the model can't state simply).
struct Target {
    std::size_t position = 0;
    bool exact = true;
};

// What the clipboard should hold: the exact bytes when the editor copied, or
// what another program put there.
struct ClipboardContent {
    std::optional<std::string> bytes;  // the exact-bytes type
    QString text;                       // text/plain
};

struct TextModel {
    std::string text;
    std::size_t anchor = 0;
    std::size_t caret = 0;

    bool hasSelection() const { return anchor != caret; }
    std::size_t selectionStart() const { return std::min(anchor, caret); }
    std::size_t selectionEnd() const { return std::max(anchor, caret); }
    std::string selectedText() const { return text.substr(selectionStart(), selectionEnd() - selectionStart()); }

    // A caret may stand anywhere but between the CR and the LF of a break.
    bool isValidPosition(std::size_t position) const;
    // `position` moved off the inside of a CR LF to its start, and clamped.
    std::size_t validPosition(std::size_t position) const;

    // One character before or after `position`: a CR LF counts as one.
    std::size_t previousCharacter(std::size_t position) const;
    std::size_t nextCharacter(std::size_t position) const;
    std::size_t lineStart(std::size_t position) const;
    std::size_t lineEnd(std::size_t position) const;

    // Ctrl+Left and Ctrl+Right as Qt's plain text editor moves; not exact
    // where a byte whose class Qt decides by Unicode tables is passed.
    Target previousWord(std::size_t position) const;
    Target nextWord(std::size_t position) const;
    // The word a double click at `position` selects, when `position` is
    // inside a run of word characters; nullopt when that is not clear-cut.
    std::optional<std::pair<std::size_t, std::size_t>> wordAround(std::size_t position) const;

    // Whether a click at `position` can only mean it: no character drawn
    // with no width (a control character, the soft hyphen) on either side.
    bool isDistinctPlace(std::size_t position) const;

    // Replaces [from, to) by `bytes`; the caret ends after them. False, and
    // nothing changes, when the edit would glue a CR and an LF on either
    // side of it into a new break (how an editor treats that is its choice).
    bool replace(std::size_t from, std::size_t to, const std::string& bytes);
};

// The bytes an editor takes from text of another program (paste, drop,
// input method): every kind of line break becomes CR LF, a character the
// code page lacks becomes '?', and the text ends before a zero character.
std::string bytesFromForeignText(const QString& text);
// The bytes of the exact-bytes clipboard type: they end before a zero byte.
std::string bytesFromExactBytes(const std::string& bytes);
// What a pasted clipboard inserts.
std::string bytesFromClipboard(const ClipboardContent& content);

// Line breaks spelled one way, for comparing text/plain that may carry
// CR LF or LF.
QString withLfBreaks(QString text);

// The texts the undo history passes through, one per edit.
class UndoHistory {
public:
    explicit UndoHistory(std::string start) : states_{std::move(start)} {}
    void recordEdit(const std::string& text);
    // Where an undo that gave `text` went; nullopt when no earlier state
    // of the history held it (a text that never existed).
    std::optional<std::size_t> undoneTo(const std::string& text) const;
    std::optional<std::size_t> redoneTo(const std::string& text) const;
    void moveTo(std::size_t index) { current_ = index; }
    bool hasEarlierText() const;
    bool hasLaterText() const;
    bool atTop() const { return current_ + 1 == states_.size(); }
    const std::string& first() const { return states_.front(); }
    const std::string& last() const { return states_.back(); }
    std::size_t size() const { return states_.size(); }

private:
    std::vector<std::string> states_;
    std::size_t current_ = 0;
};

}  // namespace orvelin::editortest
