#include "random_steps.h"

#include "platform/codepage/cp1251.h"

#include <array>

namespace orvelin::editortest {

namespace {

// The length at which the editor of old cut long lines, and around which
// edits went wrong.
constexpr std::size_t kOldPieceLength = 8192;

const char* const kAsciiWords[] = {"the", "cat", "a", "word", "text_8", "Qt", "x", "line", "42", "end"};
const char* const kPunctuation[] = {".", ",", "!", "?", "...", "-", ":", ";", "(", ")", "\"", "'", "/"};

}  // namespace

std::size_t RandomSteps::below(std::size_t bound)
{
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

bool RandomSteps::chance(int percent)
{
    return static_cast<int>(below(100)) < percent;
}

// Russian and English words, spaces, punctuation and CR LF lines.
std::string RandomSteps::prose(std::size_t size)
{
    std::string text;
    while (text.size() < size) {
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
            text += kAsciiWords[below(std::size(kAsciiWords))];
            break;
        case 3:
        case 4:
            for (std::size_t n = 1 + below(8); n > 0; --n)
                text += static_cast<char>(0xC0 + below(64));  // Cyrillic letters
            break;
        case 5:
            text += kPunctuation[below(std::size(kPunctuation))];
            break;
        case 6:
            text += "\r\n";
            break;
        default:
            text += ' ';
        }
    }
    return text;
}

// A line past the old piece length, like an encoded text or a paragraph
// with no break.
std::string RandomSteps::longLine(std::size_t size, bool withSpaces)
{
    std::string line;
    line.reserve(size);
    while (line.size() < size) {
        if (withSpaces && chance(15))
            line += ' ';
        else
            line += static_cast<char>(chance(70) ? 'a' + below(26) : '0' + below(10));
    }
    return line;
}

// Any byte but zero, lone CR and LF among them.
std::string RandomSteps::anyBytes(std::size_t size)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += static_cast<char>(1 + below(255));
    return bytes;
}

std::string RandomSteps::randomText()
{
    std::string text;
    const std::size_t pieces = 1 + below(4);
    for (std::size_t i = 0; i < pieces; ++i) {
        switch (below(6)) {
        case 0:
            text += longLine(kOldPieceLength + below(3 * kOldPieceLength / 2), chance(50));
            break;
        case 1:
            text += std::string(kOldPieceLength - 2 + below(5), 'a');
            break;
        case 2:
            text += anyBytes(below(600));
            break;
        case 3:
            text += chance(50) ? "\r" : "\n";
            break;
        default:
            text += prose(below(2000));
        }
        if (chance(50))
            text += "\r\n";
    }
    if (chance(3))
        text.insert(below(text.size() + 1), 1, '\0');  // the text ends there
    return text;
}

// Text from another program: Unicode with every kind of break, characters
// the code page lacks, now and then a zero character or a long line.
QString RandomSteps::foreignText()
{
    static const std::array<QString, 14> pieces = {
        QStringLiteral("word"), QStringLiteral(" "), QStringLiteral("Привет"), QStringLiteral("\n"),
        QStringLiteral("\r\n"), QStringLiteral("\r"), QString(QChar(0x2028)), QString(QChar(0x2029)),
        QStringLiteral("é"), QStringLiteral("中"), QStringLiteral("😀"), QStringLiteral(", "),
        QStringLiteral("№§"), QStringLiteral("x"),
    };
    QString text;
    if (chance(8))
        text += QString::fromLatin1(longLine(kOldPieceLength + below(kOldPieceLength), chance(50)).c_str());
    for (std::size_t n = 1 + below(8); n > 0; --n)
        text += pieces[below(pieces.size())];
    if (chance(3))
        text.insert(static_cast<qsizetype>(below(static_cast<std::size_t>(text.size()))) + 1, QChar(0));
    return text;
}

ClipboardContent RandomSteps::clipboardContent()
{
    ClipboardContent content;
    for (;;) {
        if (chance(40)) {
            content.bytes = chance(50) ? anyBytes(1 + below(40)) : randomText();
            content.text = QString::fromStdU16String(cp1251::toUtf16(*content.bytes));
        } else {
            content.bytes.reset();
            content.text = foreignText();
        }
        if (!bytesFromClipboard(content).empty())
            return content;
    }
}

// Often next to a line end, the text's ends or an old piece boundary.
std::size_t RandomSteps::position(const TextModel& model)
{
    const std::size_t size = model.text.size();
    std::size_t at = below(size + 1);
    switch (below(6)) {
    case 0:
        at = model.lineEnd(at) - std::min<std::size_t>(below(3), model.lineEnd(at));
        break;
    case 1:
        if (size >= kOldPieceLength)
            at = kOldPieceLength - 2 + below(5);
        break;
    case 2:
        at = chance(50) ? below(3) : size - std::min<std::size_t>(size, below(3));
        break;
    default:
        break;
    }
    return model.validPosition(at);
}

// Every byte value but CR and LF, which only Enter types, through the code
// page; now and then a character the code page lacks.
Op RandomSteps::typing()
{
    if (chance(10)) {
        static const std::array<QString, 3> outside = {QStringLiteral("é"), QStringLiteral("中"),
                                                       QStringLiteral("😀")};
        return type(outside[below(outside.size())]);
    }
    unsigned char byte = 0;
    do {
        byte = chance(50) ? static_cast<unsigned char>('a' + below(26)) : static_cast<unsigned char>(1 + below(255));
    } while (byte == '\r' || byte == '\n');
    return type(QString(QChar(cp1251::toUnicode(byte))));
}

// A commit whose replacement range lies within the caret's line and
// touches the caret, as input methods send; now and then it reaches one
// byte into the line break before or after the line, which must then go
// whole.
Op RandomSteps::commitAtCaret(const TextModel& model)
{
    static const std::array<QString, 7> texts = {
        QStringLiteral("X"), QStringLiteral("Ж"), QStringLiteral("X\nY"), QStringLiteral("X\u2029Y"),
        QStringLiteral("\n"), QStringLiteral("\u2029"), QStringLiteral("中文"),
    };
    const QString text = chance(20) ? foreignText() : texts[below(texts.size())];
    TextModel after = model;
    after.replace(model.selectionStart(), model.selectionEnd(), {});
    const std::size_t caret = model.selectionStart();
    const bool intoBreaks = chance(15);
    const std::size_t lineStart = after.lineStart(caret);
    const std::size_t lineEnd = after.lineEnd(caret);
    const std::size_t breakBefore = intoBreaks && lineStart > 0 ? 1 : 0;
    const std::size_t breakAfter = intoBreaks && lineEnd < after.text.size() ? 1 : 0;
    const std::size_t before = std::min<std::size_t>(caret - lineStart + breakBefore, 3);
    const std::size_t startBack = chance(50) ? 0 : below(before + 1);
    const std::size_t room = std::min<std::size_t>(lineEnd - caret + breakAfter + startBack, 4);
    const std::size_t length = startBack + below(room - startBack + 1);
    return commit(text, -static_cast<int>(startBack), static_cast<int>(length));
}

Op RandomSteps::keyStep()
{
    struct Choice {
        Qt::Key key;
        bool selecting;  // also with Shift
        bool word;       // also with Ctrl
    };
    static const std::array<Choice, 14> keys = {{
        {Qt::Key_Left, true, true}, {Qt::Key_Right, true, true}, {Qt::Key_Up, true, false},
        {Qt::Key_Down, true, false}, {Qt::Key_PageUp, true, false}, {Qt::Key_PageDown, true, false},
        {Qt::Key_Home, true, true}, {Qt::Key_End, true, true}, {Qt::Key_Backspace, false, true},
        {Qt::Key_Delete, false, true}, {Qt::Key_Return, false, false}, {Qt::Key_Enter, false, false},
        {Qt::Key_Left, true, true}, {Qt::Key_Right, true, true},
    }};
    const Choice& choice = keys[below(keys.size())];
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (choice.selecting && chance(40))
        modifiers |= Qt::ShiftModifier;
    if (choice.word && chance(40))
        modifiers |= Qt::ControlModifier;
    return key(choice.key, modifiers);
}

Op RandomSteps::first()
{
    return setText(randomText());
}

Op RandomSteps::next(const TextModel& model)
{
    const std::size_t roll = below(100);
    if (roll < 22)
        return typing();
    if (roll < 50)
        return keyStep();
    if (roll < 56)
        return select(position(model), chance(50) ? position(model) : position(model) + below(20));
    if (roll < 58)
        return key(Qt::Key_A, Qt::ControlModifier);
    if (roll < 64)
        return key(Qt::Key_Z, Qt::ControlModifier);
    if (roll < 68)
        return key(Qt::Key_Y, Qt::ControlModifier);
    if (roll < 71)
        return key(Qt::Key_X, Qt::ControlModifier);
    if (roll < 74)
        return key(Qt::Key_C, Qt::ControlModifier);
    if (roll < 79)
        return key(Qt::Key_V, Qt::ControlModifier);
    if (roll < 82)
        return putOnClipboard(clipboardContent());
    if (roll < 86)
        return drop(position(model), clipboardContent());
    if (roll < 90)
        return doubleClick(position(model));
    if (roll < 97)
        return commitAtCaret(model);
    return setText(randomText());
}

}  // namespace orvelin::editortest
