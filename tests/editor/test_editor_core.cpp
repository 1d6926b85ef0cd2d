// The editor's text, undo history and rows, without Qt: random edits against
// a plain string, undo and redo of everything, the rows kept after an edit
// against the rows laid out afresh, and the bounds of the history.

#include "PieceText.h"
#include "RowLayout.h"
#include "RowStarts.h"
#include "TextHistory.h"
#include "CrLfBreaks.h"
#include "LineEndVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace orvelin::editor;

namespace {

std::size_t pairsIn(const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++count;
    return count;
}

std::string all(const PieceText& text)
{
    return text.copy(0, text.size());
}

// Bytes that make edits interesting: breaks, lone CR and LF, spaces.
std::string randomBytes(std::mt19937& random, std::size_t length)
{
    static const std::string alphabet = "ab \r\n\r\nxyz\xE0\xFF\t";
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += alphabet[random() % alphabet.size()];
    return bytes;
}

RowLayout::Advances testAdvances()
{
    RowLayout::Advances advances{};
    for (int byte = 0; byte < 256; ++byte)
        advances[byte] = 64 * (3 + byte % 5);  // 3..7 pixels, in 1/64 pixel
    return advances;
}

std::vector<std::size_t> rowsOf(const RowLayout& layout)
{
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < layout.rowCount(); ++row)
        rows.push_back(layout.rowStart(row));
    return rows;
}

class RandomEdits : public ::testing::TestWithParam<unsigned> {};

}  // namespace

// Typed, pasted, moved and whole-text edits keep exactly the model's bytes
// and break count; undo of everything gives the start back, redo the end.
TEST_P(RandomEdits, KeepTheBytesAndUndoToEveryState)
{
    std::mt19937 random(GetParam());
    TextHistory history(std::size_t(1) << 30);
    std::string model;
    std::vector<std::string> states{model};
    for (int step = 0; step < 400; ++step) {
        const std::size_t size = model.size();
        std::size_t from = size == 0 ? 0 : random() % (size + 1);
        std::size_t to = std::min(size, from + random() % 8);
        if (random() % 10 == 0)
            to = from;
        Pieces with;
        std::string inserted;
        switch (random() % 4) {
        case 0:
        case 1:
            inserted = randomBytes(random, random() % 6);
            with = history.stored(inserted);
            break;
        case 2: {  // text from elsewhere in the text, shared, not copied
            const std::size_t a = size == 0 ? 0 : random() % size;
            const std::size_t b = std::min(size, a + random() % 50);
            with = history.text().slice(a, b);
            inserted = model.substr(a, b - a);
            break;
        }
        default:
            if (random() % 8 == 0) {
                from = 0;
                to = size;
            }
            inserted = randomBytes(random, random() % 3000);
            with = piecesOf(inserted);
        }
        history.replace(from, to, with, {}, {}, random() % 2 == 0);
        model.replace(from, to - from, inserted);
        ASSERT_EQ(all(history.text()), model) << "step " << step;
        ASSERT_EQ(history.breakCount(), pairsIn(model)) << "step " << step;
        states.push_back(model);
    }
    Selection selection;
    while (history.canUndo()) {
        history.undo(selection);
        const std::string now = all(history.text());
        ASSERT_NE(std::find(states.begin(), states.end(), now), states.end());
        ASSERT_EQ(history.breakCount(), pairsIn(now));
    }
    EXPECT_EQ(all(history.text()), states.front());
    while (history.canRedo())
        history.redo(selection);
    EXPECT_EQ(all(history.text()), model);
}

// The rows kept through edits are the rows a fresh layout finds, and every
// row that wraps is as full as it can be.
TEST_P(RandomEdits, KeepTheRowsOfAFreshLayout)
{
    std::mt19937 random(GetParam());
    PieceText text;
    RowLayout kept;
    kept.setMetrics(testAdvances(), 64 * 100);
    kept.layOutAll(text);
    std::string model;
    for (int step = 0; step < 300; ++step) {
        const std::size_t size = model.size();
        // The text's start and end are edited often: the first and last rows.
        const std::size_t from = random() % 4 == 0 ? (random() % 2 ? 0 : size) : random() % (size + 1);
        const std::size_t to = random() % 3 == 0 ? from : std::min(size, from + random() % 30);
        // Long stretches without spaces wrap anywhere; the rest at spaces.
        std::string inserted = random() % 3 == 0 ? std::string(random() % 400, 'w') : randomBytes(random, random() % 40);
        text.replace(from, to, text.stored(inserted));
        model.replace(from, to - from, inserted);
        kept.update(text, from, to - from, inserted.size());

        RowLayout fresh;
        fresh.setMetrics(testAdvances(), 64 * 100);
        fresh.layOutAll(text);
        ASSERT_EQ(rowsOf(kept), rowsOf(fresh)) << "step " << step;
    }
    const auto& advances = testAdvances();
    for (std::size_t row = 0; row + 1 < kept.rowCount(); ++row) {
        if (kept.endsLine(text, row))
            continue;
        const std::size_t start = kept.rowStart(row);
        const std::size_t next = kept.rowStart(row + 1);
        const std::string bytes = model.substr(start, next - start);
        if (bytes.find_first_of(" \t") != std::string::npos)
            continue;
        std::int64_t width = 0;
        for (const char byte : bytes)
            width += advances[static_cast<unsigned char>(byte)];
        EXPECT_LE(width, 64 * 100);
        EXPECT_GT(width + advances[static_cast<unsigned char>(model[next])], 64 * 100) << "row " << row;
    }
}

// Scans piece by piece stop where a scan byte by byte stops, in a text cut
// into many pieces, from every place and in both directions.
TEST_P(RandomEdits, ScanPieceByPieceAsByteByByte)
{
    std::mt19937 random(GetParam());
    PieceText text;
    std::string model;
    for (int step = 0; step < 60; ++step) {
        const std::size_t at = model.empty() ? 0 : random() % (model.size() + 1);
        const std::string bytes = randomBytes(random, 1 + random() % 9);
        text.replace(at, at, text.stored(bytes));
        model.insert(at, bytes);
    }
    ASSERT_GT(text.pieces().size(), 10u);
    const auto stop = [](unsigned char byte, std::size_t) { return byte == ' ' || byte == '\n'; };
    for (std::size_t from = 0; from <= model.size(); ++from) {
        for (const std::size_t limit : {std::size_t(0), from / 2, from, std::min(from + 7, model.size()), model.size()}) {
            std::size_t forward = from;
            while (forward < limit && !stop(static_cast<unsigned char>(model[forward]), forward))
                ++forward;
            EXPECT_EQ(text.findForward(from, limit, stop), from >= limit ? limit : forward)
                << "forward from " << from << " to " << limit;
            std::size_t backward = from;
            while (backward > limit && !stop(static_cast<unsigned char>(model[backward - 1]), backward - 1))
                --backward;
            EXPECT_EQ(text.findBackward(from, limit, stop), from <= limit ? limit : backward)
                << "backward from " << from << " to " << limit;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::Values(1u, 2u, 3u, 17u, 2024u));

// Whole-text steps share the replaced text with the history: the store
// given in is the store handed back, and undo gives the very same one.
TEST(TextHistoryTest, WholeTextStepsShareTheirStores)
{
    TextHistory history(std::size_t(1) << 30);
    Pieces first = piecesOf(std::string(1000, 'p'));
    const char* firstBytes = first.front().data;
    history.replace(0, 0, first, {}, {}, false);
    history.replace(0, 1000, piecesOf(std::string(3000, 'e')), {}, {}, false);
    Selection selection;
    history.undo(selection);
    EXPECT_EQ(history.joinedStore()->data(), firstBytes);
}

// The history keeps within its budget of bytes no longer in the text, the
// oldest steps going first; the newest step stays whatever its size.
TEST(TextHistoryTest, DropsTheOldestStepsPastItsBudget)
{
    TextHistory history(10000);
    for (int step = 0; step < 10; ++step)
        history.replace(0, history.text().size(), piecesOf(std::string(3000, char('a' + step))), {}, {}, false);
    EXPECT_LE(history.heldBytes(), 10000u);
    EXPECT_EQ(history.undoCount(), 3u);  // three steps that removed 3000 bytes each
    history.replace(0, history.text().size(), piecesOf(std::string(50000, 'z')), {}, {}, false);
    history.replace(0, history.text().size(), piecesOf("small"), {}, {}, false);
    EXPECT_EQ(history.undoCount(), 1u);
    Selection selection;
    history.undo(selection);
    EXPECT_EQ(history.text().size(), 50000u);
}

// Typing right after typing joins one step; a step of its own after a move.
TEST(TextHistoryTest, TypingJoinsOneStepUntilClosed)
{
    TextHistory history(1 << 20);
    for (const char* typed : {"a", "b", "c"})
        history.replace(history.text().size(), history.text().size(), history.stored(typed), {}, {},
                        true);
    history.closeTyping();
    history.replace(3, 3, history.stored("d"), {}, {}, true);
    EXPECT_EQ(history.undoCount(), 2u);
    EXPECT_EQ(history.text().pieces().size(), 1u);  // typed bytes continue one store
}

// Row starts under inserts, removals and shifts near and far from the last
// edit (the pending step moved forwards, back and applied to the end), and
// whole hand-overs, against a plain vector.
TEST_P(RandomEdits, RowStartsMatchAPlainVector)
{
    std::mt19937 random(GetParam());
    RowStarts starts;
    std::vector<std::size_t> model{0};
    std::size_t near = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::size_t rows = model.size();
        // Mostly near the last edit, as typing is; sometimes anywhere.
        std::size_t row = random() % 4 == 0 ? random() % rows : std::min(rows - 1, near + random() % 5);
        row = std::max<std::size_t>(row, 1);
        switch (random() % 6) {
        case 0:
        case 1: {
            if (random() % 8 == 0)
                row = rows;  // a row after the last
            const std::size_t low = model[row - 1];
            const std::size_t start = row < rows ? low + (model[row] - low) / 2 : low + 1 + random() % 5;
            starts.insert(row, start);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(row), start);
            break;
        }
        case 2:
            if (row < rows && rows > 1) {
                starts.remove(row);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(row));
            }
            break;
        case 3:
        case 4: {
            const std::size_t after = std::min(row, rows - 1);
            // Growing mostly, shrinking only as far as the gap after `after` allows.
            const std::size_t gap = after + 1 < rows ? model[after + 1] - model[after] : 0;
            const long long delta = random() % 3 == 0 ? -static_cast<long long>(gap == 0 ? 0 : random() % gap)
                                                      : static_cast<long long>(random() % 100);
            starts.shiftAfter(after, static_cast<RowStarts::Position>(delta));
            for (std::size_t r = after + 1; r < rows; ++r)
                model[r] = static_cast<std::size_t>(static_cast<long long>(model[r]) + delta);
            break;
        }
        default:
            if (random() % 50 == 0) {
                std::vector<RowStarts::Position> taken = starts.take();
                ASSERT_EQ(taken.size(), model.size()) << "step " << step;
                for (std::size_t r = 0; r < model.size(); ++r)
                    ASSERT_EQ(taken[r], model[r]) << "step " << step << " row " << r;
                starts.adopt(std::move(taken));
            }
        }
        near = row;
        ASSERT_EQ(starts.count(), model.size()) << "step " << step;
        for (std::size_t r = 0; r < model.size(); ++r)
            ASSERT_EQ(starts.at(r), model[r]) << "step " << step << " row " << r;
        const std::size_t position = random() % (model.back() + 10);
        ASSERT_EQ(starts.rowOf(position),
                  static_cast<std::size_t>(std::upper_bound(model.begin(), model.end(), position) - model.begin()) - 1)
            << "step " << step;
        ASSERT_EQ(starts.firstAtOrAfter(position),
                  static_cast<std::size_t>(std::lower_bound(model.begin(), model.end(), position) - model.begin()))
            << "step " << step;
    }
}

// Typing into an empty text is a step over the whole text; what is typed
// after it joins that step, and redo brings back its line breaks' count too.
TEST(TextHistoryTest, TypingIntoAnEmptyTextRedoesItsBreaks)
{
    TextHistory history(1 << 20);
    for (const char* typed : {"a\r", "\n", "b\r\n"})
        history.replace(history.text().size(), history.text().size(), history.stored(typed), {}, {}, true);
    ASSERT_EQ(history.undoCount(), 1u);
    ASSERT_EQ(history.breakCount(), 2u);
    Selection selection;
    history.undo(selection);
    EXPECT_EQ(history.breakCount(), 0u);
    history.redo(selection);
    EXPECT_EQ(all(history.text()), "a\r\nb\r\n");
    EXPECT_EQ(history.breakCount(), 2u);
}

namespace {

// The rule written plainly: a CR LF stays, a lone CR or LF becomes one.
std::string crLfByteByByte(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            out += "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

// The ways a text gets its CR LF: copied out (input without spare room), or
// grown inside its own buffer, with the vector instructions and without.
enum class Way { Copied, InPlace, InPlacePlain };
const Way kWays[] = {Way::Copied, Way::InPlace, Way::InPlacePlain};

const char* nameOf(Way way)
{
    return way == Way::Copied ? "copied" : way == Way::InPlace ? "in place" : "in place, no vectors";
}

std::size_t crLfPairsIn(const std::string& bytes)
{
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        pairs += bytes[i] == '\r' && bytes[i + 1] == '\n';
    return pairs;
}

// The conversion's text; its count of breaks is checked against the text.
std::string convertedBy(Way way, std::string bytes)
{
    if (way == Way::Copied)
        bytes.shrink_to_fit();
    else
        bytes.reserve(2 * bytes.size());
    allowLineEndVectors(way != Way::InPlacePlain);
    CrLfText out = withCrLfBreaksCounted(std::move(bytes));
    allowLineEndVectors(true);
    // Compared as numbers so that a failure does not print megabytes.
    EXPECT_EQ(out.breaks, crLfPairsIn(out.bytes)) << nameOf(way);
    return std::move(out.bytes);
}

}  // namespace

// Text entering the editor: every break one CR LF, wherever the breaks fall
// against the blocks the copy goes by; a text that needs nothing comes back
// in its own buffer.
TEST(LineBreaksEntering, EveryBreakBecomesOneCrLf)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", "a"},
        {"\r", "\r\n"},
        {"\n", "\r\n"},
        {"\r\n", "\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"\r\r\n\n", "\r\n\r\n\r\n"},
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd"},
        {std::string(31, 'x') + "\r\n" + std::string(40, 'y'), std::string(31, 'x') + "\r\n" + std::string(40, 'y')},
        {std::string(31, 'x') + "\r" + std::string(32, 'y') + "\n", std::string(31, 'x') + "\r\n" + std::string(32, 'y') + "\r\n"},
    };
    for (const Way way : kWays) {
        for (const auto& [in, expected] : cases)
            EXPECT_EQ(convertedBy(way, in), expected) << nameOf(way) << ", in \"" << in << "\"";
    }

    // Line ends from one in 40 bytes to nearly every byte: the in-place way
    // changes how it goes as fewer ends are left to widen.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const std::size_t length = random() % 400;
        const unsigned density = 1 + random() % 40;
        for (std::size_t i = 0; i < length; ++i)
            bytes += random() % density == 0 ? "\r\n\r\nab"[random() % 6] : 'x';
        for (const Way way : kWays)
            ASSERT_EQ(convertedBy(way, bytes), crLfByteByByte(bytes)) << nameOf(way) << ", round " << round;
    }

    std::string pairsOnly = "line\r\n" + std::string(100, 'z') + "\r\n";
    const char* const buffer = pairsOnly.data();
    EXPECT_EQ(withCrLfBreaks(std::move(pairsOnly)).data(), buffer);

    // Given the room, a text that grows keeps its buffer: nothing is held twice.
    std::string withRoom = std::string(100, 'z') + "\n" + std::string(100, 'y') + "\r";
    withRoom.reserve(2 * withRoom.size());
    const char* const room = withRoom.data();
    const CrLfText grown = withCrLfBreaksCounted(std::move(withRoom));
    EXPECT_EQ(grown.bytes.data(), room);
    EXPECT_EQ(grown.bytes, std::string(100, 'z') + "\r\n" + std::string(100, 'y') + "\r\n");
    EXPECT_EQ(grown.breaks, 2u);
}

namespace {

struct Conversion {
    const char* name;
    std::string bytes;
    std::string expected;
};

void PrintTo(const Conversion& conversion, std::ostream* out)
{
    *out << conversion.name;
}

class LineBreaksAtEveryOffset : public ::testing::TestWithParam<Conversion> {};

const std::string kPieceOfText(32 * 1024 - 1, 'x');
const std::string kMiBOfText((std::size_t(1) << 20) - 1, 'x');

}  // namespace

// Each row also after 0 to 40 bytes of text, so that its line ends fall on
// every place of the stretches the conversion goes over at once.
TEST_P(LineBreaksAtEveryOffset, BecomeCrLf)
{
    const Conversion& c = GetParam();
    ASSERT_EQ(crLfByteByByte(c.bytes), c.expected);
    for (std::size_t before = 0; before <= 40; ++before) {
        const std::string lead(before, '\xE0');
        for (const Way way : kWays)
            EXPECT_EQ(convertedBy(way, lead + c.bytes), lead + c.expected) << nameOf(way) << ", after " << before;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineBreaksAtEveryOffset,
    ::testing::Values(Conversion{"empty", "", ""}, Conversion{"noBreaks", "abc", "abc"},
                      Conversion{"crLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
                      Conversion{"loneCrAtTheEnd", "ab\r", "ab\r\n"},
                      Conversion{"loneLfAtTheStart", "\nab", "\r\nab"},
                      Conversion{"lfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
                      Conversion{"crBeforeCrLf", "\r\r\n", "\r\n\r\n"},
                      Conversion{"onlyLineEnds", "\n\r\n\r\r\n\n", "\r\n\r\n\r\n\r\n\r\n"},
                      Conversion{"bytesLikeLineEndsKept", "\x8D\x8A\xFF\x0B\x0C\r", "\x8D\x8A\xFF\x0B\x0C\r\n"},
                      Conversion{"zeroBytesKept", std::string("a\0\r\0", 4), std::string("a\0\r\n\0", 5)},
                      Conversion{"longLinesWithLf", std::string(70, 'w') + "\n" + std::string(33, 'v') + "\n",
                                 std::string(70, 'w') + "\r\n" + std::string(33, 'v') + "\r\n"},
                      Conversion{"pairAcrossPieces", kPieceOfText + "\r\n\n", kPieceOfText + "\r\n\r\n"},
                      Conversion{"loneCrEndsAPiece", kPieceOfText + "\r" + "z", kPieceOfText + "\r\nz"},
                      Conversion{"pairAfterAMiB", kMiBOfText + "\r\n\r", kMiBOfText + "\r\n\r\n"},
                      Conversion{"loneCrAfterAMiB", kMiBOfText + "\r" + "z", kMiBOfText + "\r\nz"}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

// Every text of up to 8 bytes made of CR, LF and a letter, and long random
// ones (the longest past where the input starts to be given back as it is
// copied), against the rule.
TEST(LineBreaksEntering, MatchEveryShortTextAndLongRandomOnes)
{
    const char alphabet[] = {'a', '\r', '\n'};
    for (std::size_t length = 0; length <= 8; ++length) {
        std::size_t count = 1;
        for (std::size_t i = 0; i < length; ++i)
            count *= 3;
        for (std::size_t n = 0; n < count; ++n) {
            std::string bytes;
            for (std::size_t k = 0, rest = n; k < length; ++k, rest /= 3)
                bytes += alphabet[rest % 3];
            for (const Way way : kWays)
                ASSERT_EQ(convertedBy(way, bytes), crLfByteByByte(bytes)) << nameOf(way) << ", text " << n;
        }
    }
    std::mt19937 random(7);
    for (const std::size_t length : {std::size_t(1000), std::size_t(65537), std::size_t(300001), (std::size_t(17) << 20) + 3}) {
        const std::string bytes = randomBytes(random, length);
        const std::string expected = crLfByteByByte(bytes);
        // Compared whole, not printed: megabytes would drown the report.
        for (const Way way : kWays)
            ASSERT_TRUE(convertedBy(way, bytes) == expected) << nameOf(way) << ", " << length;
    }
}

namespace {

struct SplitText {
    const char* name;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitText& split, std::ostream* out)
{
    *out << split.name;
}

class BreaksAcrossPieces : public ::testing::TestWithParam<SplitText> {};

Pieces piecesFrom(const std::vector<std::string>& parts)
{
    Pieces pieces;
    for (const std::string& part : parts) {
        const Pieces one = piecesOf(part);
        pieces.insert(pieces.end(), one.begin(), one.end());
    }
    return pieces;
}

}  // namespace

// The count of CR LF pairs when a pair is split between pieces, and after
// replacing every stretch of the text (the count is then redone around the
// stretch only), against a count of the plain bytes.
TEST_P(BreaksAcrossPieces, CountEveryPairOnce)
{
    const std::vector<std::string>& parts = GetParam().pieces;
    std::string whole;
    for (const std::string& part : parts)
        whole += part;
    {
        TextHistory history(1 << 20);
        history.replace(0, 0, piecesFrom(parts), {}, {}, false);
        ASSERT_EQ(history.breakCount(), pairsIn(whole));
    }
    for (const char* with : {"", "\r", "\n", "\n\r"}) {
        for (std::size_t from = 0; from <= whole.size(); ++from) {
            for (std::size_t to = from; to <= whole.size(); ++to) {
                TextHistory history(1 << 20);
                history.replace(0, 0, piecesFrom(parts), {}, {}, false);
                history.replace(from, to, piecesOf(with), {}, {}, false);
                const std::string expected = whole.substr(0, from) + with + whole.substr(to);
                ASSERT_EQ(all(history.text()), expected);
                ASSERT_EQ(history.breakCount(), pairsIn(expected))
                    << "[" << from << ", " << to << ") replaced by " << std::string(with).size() << " bytes";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Splits, BreaksAcrossPieces,
    ::testing::Values(SplitText{"empty", {}}, SplitText{"onePiece", {"a\r\nb\r\n"}},
                      SplitText{"crEndsAPieceLfStartsTheNext", {"a\r", "\nb"}},
                      SplitText{"loneCrEndsTheText", {"ab", "\r"}}, SplitText{"loneLfStartsTheText", {"\n", "ab"}},
                      SplitText{"lfCrAcrossPieces", {"a\n", "\rb"}},
                      SplitText{"pieceOfOneByteEach", {"\r", "\n", "\r", "\n", "\r"}},
                      SplitText{"loneBreaksBothSides", {"\r\r", "\n\n", "x\r\n"}}),
    [](const ::testing::TestParamInfo<SplitText>& info) { return std::string(info.param.name); });
