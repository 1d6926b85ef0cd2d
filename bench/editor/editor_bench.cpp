// How long the editor takes to show a coding result and to take a keystroke,
// for each way of wrapping lines, next to Qt's own editors and a memcpy of
// the same bytes; and, when built with the windows' test fixture, the main
// window's Encode and Decode. Prints a table; runs headless.

#include "bench/codec/plain_text.h"
#include "bench_support.h"
#include "editor/CrLfBreaks.h"
#include "forms/EightBitEdit.h"
#include "platform/ui/application.h"
#ifdef ORVELIN_BENCH_MAIN_WINDOW
#include "goal_measures.h"
#include "window_measures.h"
#endif

#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvelin::bench;

// One way to set up the editor: whether its font asks for shaping.
struct Variant {
    const char* name;
    bool shaped;
};

const Variant kVariants[] = {
    {"as built (unshaped)", false},
    {"shaped font", true},
};

template <class Editor>
std::unique_ptr<Editor> shownEditor()
{
    auto editor = std::make_unique<Editor>();
    editor->resize(kEditorWidth, kEditorHeight);
    editor->show();
    showNow(*editor);
    return editor;
}

std::unique_ptr<EightBitEdit> shownEditor(const Variant& variant)
{
    auto editor = shownEditor<EightBitEdit>();
    if (variant.shaped) {
        QFont shaped;
        shaped.setStyleStrategy(QFont::PreferDefault);
        shaped.setKerning(true);
        editor->setFont(shaped);
    }
    showNow(*editor);
    return editor;
}

// Times putting a text into a fresh, shown editor until it is shown; leaves
// the last editor in `editor`.
template <class Editor>
Timing timeShowing(const Input& input, std::unique_ptr<Editor>& editor,
                   const std::function<std::unique_ptr<Editor>()>& makeEditor,
                   const std::function<void(Editor&)>& putText)
{
    const auto prepare = [&] {
        editor.reset();  // one editor's text in memory at a time
        editor = makeEditor();
    };
    return medianMs(runsFor(input), prepare,
                    [&] {
                        putText(*editor);
                        showNow(*editor);
                    });
}

// More than one row: the one-line encoded text wraps at the editor's width
// (the editor lays every row out to its width) instead of running off.
bool wrapsAtWidth(const EightBitEdit& editor)
{
    return editor.rowCount() >= 2;
}

void measureBaselines(const Input& input)
{
    std::string copy(input.encoded.size(), '\0');
    printRow("baseline: memcpy of the encoded bytes", input, medianMs(runsFor(input), [] {}, [&] {
                 std::memcpy(copy.data(), input.encoded.data(), input.encoded.size());
             }));

    std::unique_ptr<QPlainTextEdit> plainEdit;
    printRow("baseline: stock QPlainTextEdit::setPlainText", input,
             timeShowing<QPlainTextEdit>(input, plainEdit, shownEditor<QPlainTextEdit>,
                                         [&](QPlainTextEdit& e) { e.setPlainText(input.encodedUnicode); }));

    std::unique_ptr<QTextEdit> textEdit;
    printRow("stock QTextEdit::setPlainText", input,
             timeShowing<QTextEdit>(input, textEdit, shownEditor<QTextEdit>,
                                    [&](QTextEdit& e) { e.setPlainText(input.encodedUnicode); }));
}

// setText8 of the encoded text until shown, and at 1 MiB a keystroke typed
// into the result until shown again.
void measureVariant(const Input& input, const Variant& variant)
{
    std::unique_ptr<EightBitEdit> editor;
    const Timing set = timeShowing<EightBitEdit>(
        input, editor, [&] { return shownEditor(variant); }, [&](EightBitEdit& e) { e.setText8(input.encoded); });
    const bool wraps = wrapsAtWidth(*editor);
    printRow(std::string("setText8 encoded, ") + variant.name, input, set,
             wraps ? "wraps at width" : "DOES NOT WRAP at width");

    if (input.plainSize != kKiB * kKiB)
        return;
    printRow(std::string("keystroke into it, ") + variant.name, input,
             medianMs(3, [] {}, [&] {
                 QTest::keyClick(editor.get(), Qt::Key_A);
                 showNow(*editor);
             }));
}

void measurePlainLoad(const Input& input)
{
    std::unique_ptr<EightBitEdit> editor;
    printRow("setText8 plain text (CR LF lines), as built", input,
             timeShowing<EightBitEdit>(input, editor, shownEditor<EightBitEdit>,
                                       [&](EightBitEdit& e) { e.setText8(input.plain); }));
}

void measureText8(const Input& input)
{
    EightBitEdit editor;
    std::size_t sink = 0;
    editor.setText8(input.encoded);
    printRow("text8 of the encoded text", input,
             medianMs(runsFor(input), [] {}, [&] { sink += editor.text8().size(); }));
    editor.setText8(input.plain);
    printRow("text8 of the plain text", input,
             medianMs(runsFor(input), [] {}, [&] { sink += editor.text8().size(); }));
    printRow("length8 of the plain text", input,
             medianMs(runsFor(input), [] {}, [&] { sink += editor.length8(); }));
    if (sink == 0)
        std::puts("(nothing measured)");
}

// Word moves, a double click and a triple click inside one 20 MB word (an
// encoded text has no spaces), in one piece and after edits cut it into
// several; each beside its goal.
int runWordMoves()
{
    constexpr double kGoalMs = 50;
    constexpr std::size_t kWordSize = 20 * kKiB * kKiB;
    std::printf("one word of %zu MiB; medians of 5 runs; goal <= %.0f ms each\n\n", kWordSize / kKiB / kKiB,
                kGoalMs);
    std::printf("%-44s %10s %10s  %s\n", "", "wall ms", "cpu ms", "goal");
    auto editor = shownEditor<EightBitEdit>();
    for (const bool edited : {false, true}) {
        editor->setText8(std::string(kWordSize, 'w'));
        if (edited) {
            // Typed letters here and there: the word in many pieces.
            for (std::size_t at = kWordSize / 16; at < kWordSize; at += kWordSize / 16) {
                editor->setSelection8(at, at);
                QTest::keyClick(editor.get(), Qt::Key_X);
            }
        }
        const std::size_t middle = editor->length8() / 2;
        const auto row = [&](const char* what, const std::function<void()>& timed) {
            const Timing timing = medianMs(5, [&] { editor->setSelection8(middle, middle); }, timed);
            std::printf("%-44s %10.1f %10.1f  %s\n",
                        (std::string(what) + (edited ? ", in pieces" : ", one piece")).c_str(), timing.wallMs,
                        timing.cpuMs, timing.cpuMs <= kGoalMs ? "met" : "MISSED");
        };
        row("Ctrl+Right to the word's end", [&] { QTest::keyClick(editor.get(), Qt::Key_Right, Qt::ControlModifier); });
        row("Ctrl+Left to the word's start", [&] { QTest::keyClick(editor.get(), Qt::Key_Left, Qt::ControlModifier); });
        const QPoint at = editor->cursorRect8(middle).center();
        row("double click: the word selected", [&] { QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, at); });
        row("triple click: the line selected", [&] {
            QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, at);
        });
    }
    return 0;
}

// A typed letter at the start (and in the middle) of large texts, until
// shown again: prose, and a file of lone CR and LF as Open takes it (every
// one a CR LF, so a row each), where every row after the edit moves.
int runKeystrokes()
{
    constexpr double kGoalMs = 2;
    std::printf("a typed letter until shown; medians of 9 runs; goal <= %.0f ms of processor time each\n\n",
                kGoalMs);
    std::printf("%-52s %10s %10s %10s  %s\n", "", "rows", "wall ms", "cpu ms", "goal");
    struct Case {
        std::string name;
        std::string text;
    };
    std::vector<Case> cases;
    for (const std::size_t mib : {1, 16, 64})
        cases.push_back({std::to_string(mib) + " MiB of prose", plainText(mib * kKiB * kKiB)});
    cases.push_back({"64 MiB file of lone CR and LF", orvelin::editor::withCrLfBreaks(loneBreakFile(64 * kKiB * kKiB))});
    auto editor = shownEditor<EightBitEdit>();
    for (Case& c : cases) {
        editor->setText8(std::move(c.text));
        c.text = std::string();
        showNow(*editor);
        // Every row laid out now, so that idle time's layout of the rest is
        // not timed with the first letters.
        editor->rowCount();
        for (const bool middle : {false, true}) {
            const std::size_t at = middle ? editor->length8() / 2 : 0;
            const Timing timing = medianMs(
                9, [&] { editor->setSelection8(at, at); },
                [&] {
                    QTest::keyClick(editor.get(), Qt::Key_A);
                    showNow(*editor);
                });
            std::printf("%-52s %10zu %10.2f %10.3f  %s\n", (c.name + (middle ? ", middle" : ", start")).c_str(),
                        editor->rowCount(), timing.wallMs, timing.cpuMs, timing.cpuMs <= kGoalMs ? "met" : "MISSED");
        }
    }
    return 0;
}

// The headless platform says so each time a window is raised or resized;
// that would drown the table.
void dropHeadlessPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropHeadlessPlatformNotices);
    orvelin::platform::Application application(argc, argv);

#ifdef ORVELIN_BENCH_MAIN_WINDOW
    if (argc > 1 && std::strcmp(argv[1], "--goals") == 0)
        return runGoals(argc, argv);
    if (argc > 3 && std::strcmp(argv[1], "--peak-child") == 0)
        return runPeakChild(std::strtoull(argv[2], nullptr, 10), argv[3]);
    if (argc > 2 && std::strcmp(argv[1], "--peak-steps-child") == 0)
        return runPeakStepsChild(argv[2]);
#endif

    if (argc > 1 && std::strcmp(argv[1], "--word-moves") == 0)
        return runWordMoves();
    if (argc > 1 && std::strcmp(argv[1], "--keystrokes") == 0)
        return runKeystrokes();

    // "--quick": only the editor as built on the large texts, for a fast
    // before-and-after look.
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    std::printf("editor %dx%d; medians of 5 runs (3 from 1 MiB); sizes are of the plain text,\n"
                "the encoded text is 2..4 times larger and one line with no break\n\n",
                kEditorWidth, kEditorHeight);
    printHeader();
    for (const std::size_t size : {100 * kKiB, kKiB * kKiB, 4 * kKiB * kKiB}) {
        if (quick && size < kKiB * kKiB)
            continue;
        const Input input = makeInput(size);
        std::printf("plain %zu KiB -> encoded %zu KiB\n", size / kKiB, input.encoded.size() / kKiB);
        if (quick) {
            measureVariant(input, kVariants[0]);
            std::puts("");
            continue;
        }
        measureBaselines(input);
        for (const Variant& variant : kVariants)
            measureVariant(input, variant);
        measurePlainLoad(input);
        measureText8(input);
#ifdef ORVELIN_BENCH_MAIN_WINDOW
        measureMainWindow(input);
#endif
        std::puts("");
    }
    return 0;
}
