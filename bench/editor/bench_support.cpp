/*
 * Helpers for the editor benchmark: inputs built once per size, and timers that run an untimed
 * prepare, then the timed work, taking wall time from QElapsedTimer and processor time from
 * CLOCK_PROCESS_CPUTIME_ID. alternatedMediansMs builds on medianMs with one run per call, so the
 * two jobs interleave; printRow writes each result as one row of the table.
 */
#include "bench_support.h"

#include "bench/codec/plain_text.h"
#include "codec/codec.h"
#include "platform/codepage/cp1251.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace orvelin::bench {

namespace {

double cpuNowMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle: four sorted values give index 2.
    return values[values.size() / 2];
}

}  // namespace

Input makeInput(std::size_t plainSize)
{
    Input input{plainSize, plainText(plainSize), {}, {}};
    codec::encode(input.plain, kSessionCode, input.encoded);
    // Stock Qt editors take a QString, so the Windows-1251 bytes are turned into UTF-16 once here,
    // outside any timing.
    input.encodedUnicode = QString::fromStdU16String(cp1251::toUtf16(input.encoded));
    return input;
}

int runsFor(const Input& input)
{
    // From 1 MiB up three runs, below it five, matching the header printed by the editor
    // benchmark.
    return input.plainSize >= kKiB * kKiB ? 3 : 5;
}

Timing medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& timed)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int run = 0; run < runs; ++run) {
        prepare();
        // Processor time starts just before the wall clock, so both cover only `timed`.
        const double cpuStart = cpuNowMs();
        QElapsedTimer clock;
        clock.start();
        timed();
        wall.push_back(clock.nsecsElapsed() / 1e6);
        cpu.push_back(cpuNowMs() - cpuStart);
    }
    return {median(wall), median(cpu)};
}

TimingPair alternatedMediansMs(int runs, const std::function<void()>& prepareFirst,
                               const std::function<void()>& first, const std::function<void()>& prepareSecond,
                               const std::function<void()>& second)
{
    std::vector<double> wall[2];
    std::vector<double> cpu[2];
    for (int run = 0; run < runs; ++run) {
        for (int which = 0; which < 2; ++which) {
            // A single-run median is that run's own figures, so each pass times first, then
            // second, back to back.
            const Timing one = which == 0 ? medianMs(1, prepareFirst, first) : medianMs(1, prepareSecond, second);
            wall[which].push_back(one.wallMs);
            cpu[which].push_back(one.cpuMs);
        }
    }
    return {{median(wall[0]), median(cpu[0])}, {median(wall[1]), median(cpu[1])}};
}

void showNow(QAbstractScrollArea& editor)
{
    // Pending events are delivered first, then repaint paints at once rather than queueing an
    // update.
    QApplication::processEvents();
    editor.viewport()->repaint();
}

void printHeader()
{
    std::printf("%-62s %9s %11s %11s\n", "what", "plain", "wall ms", "cpu ms");
}

void printRow(const std::string& what, const Input& input, Timing timing, const std::string& note)
{
    std::printf("%-62s %5zu KiB %11.2f %11.2f  %s\n", what.c_str(), input.plainSize / kKiB, timing.wallMs,
                timing.cpuMs, note.c_str());
    // Flushed per row so each result shows as soon as measured, even when output is piped.
    std::fflush(stdout);
}

}  // namespace orvelin::bench
