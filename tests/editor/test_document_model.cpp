// The document alone against a plain string: random sessions of typing,
// pasting, deleting, replacing the whole text (the one before the last step
// too, shared), undo, redo, caret moves, new
// widths and idle layout (rows are laid out only as far as they are asked for),
// each step checked for the bytes, the rows (against a byte-by-byte layout
// written here) and that no CR LF was cut in two. Seeds are fixed in CI;
// ORVELIN_FUZZ_SECONDS=N runs fresh seeds for N seconds more. A failure
// names its seed and the session's steps.

#include "CrLfBreaks.h"
#include "Document.h"
#include "TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace orvelin::editor;

namespace {

constexpr std::int64_t kWidth = 64 * 60;  // 60 pixels: rows of a dozen bytes or so
constexpr std::int64_t kNarrowWidth = 64 * 25;

RowLayout::Advances testAdvances()
{
    RowLayout::Advances advances{};
    for (int byte = 0; byte < 256; ++byte)
        advances[byte] = 64 * (3 + byte % 5);
    return advances;
}

CharKinds testKinds()
{
    CharKinds kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool word = (byte >= 'a' && byte <= 'z') || byte >= 0xC0;
        kinds[byte] = byte == ' ' || byte == '\t' ? CharKind::Space : word ? CharKind::Word : CharKind::Other;
    }
    return kinds;
}

// Rows as the rule says, byte by byte: a row ends after a CR LF, or where
// a byte would pass the width, after the last space or tab (they hang past
// the edge) or else before that byte, never before the row's first byte.
std::vector<std::size_t> naiveRows(const std::string& text, const RowLayout::Advances& advances, std::int64_t width)
{
    std::vector<std::size_t> rows{0};
    constexpr std::size_t none = std::string::npos;
    for (std::size_t start = 0;;) {
        std::int64_t used = 0;
        std::size_t afterSpace = none, next = none;
        for (std::size_t p = start; p < text.size(); ++p) {
            const auto byte = static_cast<unsigned char>(text[p]);
            used += advances[byte];
            if (byte == ' ' || byte == '\t') {
                afterSpace = p + 1;
                continue;
            }
            if (byte == '\r' && p + 1 < text.size() && text[p + 1] == '\n') {
                next = p + 2;
                break;
            }
            if (used > width && p > start) {
                next = afterSpace != none ? afterSpace : p;
                break;
            }
        }
        if (next == none)
            return rows;
        rows.push_back(next);
        start = next;
    }
}

bool insideBreak(const std::string& text, std::size_t position)
{
    return position > 0 && position < text.size() && text[position - 1] == '\r' && text[position] == '\n';
}

std::string randomBytes(std::mt19937& random, std::size_t length)
{
    static const std::string alphabet = "ab  \r\n\r\n\r\nxyz\xE0\xFF\t.";
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += alphabet[random() % alphabet.size()];
    return bytes;
}

std::string shown(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// One session; returns what went wrong, with the steps that led there, or
// nothing.
class Session {
public:
    explicit Session(unsigned seed) : random_(seed), document_(std::size_t(1) << 30)
    {
        document_.setMetrics(testAdvances(), kWidth);
    }

    std::string run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            takeStep();
            const std::string fault = check();
            if (!fault.empty())
                return fault + "\nsteps:\n" + log_.str();
        }
        return {};
    }

private:
    std::size_t anyPosition() { return random_() % (model_.size() + 1); }

    // An edit of [from, to), which may start or end inside a CR LF.
    void edit(std::size_t from, std::size_t to, const std::string& bytes, bool typed)
    {
        log_ << "replace " << from << ".." << to << " with \"" << shown(bytes) << "\"" << (typed ? " typed" : "")
             << "\n";
        const std::string before = model_;
        const std::size_t undoBefore = document_.undoCount();
        const Change change = document_.replace(from, to, document_.stored(bytes), Selection{anchor_, caret_},
                                                Selection{from, from}, typed);
        // The edit as asked, or widened by one byte at an end to take a line
        // break whole; an insertion moved to before one.
        const bool asAsked = from == to ? change.removed == 0 && change.at + 1 >= from && change.at <= from
                                        : change.at <= from && change.at + 1 >= from &&
                                              change.at + change.removed >= to && change.at + change.removed <= to + 1;
        if (change.inserted != bytes.size() || !asAsked) {
            fault_ = "the change is not the edit asked for";
            return;
        }
        if (insideBreak(before, change.at) || insideBreak(before, change.at + change.removed)) {
            fault_ = "an edit cut a CR LF in two";
            return;
        }
        model_.replace(change.at, change.removed, bytes);
        // A typed step right after the previous typed one joins it.
        if (document_.undoCount() > undoBefore)
            undo_.push_back(before);
        redo_.clear();
        anchor_ = caret_ = outsideBreak(document_.text(), change.at + change.inserted);
    }

    // Undo or redo: the model takes its state from `from` and keeps the one
    // it leaves on `to`.
    void historyStep(Change (Document::*step)(Selection&), std::vector<std::string>& from,
                     std::vector<std::string>& to, const char* name)
    {
        log_ << name << "\n";
        Selection selection;
        (document_.*step)(selection);
        if (from.empty()) {
            fault_ = std::string(name) + " where the model has no step";
            return;
        }
        to.push_back(model_);
        model_ = from.back();
        from.pop_back();
        anchor_ = outsideBreak(document_.text(), selection.anchor);
        caret_ = outsideBreak(document_.text(), selection.caret);
    }

    // The text the last step replaced, shared: the model's own record of it
    // must be the same bytes.
    void takeBackTextBeforeLastStep()
    {
        const HeldText held = document_.textBeforeLastStep();
        if (!held.store)
            return;
        log_ << "replace all with the text before the last step\n";
        if (undo_.empty() || *held.store != undo_.back()) {
            fault_ = "the text before the last step is not the one undo would bring back";
            return;
        }
        undo_.push_back(model_);
        redo_.clear();
        model_ = *held.store;
        document_.replaceAll(held.store, Selection{anchor_, caret_}, held.breaks);
        anchor_ = caret_ = 0;
    }

    void takeStep()
    {
        const PieceText& text = document_.text();
        const CharKinds& kinds = kinds_;
        switch (random_() % 14) {
        case 0:
        case 1:  // typing at the caret
            edit(std::min(anchor_, caret_), std::max(anchor_, caret_), randomBytes(random_, 1 + random_() % 2),
                 anchor_ == caret_);
            break;
        case 2: {  // a paste anywhere, even inside a line break
            const std::size_t a = anyPosition(), b = anyPosition();
            const std::string bytes = randomBytes(random_, random_() % 30);
            if (a != b || !bytes.empty())
                edit(std::min(a, b), std::max(a, b), bytes, false);
            break;
        }
        case 3: {  // a deletion of any stretch
            const std::size_t a = anyPosition(), b = anyPosition();
            if (a != b)
                edit(std::min(a, b), std::max(a, b), {}, false);
            break;
        }
        case 4:  // Backspace and Delete
            if (caret_ > 0 && random_() % 2)
                edit(previousCharacter(text, caret_), caret_, {}, false);
            else if (caret_ < model_.size())
                edit(caret_, nextCharacter(text, caret_), {}, false);
            break;
        case 5:
            if (random_() % 4 == 0) {
                // A new text as it is, one that entered as a file does (its
                // breaks counted on the way), or the one before the last step
                // taken back as a Decode takes it.
                const unsigned how = random_() % 3;
                if (how == 2) {
                    takeBackTextBeforeLastStep();
                    break;
                }
                std::string whole = randomBytes(random_, random_() % 200);
                std::size_t breaks = TextHistory::kUnknown;
                if (how == 1) {
                    CrLfText entering = withCrLfBreaksCounted(std::move(whole));
                    whole = std::move(entering.bytes);
                    breaks = entering.breaks;
                }
                // A coding command reads the text joined into one store first.
                const bool joined = random_() % 2;
                if (joined)
                    document_.joinedStore();
                log_ << "replace all with \"" << shown(whole) << "\"" << (how == 1 ? " counted" : "")
                     << (joined ? " after joining" : "") << "\n";
                undo_.push_back(model_);
                redo_.clear();
                model_ = whole;
                document_.replaceAll(std::move(whole), Selection{anchor_, caret_}, breaks);
                anchor_ = caret_ = 0;
                // As Encode and then Decode: straight back to the text before.
                if (random_() % 2)
                    takeBackTextBeforeLastStep();
            }
            break;
        case 6:
        case 7:
            if (document_.canUndo())
                historyStep(&Document::undo, undo_, redo_, "undo");
            break;
        case 8:
            if (document_.canRedo())
                historyStep(&Document::redo, redo_, undo_, "redo");
            break;
        case 12:  // a new width: the rows start over, laid out as they are asked for
            width_ = width_ == kWidth ? kNarrowWidth : kWidth;
            log_ << "width " << width_ << "\n";
            document_.setMetrics(testAdvances(), width_);
            break;
        case 13: {  // idle time lays out a few more rows
            const std::size_t bytes = 1 + random_() % 40;
            log_ << "lay out " << bytes << " more\n";
            document_.layOutMore(bytes);
            break;
        }
        default: {  // a caret move or a selection, which ends a run of typing
            document_.closeTyping();
            const std::size_t from = caret_;
            switch (random_() % 7) {
            case 0: caret_ = nextCharacter(text, caret_); break;
            case 1: caret_ = previousCharacter(text, caret_); break;
            case 2: caret_ = nextWord(text, caret_, kinds); break;
            case 3: caret_ = previousWord(text, caret_, kinds); break;
            case 4: caret_ = random_() % 2 ? lineStart(text, caret_) : lineEnd(text, caret_); break;
            case 5: {
                const auto word = wordAround(text, anyPosition(), kinds);
                anchor_ = word.first;
                caret_ = word.second;
                break;
            }
            default:
                anchor_ = outsideBreak(text, anyPosition());
                caret_ = outsideBreak(text, anyPosition());
            }
            if (random_() % 2)
                anchor_ = caret_;
            log_ << "select " << anchor_ << ".." << caret_ << " (from " << from << ")\n";
        }
        }
    }

    std::string check()
    {
        if (!fault_.empty())
            return fault_;
        const PieceText& text = document_.text();
        if (text.copy(0, text.size()) != model_)
            return "bytes differ: \"" + shown(text.copy(0, text.size())) + "\", model \"" + shown(model_) + "\"";
        std::size_t pairs = 0;
        for (std::size_t at = model_.find("\r\n"); at != std::string::npos; at = model_.find("\r\n", at + 2))
            ++pairs;
        if (document_.breakCount() != pairs)
            return "break count " + std::to_string(document_.breakCount()) + ", model " + std::to_string(pairs);
        if (insideBreak(model_, anchor_) || insideBreak(model_, caret_) || caret_ > model_.size() ||
            anchor_ > model_.size())
            return "the caret or anchor inside a line break or past the end";
        const std::vector<std::size_t> expected = naiveRows(model_, testAdvances(), width_);
        const RowLayout& rows = document_.rows();
        // Rows not laid out yet are counted low, never high.
        if (rows.rowCount() > expected.size())
            return "row count " + std::to_string(rows.rowCount()) + " before all rows are laid out, laid out afresh " +
                   std::to_string(expected.size());
        if (random_() % 4 != 0) {
            // As the widget asks, laying out only as far as it must: the row
            // of a position and a row below the count.
            const std::size_t position = anyPosition();
            const auto holding = std::upper_bound(expected.begin(), expected.end(), position) - expected.begin() - 1;
            if (rows.rowOf(position) != static_cast<std::size_t>(holding))
                return "position " + std::to_string(position) + " in row " + std::to_string(rows.rowOf(position)) +
                       ", laid out afresh in row " + std::to_string(holding);
            const std::size_t row = random_() % rows.rowCount();
            if (rows.rowStart(row) != expected[row])
                return "row " + std::to_string(row) + " starts at " + std::to_string(rows.rowStart(row)) +
                       ", laid out afresh at " + std::to_string(expected[row]);
            return {};
        }
        if (rows.allRowCount() != expected.size())
            return "row count " + std::to_string(rows.allRowCount()) + ", laid out afresh " +
                   std::to_string(expected.size());
        for (std::size_t row = 0; row < expected.size(); ++row) {
            if (rows.rowStart(row) != expected[row])
                return "row " + std::to_string(row) + " starts at " + std::to_string(rows.rowStart(row)) +
                       ", laid out afresh at " + std::to_string(expected[row]);
        }
        return {};
    }

    std::mt19937 random_;
    Document document_;
    std::int64_t width_ = kWidth;
    CharKinds kinds_ = testKinds();
    std::string model_;
    std::vector<std::string> undo_, redo_;
    std::size_t anchor_ = 0, caret_ = 0;
    std::string fault_;
    std::ostringstream log_;
};

constexpr int kSessionSteps = 100;

// Cases the random sessions must never get wrong, kept as rows of their own.
struct Edit {
    const char* name;
    const char* text;
    std::size_t from, to;
    const char* with;
    const char* expected;
};

void PrintTo(const Edit& edit, std::ostream* out)
{
    *out << edit.name;
}

class WholeBreaks : public ::testing::TestWithParam<Edit> {};

TEST_P(WholeBreaks, NoEditCutsALineBreak)
{
    const Edit& e = GetParam();
    Document document(1 << 20);
    document.setMetrics(testAdvances(), kWidth);
    document.replaceAll(e.text, {});
    document.replace(e.from, e.to, document.stored(e.with), {}, {}, false);
    EXPECT_EQ(document.text().copy(0, document.size()), e.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, WholeBreaks,
    ::testing::Values(Edit{"insertionInsideGoesBefore", "a\r\nb", 2, 2, "z", "az\r\nb"},
                      Edit{"replacementFromInsideTakesTheBreak", "\xD7\r\nb", 2, 3, "z", "\xD7zb"},
                      Edit{"replacementToInsideTakesTheBreak", "\xD7\r\nb", 0, 2, "z", "zb"},
                      Edit{"deletionInsideTakesTheBreak", "a\r\nb", 2, 3, "", "ab"},
                      Edit{"loneCrAndLfMayJoin", "a\rx\nb", 2, 3, "", "a\r\nb"}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

TEST(DocumentModel, TenThousandSessions)
{
    for (unsigned seed = 1; seed <= 10000; ++seed) {
        const std::string fault = Session(seed).run(kSessionSteps);
        ASSERT_TRUE(fault.empty()) << "seed " << seed << ": " << fault;
    }
}

// The long run: fresh seeds for ORVELIN_FUZZ_SECONDS seconds.
TEST(DocumentModel, FreshSeedsForAWhile)
{
    const char* seconds = std::getenv("ORVELIN_FUZZ_SECONDS");
    if (!seconds || std::atoi(seconds) <= 0)
        GTEST_SKIP() << "ORVELIN_FUZZ_SECONDS not set";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    unsigned seed = std::random_device{}();
    std::size_t sessions = 0;
    for (; std::chrono::steady_clock::now() < end; ++seed, ++sessions) {
        const std::string fault = Session(seed).run(kSessionSteps * 4);
        ASSERT_TRUE(fault.empty()) << "seed " << seed << " (" << kSessionSteps * 4 << " steps): " << fault;
    }
    std::printf("%zu sessions of %d steps\n", sessions, kSessionSteps * 4);
}

}  // namespace
