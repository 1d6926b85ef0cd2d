// The editor against a model of what a plain text editor does to a byte
// string: real key, mouse, clipboard, drop and input-method events on the
// real widget, and after every step its bytes, count, caret, selection,
// clipboard and undo state compared with the model's.
//
//   regressions     hand-written sessions, one per fault once found
//   randomSessions  seeded random sessions for a bounded time
//
// CTest runs about a minute of fresh seeds. On a failure the seed and the
// steps are printed; one seed again:
//   ORVELIN_EDITOR_SEED=12345 build/tests/editor/test_editor_model randomSessions
// A long local run (here 30 minutes):
//   ORVELIN_FUZZ_SECONDS=1800 build/tests/editor/test_editor_model randomSessions
//
// What the model holds an editor to, as Qt's plain text editor behaves:
// - only CR LF breaks a line; a caret never stands between its CR and LF;
// - typed characters the code page lacks become '?'; a typed control
//   character may be taken or not; Tab inserts nothing;
// - Left/Right collapse a selection to its start/end; Ctrl+Left/Right and
//   Ctrl+Backspace/Delete follow Qt's word rule (spaces, a fixed list of
//   separators, a line break as a step of its own), checked exactly where
//   only ASCII and Cyrillic letters are passed, else only for validity;
// - an input-method commit first removes the selection, then replaces its
//   range around the caret, a line break whole; the caret ends after the
//   commit when the range held it, and stays put when the range lay apart;
// - a typed format character (the soft hyphen) enters like any other;
// - a drop from another program inserts at the drop place and leaves the
//   caret after it; a click at cursorRect8(p).center() means p;
// - an edit past the capacity is refused whole, or takes what fits;
// - undo gives an earlier text of the history (several edits may merge into
//   one step, as typing does), never another; redo a later one.

#include "forms/EightBitEdit.h"
#include "model/editor_session.h"
#include "model/random_steps.h"
#include "platform/codepage/cp1251.h"
#include "support/recording_prompts.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace orvelin::editortest;

Q_DECLARE_METATYPE(std::vector<Op>)

namespace {

// Small enough that pastes and typing reach it.
constexpr std::size_t kSessionCapacity = 64 * 1024;
constexpr int kStepsPerSession = 300;

// What a crash prints: set before each step, so a crash in Qt still tells
// the seed and the way there.
std::string crashReport;

extern "C" void reportCrash(int signal)
{
    const char header[] = "\n*** editor model test crashed; the session so far:\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, header, sizeof header - 1);
    written = ::write(STDERR_FILENO, crashReport.data(), crashReport.size());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void reportCrashesWithTheSession()
{
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, reportCrash);
}

// Qt Test ends a test function after five minutes; a long run asks for
// more. Set before main, where Qt Test reads it.
const bool longRunsAllowed = [] {
    const qint64 seconds = qEnvironmentVariable("ORVELIN_FUZZ_SECONDS").toLongLong();
    if (seconds > 200 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((seconds + 600) * 1000));
    return true;
}();

std::unique_ptr<EightBitEdit> freshEditor(std::size_t capacity)
{
    auto editor = std::make_unique<EightBitEdit>(nullptr, capacity);
    editor->resize(600, 400);
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        qWarning("the editor's window was not exposed");
    return editor;
}

std::uint64_t envNumber(const char* name, std::uint64_t fallback)
{
    bool ok = false;
    const qulonglong value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// Runs one seeded session; the failure message, empty when it held.
std::string runSession(std::uint64_t seed)
{
    const auto editor = freshEditor(kSessionCapacity);
    EditorSession session(*editor, kSessionCapacity);
    RandomSteps steps(seed);
    const std::string header = "seed " + std::to_string(seed) + ":\n";
    try {
        Op op = steps.first();
        for (int done = 0; done < kStepsPerSession && !session.outOfModel();) {
            crashReport = header + session.log() + "  (next) " + describe(op) + '\n';
            if (session.apply(op))
                ++done;
            op = steps.next(session.model());
        }
        crashReport = header + session.log() + "  (undo and redo everything)\n";
        session.undoAndRedoEverything();
    } catch (const Mismatch& mismatch) {
        return header + session.log() + "FAILED: " + mismatch.what() + '\n' +
               "again: ORVELIN_EDITOR_SEED=" + std::to_string(seed) + " " +
               QCoreApplication::applicationFilePath().toStdString() + " randomSessions\n";
    }
    return {};
}

}  // namespace

class EditorModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { reportCrashesWithTheSession(); }
    void regressions_data();
    void regressions();
    void randomSessions();

private:
    // An edit past the capacity is refused in the standard error box;
    // recorded here rather than shown.
    orvelin::testing::RecordingPrompts prompts_;
};

// Sessions that once changed bytes, invented an undo state, crashed or let
// the user meet the way the text was stored.
void EditorModelTest::regressions_data()
{
    QTest::addColumn<std::vector<Op>>("steps");
    const std::string line9000(9000, 'a');
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const ClipboardContent xyz{std::nullopt, QStringLiteral("xyz")};

    QTest::newRow("Ctrl+Delete at 8192 of a 9000-byte line")
        << std::vector<Op>{setText(line9000), select(8192, 8192), key(Qt::Key_Delete, ctrl)};
    QTest::newRow("Ctrl+Backspace just after 8192")
        << std::vector<Op>{setText(line9000), select(8193, 8193), key(Qt::Key_Left), key(Qt::Key_Backspace, ctrl)};
    QTest::newRow("Ctrl+Delete at 100 of a 9000-byte line")
        << std::vector<Op>{setText(line9000), select(100, 100), key(Qt::Key_Delete, ctrl)};
    QTest::newRow("Shift+Right, Shift+Left, copy and Delete at 8192")
        << std::vector<Op>{setText(line9000), select(8192, 8192), key(Qt::Key_Right, shift), key(Qt::Key_Left, shift),
                           key(Qt::Key_C, ctrl), key(Qt::Key_Delete)};
    QTest::newRow("Shift+Right and copy across 8192")
        << std::vector<Op>{setText(line9000), select(8191, 8191), key(Qt::Key_Right, shift), key(Qt::Key_Right, shift),
                           key(Qt::Key_C, ctrl), key(Qt::Key_Delete)};
    QTest::newRow("Delete after an emptied middle piece")
        << std::vector<Op>{setText(std::string(20000, 'b')), select(16384, 8193), key(Qt::Key_Left, shift),
                           key(Qt::Key_Backspace), key(Qt::Key_Delete), key(Qt::Key_Delete)};
    QTest::newRow("Delete after a middle piece emptied by Delete")
        << std::vector<Op>{setText(std::string(20000, 'b')), select(16384, 8193), key(Qt::Key_Left, shift),
                           key(Qt::Key_Delete), key(Qt::Key_Backspace), key(Qt::Key_Delete)};
    QTest::newRow("input method commits a paragraph break over a selection")
        << std::vector<Op>{setText(line9000), select(8190, 8195), commit(QStringLiteral("X\u2029Y"))};
    QTest::newRow("input method commits a paragraph break over all after 8192")
        << std::vector<Op>{setText(line9000), select(9000, 8193), key(Qt::Key_Left, shift),
                           commit(QStringLiteral("X\u2029Y"))};
    QTest::newRow("input method commits a line feed replacing a character, then undo")
        << std::vector<Op>{setText("abc"), select(3, 3), commit(QStringLiteral("X\nY"), -1, 1),
                           key(Qt::Key_Z, ctrl)};
    QTest::newRow("input method replaces a character before a line break over a selection")
        << std::vector<Op>{setText("\xD7\r\nb"), select(1, 0), commit(QStringLiteral("z"), 0, 1)};
    QTest::newRow("input method replaces a word before the caret")
        << std::vector<Op>{setText("teh "), select(4, 4), commit(QStringLiteral("the"), -4, 3)};
    QTest::newRow("input method replaces a word after the caret")
        << std::vector<Op>{setText("a teh"), select(1, 1), commit(QStringLiteral("the"), 1, 3)};
    QTest::newRow("input method replaces the caret's word over a selection")
        << std::vector<Op>{setText("ab cd ef"), select(6, 8), commit(QStringLiteral("X"), -3, 2)};
    QTest::newRow("drop one before the end of a 3505-byte line")
        << std::vector<Op>{setText(std::string(3505, 'a')), drop(3504, xyz)};
    QTest::newRow("drop one before the end of a 9000-byte line")
        << std::vector<Op>{setText(line9000 + "\r\nnext"), drop(8999, xyz)};
    QTest::newRow("Ctrl+Right from the start of a 9000-byte line")
        << std::vector<Op>{setText(line9000 + " end"), key(Qt::Key_Right, ctrl), key(Qt::Key_Right, ctrl)};
    QTest::newRow("Ctrl+Left from the end of a 9000-byte line")
        << std::vector<Op>{setText("start " + line9000), key(Qt::Key_End, ctrl), key(Qt::Key_Left, ctrl)};
    QTest::newRow("double click in a 9000-byte word")
        << std::vector<Op>{setText(line9000 + " end"), doubleClick(100)};
    QTest::newRow("Backspace empties the last piece, then Left")
        << std::vector<Op>{setText(std::string(8200, 'c')), key(Qt::Key_End, ctrl), key(Qt::Key_Backspace),
                           key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
                           key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
                           key(Qt::Key_Backspace), key(Qt::Key_Left)};
    QTest::newRow("Enter next to 8192, then Right")
        << std::vector<Op>{setText(line9000), select(8192, 8192), key(Qt::Key_Return), key(Qt::Key_Left),
                           key(Qt::Key_Right), key(Qt::Key_Right)};
    QTest::newRow("paste past the capacity")
        << std::vector<Op>{setText(std::string(kSessionCapacity - 2, 'd')),
                           putOnClipboard({std::nullopt, QStringLiteral("four")}), key(Qt::Key_V, ctrl)};
    QTest::newRow("typing past the capacity")
        << std::vector<Op>{setText(std::string(kSessionCapacity, 'd')), type(QStringLiteral("e"))};
    QTest::newRow("every byte typed")
        << [] {
               std::vector<Op> steps{setText("")};
               for (int byte = 1; byte < 256; ++byte) {
                   if (byte != '\r' && byte != '\n')
                       steps.push_back(type(QString(QChar(orvelin::cp1251::toUnicode(static_cast<unsigned char>(byte))))));
               }
               return steps;
           }();
}

void EditorModelTest::regressions()
{
    QFETCH(std::vector<Op>, steps);
    const auto editor = freshEditor(kSessionCapacity);
    EditorSession session(*editor, kSessionCapacity);
    try {
        for (const Op& op : steps) {
            crashReport = session.log() + "  (next) " + describe(op) + '\n';
            if (!session.apply(op))
                QFAIL(("the model declines the step " + describe(op)).c_str());
        }
        session.undoAndRedoEverything();
    } catch (const Mismatch& mismatch) {
        QFAIL((session.log() + "FAILED: " + mismatch.what()).c_str());
    }
}

// Fresh seeds for ORVELIN_FUZZ_SECONDS (60 by default), or the one seed of
// ORVELIN_EDITOR_SEED. Stops at the first failing session.
void EditorModelTest::randomSessions()
{
    const bool oneSeed = qEnvironmentVariableIsSet("ORVELIN_EDITOR_SEED");
    const std::uint64_t seconds = envNumber("ORVELIN_FUZZ_SECONDS", 60);
    QElapsedTimer clock;
    clock.start();
    int sessions = 0;
    do {
        const std::uint64_t seed =
            oneSeed ? envNumber("ORVELIN_EDITOR_SEED", 0) : QRandomGenerator::system()->generate64() % 1000000000;
        const std::string failure = runSession(seed);
        ++sessions;
        if (!failure.empty())
            QFAIL(failure.c_str());
    } while (!oneSeed && clock.elapsed() < static_cast<qint64>(seconds) * 1000);
    qInfo("%d sessions of %d steps held", sessions, kStepsPerSession);
}

QTEST_MAIN(EditorModelTest)
#include "test_editor_model.moc"
