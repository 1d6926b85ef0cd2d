#include "goal_measures.h"

#include "bench/codec/plain_text.h"
#include "bench_support.h"
#include "codec/codec.h"
#include "editor/CrLfBreaks.h"
#include "forms/Code.h"
#include "forms/EightBitEdit.h"
#include "forms_fixture.h"
#include "goal_table.h"
#include "platform/codepage/cp1251.h"
#include "platform/memory/large_pages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace orvelin::bench {

namespace {

using testing::control;
using testing::FormsFixture;
using testing::mainEditor;
constexpr std::size_t kMiB = 1024 * 1024;

// Row names, so that measuring and printing agree.
const char* const kMemcpy = "memcpy of the plain bytes";
const char* const kStock = "stock QPlainTextEdit setPlainText -> shown";
const char* const kOpen = "Open -> shown";
const char* const kOpenRatio = "Open -> shown / memcpy";
const char* const kEncode = "Encode -> shown";
const char* const kDecode = "Decode -> shown";
const char* const kUndoEncode = "undo of Encode -> shown";
const char* const kUndoDecode = "undo of Decode -> shown";
const char* const kCopy = "select all + copy";
const char* const kSave = "Save";
const char* const kDd = "dd conv=fsync of the same bytes";
const char* const kSaveRatio = "Save / dd conv=fsync";
const char* const kPeak = "peak memory over Open..undo";
const char* const kPeakAbove = "peak memory above the start";
const char* const kKeyPlain = "keystroke, middle of the plain text";
const char* const kKeyEncoded = "keystroke, middle of the encoded line";
const char* const kEndPlain = "Ctrl+End, from the middle, plain";
const char* const kEndEncoded = "Ctrl+End, from the middle, encoded";
const char* const kPageDownPlain = "PageDown, plain";
const char* const kPageDownEncoded = "PageDown, middle of the encoded line";
const char* const kWheelPlain = "wheel scroll, plain";
const char* const kWheelEncoded = "wheel scroll, middle of the encoded line";
const char* const kOpen256 = "Open -> shown, 256 MiB";
const char* const kOpen200 = "Open -> shown, 200 MiB";
const char* const kRead = "read() of the file into a fresh buffer";
const char* const kOpenPerRead = "Open -> shown / read";
const char* const kPeakSteps = "peak memory, Open+Encode+undo+Decode";
const char* const kLoneRead = "lone CR/LF: read() of the file";
const char* const kLoneOpen = "lone CR/LF: Open -> shown";
const char* const kLoneOpenPerRead = "lone CR/LF: Open -> shown / read";
const char* const kLoneKey = "lone CR/LF: keystroke, middle";
const char* const kLonePeak = "lone CR/LF: peak, Open+Encode+undo+Decode";
// Files of lone line ends are measured up to this size: above it their text
// is too long to encode.
constexpr std::size_t kLoneUpToMiB = 64;

void defineRows(GoalTable& table)
{
    const auto at64 = [](const char* text, double limit) { return Goal{text, limit, std::size_t(64)}; };
    const auto everySize = [](const char* text, double limit) { return Goal{text, limit, std::nullopt}; };
    table.addRow(kMemcpy, "ms");
    table.addRow(kRead, "ms");
    table.addRow(kStock, "ms");
    table.addRow(kOpen, "ms", at64("<= 500 ms at 64 MiB", 500));
    table.addRow(kOpenRatio, "x");
    table.addRow(kOpenPerRead, "x", at64("<= 3x read at 64 MiB", 3));
    table.addRow(kEncode, "ms", at64("<= 1000 ms at 64 MiB", 1000));
    table.addRow(kDecode, "ms", at64("<= 1000 ms at 64 MiB", 1000));
    table.addRow(kUndoEncode, "ms", at64("<= 200 ms at 64 MiB", 200));
    table.addRow(kUndoDecode, "ms", at64("<= 200 ms at 64 MiB", 200));
    table.addRow(kCopy, "ms", at64("<= 300 ms at 64 MiB", 300));
    table.addRow(kSave, "ms");
    table.addRow(kDd, "ms");
    table.addRow(kSaveRatio, "x", everySize("<= 1.5x dd", 1.5));
    // At 1 MiB the program's own few tens of MiB outweigh the text.
    table.addRow(kPeak, "B/byte", Goal{"<= 6 B/byte from 16 MiB", 6, std::nullopt, 16});
    table.addRow(kPeakAbove, "B/byte");
    table.addRow(kPeakSteps, "B/byte", at64("<= 4 B/byte at 64 MiB", 4));
    for (const char* row : {kKeyPlain, kKeyEncoded, kEndPlain, kEndEncoded, kPageDownPlain, kPageDownEncoded,
                            kWheelPlain, kWheelEncoded})
        table.addRow(row, "ms", everySize("<= 16 ms at every size", 16));
    table.addRow(kLoneRead, "ms");
    table.addRow(kLoneOpen, "ms");
    table.addRow(kLoneOpenPerRead, "x", at64("<= 3x read at 64 MiB", 3));
    table.addRow(kLoneKey, "ms", at64("<= 2 ms at 64 MiB", 2));
    table.addRow(kLonePeak, "B/byte", at64("<= 4 B/byte at 64 MiB", 4));
    table.addRow(kOpen200, "ms", Goal{"<= 500 ms", 500, std::size_t(200)});
    table.addRow(kOpen256, "ms", Goal{"<= 2000 ms", 2000, std::size_t(256)});
}

// Prose with CR LF lines, ending on a whole line break: a lone CR at the end
// would become CR LF on Open.
std::string plainOf(std::size_t size)
{
    std::string text = plainText(size);
    if (!text.empty() && text.back() == '\r')
        text.back() = '.';
    return text;
}

void writeFile(const QString& path, const std::string& bytes)
{
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::size_t statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return 0;
}

std::unique_ptr<FormsFixture> freshWindows()
{
    auto windows = std::make_unique<FormsFixture>();
    windows->acceptCode(QString::fromLatin1(kSessionCode));
    mainEditor()->setFocus();
    showNow(*mainEditor());
    return windows;
}

void openFile(FormsFixture& windows, const QString& path)
{
    windows.prompts.answerNextFileDialog(path);
    control<QAction>(Uwens, "N4")->trigger();
    showNow(*mainEditor());
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(mainEditor(), key, modifiers);
    showNow(*mainEditor());
}

void wheelDown()
{
    QWidget* viewport = mainEditor()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    showNow(*mainEditor());
}

void placeCaret(std::size_t offset)
{
    mainEditor()->setSelection8(offset, offset);
    showNow(*mainEditor());
}

Timing timeOf(const std::function<void()>& timed)
{
    return medianMs(1, [] {}, timed);
}

// The median of five: the caret put back in the middle before each.
Timing latency(std::size_t middle, const std::function<void()>& timed)
{
    return medianMs(5, [&] { placeCaret(middle); }, timed);
}

// Wall clock, and this process's processor time: on a shared machine the
// latter is nearer to what an idle one would show (the work is one thread).
struct Measures {
    GoalTable& table;
    GoalTable& cpu;
    std::size_t sizeMiB;
    void add(const char* row, double value) { table.add(row, sizeMiB, value); }
    void add(const char* row, Timing timing)
    {
        table.add(row, sizeMiB, timing.wallMs);
        cpu.add(row, sizeMiB, timing.cpuMs);
    }
};

void expectText(const std::string& expected, const char* after)
{
    if (mainEditor()->length8() != expected.size() || mainEditor()->text8() != expected)
        std::printf("  WRONG TEXT after %s\n", after);
}

// Latencies where nothing is edited, then a keystroke undone again.
void measureLatencies(Measures& m, const std::string& text, const char* keyRow, const char* endRow,
                      const char* pageRow, const char* wheelRow)
{
    const std::size_t middle = text.size() / 2;
    m.add(endRow, latency(middle, [] { press(Qt::Key_End, Qt::ControlModifier); }));
    m.add(pageRow, latency(middle, [] { press(Qt::Key_PageDown); }));
    m.add(wheelRow, latency(middle, [] { wheelDown(); }));
    m.add(keyRow, medianMs(5, [] {}, [] { press(Qt::Key_A); }));
    // Typing merges into one undo step, or a few.
    for (int undo = 0; undo < 5 && mainEditor()->text8() != text; ++undo)
        press(Qt::Key_Z, Qt::ControlModifier);
}

struct Files {
    QString plain;
    QString copied;
};

// One round with fresh windows: Open, Save and dd, copy, the latencies in
// plain text, Encode, the latencies in the encoded line, undo, Decode, undo.
void measureRound(Measures& m, const Files& files, const std::string& plain, const std::string& encoded)
{
    const auto windows = freshWindows();
    m.add(kOpen, timeOf([&] { openFile(*windows, files.plain); }));
    expectText(plain, "Open");

    // Save, as a user presses it after Open: the file just opened is written
    // again through the whole save path.
    QAction* const save = control<QAction>(Uwens, "N5");
    const qsizetype boxesBefore = windows->prompts.messages.size();
    // Each write starts with nothing else of ours waiting for the disk, so
    // neither pays for the other's writing back.
    ::sync();
    m.add(kSave, timeOf([save] { save->trigger(); }).wallMs);
    if (windows->prompts.messages.size() != boxesBefore || QFile(files.plain).size() != static_cast<qint64>(plain.size()))
        std::printf("  WRONG FILE after Save\n");
    QFile::remove(files.copied);
    ::sync();
    m.add(kDd, timeOf([&] {
                   QProcess::execute(QStringLiteral("dd"),
                                     {QStringLiteral("if=") + files.plain, QStringLiteral("of=") + files.copied,
                                      QStringLiteral("bs=1M"), QStringLiteral("conv=fsync"), QStringLiteral("status=none")});
               }).wallMs);

    m.add(kCopy, timeOf([] {
              QTest::keyClick(mainEditor(), Qt::Key_A, Qt::ControlModifier);
              QTest::keyClick(mainEditor(), Qt::Key_C, Qt::ControlModifier);
              showNow(*mainEditor());
          }));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    if (!copied || copied->data(QString::fromLatin1(EightBitEdit::kBytesMimeType)).size() !=
                       static_cast<qsizetype>(plain.size()))
        std::printf("  WRONG CLIPBOARD after select all + copy\n");
    QGuiApplication::clipboard()->clear();

    measureLatencies(m, plain, kKeyPlain, kEndPlain, kPageDownPlain, kWheelPlain);
    expectText(plain, "keystrokes undone in the plain text");

    QAction* const encode = control<QAction>(Uwens, "N9");
    m.add(kEncode, timeOf([encode] {
              encode->trigger();
              showNow(*mainEditor());
          }));
    expectText(encoded, "Encode");
    measureLatencies(m, encoded, kKeyEncoded, kEndEncoded, kPageDownEncoded, kWheelEncoded);
    expectText(encoded, "keystrokes undone in the encoded line");
    m.add(kUndoEncode, timeOf([] { press(Qt::Key_Z, Qt::ControlModifier); }));
    expectText(plain, "undo of Encode");

    press(Qt::Key_Y, Qt::ControlModifier);
    if (mainEditor()->text8() != encoded)
        mainEditor()->setText8(encoded);
    QAction* const decode = control<QAction>(Uwens, "N10");
    m.add(kDecode, timeOf([decode] {
              decode->trigger();
              showNow(*mainEditor());
          }));
    expectText(plain, "Decode");
    m.add(kUndoDecode, timeOf([] { press(Qt::Key_Z, Qt::ControlModifier); }));
    expectText(encoded, "undo of Decode");
}

void measureBaselines(Measures& m, const std::string& plain, std::size_t stockUpToMiB, int runs)
{
    std::string copy(plain.size(), '\0');
    m.add(kMemcpy, medianMs(runs, [] {}, [&] { std::memcpy(copy.data(), plain.data(), plain.size()); }));
    if (m.sizeMiB > stockUpToMiB) {
        m.table.note(kStock, m.sizeMiB, "skipped");
        return;
    }
    const QString unicode = QString::fromStdU16String(cp1251::toUtf16(plain));
    std::unique_ptr<QPlainTextEdit> stock;
    const auto prepare = [&] {
        stock.reset();
        stock = std::make_unique<QPlainTextEdit>();
        stock->resize(kEditorWidth, kEditorHeight);
        stock->show();
        showNow(*stock);
    };
    m.add(kStock, medianMs(runs, prepare, [&] {
                      stock->setPlainText(unicode);
                      showNow(*stock);
                  }));
}

// What any program must do to open the file: read() it whole into a fresh
// buffer of its size, a new one each time as Open has, backed by large pages
// where the system has them.
void readFreshOnce(const std::string& name, std::unique_ptr<char[]>& buffer)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::printf("  CANNOT READ %s\n", name.c_str());
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    buffer.reset(new char[size]);
    // As Open's own reader does: on a machine where a page fault costs
    // more than the copy, the baseline is then the read, not the faults.
    platform::adviseLargePages(buffer.get(), size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer.get() + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

Timing readFresh(const QString& path, int runs)
{
    const std::string name = QFile::encodeName(path).toStdString();
    std::unique_ptr<char[]> buffer;
    return medianMs(runs, [&] { buffer.reset(); }, [&] { readFreshOnce(name, buffer); });
}

// Peak memory in a fresh process, so no earlier size's high-water mark counts.
void measurePeak(Measures& m, const QString& path, std::size_t size)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-child"), QString::number(size), path});
    child.waitForFinished(-1);
    const QByteArray output = child.readAllStandardOutput();
    unsigned long long peak = 0;
    unsigned long long start = 0;
    if (std::sscanf(output.constData(), "peak %llu start %llu", &peak, &start) != 2) {
        m.table.note(kPeak, m.sizeMiB, "failed");
        return;
    }
    m.add(kPeak, static_cast<double>(peak) / static_cast<double>(size));
    m.add(kPeakAbove, static_cast<double>(peak - start) / static_cast<double>(size));
}

// The high-water mark and the resident memory after each of Open, Encode,
// undo and Decode, in a fresh process; where the mark stands above what
// stays, a step held a copy for a while. The last mark, per byte of the
// file, goes into `row`.
void measurePeakSteps(Measures& m, const char* row, const QString& path, std::size_t size)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-steps-child"), path});
    child.waitForFinished(-1);
    const QByteArray output = child.readAllStandardOutput().trimmed();
    const char* const steps[] = {"start", "Open", "Encode", "undo", "Decode"};
    unsigned long long peak[5] = {};
    unsigned long long resident[5] = {};
    int read = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (read < 5 && std::sscanf(line.constData(), "%*s %llu %llu", &peak[read], &resident[read]) == 2)
            ++read;
    }
    if (read != 5) {
        m.table.note(row, m.sizeMiB, "failed");
        std::printf("  %s: %s\n", row, output.constData());
        return;
    }
    const auto perByte = [&](unsigned long long bytes) { return static_cast<double>(bytes) / static_cast<double>(size); };
    std::printf("  %s, bytes per file byte after each step (peak/resident):", row);
    for (int step = 0; step < 5; ++step)
        std::printf(" %s %.2f/%.2f", steps[step], perByte(peak[step]), perByte(resident[step]));
    std::printf("\n");
    m.add(row, perByte(peak[4]));
}

// A file of line ends only, which Open turns into a row for every 1.5 bytes:
// Open against its read, a keystroke in the middle, and memory.
void measureLoneBreaks(GoalTable& table, GoalTable& cpu, const QTemporaryDir& dir, std::size_t sizeMiB)
{
    const QString path = dir.filePath(QStringLiteral("lone.txt"));
    std::string text = loneBreakFile(sizeMiB * kMiB);
    writeFile(path, text);
    text = editor::withCrLfBreaks(std::move(text));
    std::printf("lone CR/LF %zu MiB (%zu MiB as shown) ...\n", sizeMiB, text.size() / kMiB);
    std::fflush(stdout);
    Measures m{table, cpu, sizeMiB};
    {
        // Each Open in fresh windows, as each read is into a fresh buffer.
        const std::string name = QFile::encodeName(path).toStdString();
        std::unique_ptr<char[]> buffer;
        std::unique_ptr<FormsFixture> windows;
        const auto renew = [&] {
            windows.reset();
            windows = freshWindows();
        };
        const TimingPair readAndOpen = alternatedMediansMs(
            5, [&] { buffer.reset(); }, [&] { readFreshOnce(name, buffer); }, renew,
            [&] { openFile(*windows, path); });
        buffer.reset();
        m.add(kLoneRead, readAndOpen.first);
        m.add(kLoneOpen, readAndOpen.second);
        if (mainEditor()->length8() != text.size())
            std::printf("  WRONG TEXT after Open of lone CR/LF\n");
        m.add(kLoneKey, latency(text.size() / 2, [] { press(Qt::Key_A); }));
        if (mainEditor()->length8() != text.size() + 5)
            std::printf("  WRONG TEXT after keystrokes in lone CR/LF\n");
    }
    for (GoalTable* t : {&table, &cpu})
        t->add(kLoneOpenPerRead, sizeMiB, t->value(kLoneOpen, sizeMiB) / std::max(t->value(kLoneRead, sizeMiB), 1e-3));
    measurePeakSteps(m, kLonePeak, path, sizeMiB * kMiB);
    QFile::remove(path);
}

void measureSize(GoalTable& table, GoalTable& cpu, const QTemporaryDir& dir, std::size_t sizeMiB,
                 std::size_t stockUpToMiB)
{
    const std::size_t size = sizeMiB * kMiB;
    const std::string plain = plainOf(size);
    std::string encoded;
    codec::encode(plain, kSessionCode, encoded);
    const Files files{dir.filePath(QStringLiteral("plain.txt")),
                      dir.filePath(QStringLiteral("dd.txt"))};
    writeFile(files.plain, plain);
    std::printf("plain %zu MiB (encoded %zu MiB) ...\n", sizeMiB, encoded.size() / kMiB);
    std::fflush(stdout);

    Measures m{table, cpu, sizeMiB};
    const int rounds = sizeMiB <= 16 ? 3 : 1;
    measureBaselines(m, plain, stockUpToMiB, rounds);
    m.add(kRead, readFresh(files.plain, 3));
    // Each round's figures replace the last; the table shows the median round's.
    std::vector<GoalTable> wallRounds(static_cast<std::size_t>(rounds));
    std::vector<GoalTable> cpuRounds(static_cast<std::size_t>(rounds));
    for (int round = 0; round < rounds; ++round) {
        Measures roundMeasures{wallRounds[round], cpuRounds[round], sizeMiB};
        measureRound(roundMeasures, files, plain, encoded);
    }
    table.takeMedians(wallRounds, sizeMiB);
    cpu.takeMedians(cpuRounds, sizeMiB);
    table.add(kOpenRatio, sizeMiB, table.value(kOpen, sizeMiB) / std::max(table.value(kMemcpy, sizeMiB), 1e-3));
    table.add(kSaveRatio, sizeMiB, table.value(kSave, sizeMiB) / std::max(table.value(kDd, sizeMiB), 1e-3));
    for (GoalTable* t : {&table, &cpu})
        t->add(kOpenPerRead, sizeMiB, t->value(kOpen, sizeMiB) / std::max(t->value(kRead, sizeMiB), 1e-3));
    measurePeak(m, files.plain, size);
    measurePeakSteps(m, kPeakSteps, files.plain, size);
}

void measureOpenOnly(GoalTable& table, GoalTable& cpu, const QTemporaryDir& dir, std::size_t sizeMiB, const char* row)
{
    const QString path = dir.filePath(QStringLiteral("plain-open-only.txt"));
    writeFile(path, plainOf(sizeMiB * kMiB));
    std::printf("plain %zu MiB, Open only ...\n", sizeMiB);
    std::fflush(stdout);
    // The read first, as at every other size: what a fresh buffer of this
    // size costs depends on what memory the system has free in large
    // pages, and on this kind of machine the first one in a process can
    // cost ten times the next.
    Measures m{table, cpu, sizeMiB};
    m.add(kRead, readFresh(path, 3));
    const auto windows = freshWindows();
    const Timing open = timeOf([&] { openFile(*windows, path); });
    table.add(row, sizeMiB, open.wallMs);
    cpu.add(row, sizeMiB, open.cpuMs);
    for (GoalTable* t : {&table, &cpu})
        t->add(kOpenPerRead, sizeMiB, t->value(row, sizeMiB) / std::max(t->value(kRead, sizeMiB), 1e-3));
    QFile::remove(path);
}

// The machine may be shared: the load says how far wall clock is to be trusted.
void printLoad(const char* when)
{
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    std::getline(loadavg, load);
    std::printf("load average %s: %s\n", when, load.c_str());
}

std::vector<std::size_t> sizesFrom(const char* list)
{
    std::vector<std::size_t> sizes;
    for (const QString& part : QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes.push_back(part.toULongLong());
    return sizes;
}

}  // namespace

int runGoals(int argc, char** argv)
{
    std::vector<std::size_t> sizes = {1, 16, 64, 112};
    std::size_t stockUpToMiB = 16;
    bool open256 = false;
    bool open200 = false;
    bool loneOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc)
            sizes = sizesFrom(argv[++i]);
        else if (std::strcmp(argv[i], "--stock-up-to") == 0 && i + 1 < argc)
            stockUpToMiB = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--open-256") == 0)
            open256 = true;
        else if (std::strcmp(argv[i], "--open-200") == 0)
            open200 = true;
        else if (std::strcmp(argv[i], "--lone-only") == 0)
            loneOnly = true;
    }
    QTemporaryDir dir(QStringLiteral("/var/tmp/orvelin-editor-bench-XXXXXX"));
    std::printf("main window, editor %dx%d, plain Russian/English prose with CR LF lines;\n"
                "medians of 3 rounds up to 16 MiB, 1 round above; stock QPlainTextEdit up to %zu MiB\n\n",
                kEditorWidth, kEditorHeight, stockUpToMiB);
    printLoad("at the start");
    GoalTable table;
    GoalTable cpu;
    defineRows(table);
    defineRows(cpu);
    for (const std::size_t sizeMiB : sizes) {
        if (!loneOnly)
            measureSize(table, cpu, dir, sizeMiB, stockUpToMiB);
    }
    for (const std::size_t sizeMiB : sizes) {
        if (sizeMiB <= kLoneUpToMiB)
            measureLoneBreaks(table, cpu, dir, sizeMiB);
    }
    for (const auto& [sizeMiB, wanted, row, option] :
         {std::tuple{std::size_t(200), open200, kOpen200, "--open-200"},
          std::tuple{std::size_t(256), open256, kOpen256, "--open-256"}}) {
        if (wanted)
            measureOpenOnly(table, cpu, dir, sizeMiB, row);
        else
            table.note(row, sizeMiB, option);
        sizes.push_back(sizeMiB);
    }
    table.print("wall clock", sizes);
    cpu.print("processor time of this process", sizes);
    printLoad("at the end");
    return 0;
}

int runPeakChild(std::size_t size, const char* path)
{
    const auto windows = freshWindows();
    const std::size_t startKiB = statusKiB("VmRSS:");
    openFile(*windows, QString::fromLocal8Bit(path));
    if (mainEditor()->length8() != size)
        return 1;
    control<QAction>(Uwens, "N9")->trigger();
    showNow(*mainEditor());
    control<QAction>(Uwens, "N10")->trigger();
    showNow(*mainEditor());
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    std::printf("peak %zu start %zu\n", statusKiB("VmHWM:") * 1024, startKiB * 1024);
    return 0;
}

int runPeakStepsChild(const char* path)
{
    const auto windows = freshWindows();
    std::string lines;
    const auto step = [&](const char* name) {
        lines += std::string(name) + " " + std::to_string(statusKiB("VmHWM:") * 1024) + " " +
                 std::to_string(statusKiB("VmRSS:") * 1024) + "\n";
    };
    step("start");
    openFile(*windows, QString::fromLocal8Bit(path));
    step("open");
    control<QAction>(Uwens, "N9")->trigger();
    showNow(*mainEditor());
    step("encode");
    press(Qt::Key_Z, Qt::ControlModifier);
    step("undo");
    // Decode needs the encoded text: redo brings it back, as a user would.
    press(Qt::Key_Y, Qt::ControlModifier);
    control<QAction>(Uwens, "N10")->trigger();
    showNow(*mainEditor());
    step("decode");
    // Checked only now: a copy held meanwhile would count in the figures.
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (mainEditor()->text8() != editor::withCrLfBreaks(std::move(bytes))) {
        std::printf("the decoded text is not the opened one\n");
        return 1;
    }
    std::printf("%s", lines.c_str());
    return 0;
}

}  // namespace orvelin::bench
