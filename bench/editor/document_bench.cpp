// What a typed letter costs the document alone (its text, history and rows,
// no widget, no painting): at the start and the middle of 1, 16 and 64 MiB of
// prose and of a 64 MiB file of lone CR and LF as Open takes it (a row per
// line break). The median of a thousand letters typed one after another is
// what typing costs; the worst is the one letter that first moves the row
// starts' gap or pending shift to a new place, or grows the gap, which costs
// in proportion to the rows it passes, once.

#include "Document.h"
#include "CrLfBreaks.h"
#include "bench/codec/plain_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace orvelin::editor;

double processorMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

}  // namespace

int main()
{
    constexpr std::size_t kMiB = 1024 * 1024;
    constexpr int kLetters = 1000;
    RowLayout::Advances advances{};
    for (int byte = 0; byte < 256; ++byte)
        advances[byte] = 64 * (5 + byte % 5);  // 5..9 pixels, in 1/64 pixel
    struct Case {
        std::string name;
        std::string text;
    };
    std::vector<Case> cases;
    for (const std::size_t mib : {1, 16, 64})
        cases.push_back({std::to_string(mib) + " MiB of prose", orvelin::bench::plainText(mib * kMiB)});
    cases.push_back({"64 MiB file of lone CR and LF", withCrLfBreaks(orvelin::bench::loneBreakFile(64 * kMiB))});

    std::printf("processor time of a typed letter, text and rows, 750 pixels wide\n\n");
    std::printf("%-40s %10s %12s %12s\n", "", "rows", "median, us", "worst, us");
    for (Case& c : cases) {
        Document document(std::size_t(1) << 30);
        document.setMetrics(advances, 64 * 750);
        document.replaceAll(std::move(c.text), {});
        for (const bool middle : {false, true}) {
            std::size_t at = middle ? document.size() / 2 : 0;
            const auto type = [&] {
                document.replace(at, at, document.stored("a"), {at, at}, {at + 1, at + 1}, true);
                ++at;
            };
            std::vector<double> times;
            for (int i = 0; i < kLetters; ++i) {
                const double start = processorMicroseconds();
                type();
                times.push_back(processorMicroseconds() - start);
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            const double worst = times.back();
            std::printf("%-40s %10zu %12.2f %12.1f\n", (c.name + (middle ? ", middle" : ", start")).c_str(),
                        document.rows().rowCount(), median, worst);
        }
    }
    return 0;
}
