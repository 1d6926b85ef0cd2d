/*
 * Collects benchmark figures by row name and size in MiB, and prints them as one table with each
 * row's goal and a verdict beside it. Rows are kept in the order they were first named. Every
 * entry point goes through row(), so addRow, add and note may come in any order. A figure or note
 * for an unknown name creates a row with no unit and no goal. takeMedians folds several rounds of
 * the same rows into this table.
 */
#include "goal_table.h"

#include <algorithm>
#include <cstdio>

namespace orvelin::bench {

GoalTable::Row& GoalTable::row(const std::string& name)
{
    // A linear search by name; names never repeat, since this is the only place rows are created.
    // Callers use the returned reference at once, as a later push_back may move every row.
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.name == name; });
    if (found != rows_.end())
        return *found;
    rows_.push_back(Row{name, "", std::nullopt, {}, {}});
    return rows_.back();
}

void GoalTable::addRow(const std::string& name, const std::string& unit, std::optional<Goal> goal)
{
    Row& r = row(name);
    r.unit = unit;
    r.goal = std::move(goal);
}

void GoalTable::add(const std::string& name, std::size_t sizeMiB, double value)
{
    // A second figure at the same size replaces the first.
    row(name).values[sizeMiB] = value;
}

void GoalTable::note(const std::string& name, std::size_t sizeMiB, const std::string& text)
{
    row(name).notes[sizeMiB] = text;
}

double GoalTable::value(const std::string& name, std::size_t sizeMiB) const
{
    // A row without a figure at that size gives 0, the same as an unknown name.
    for (const Row& r : rows_) {
        const auto found = r.values.find(sizeMiB);
        if (r.name == name && found != r.values.end())
            return found->second;
    }
    return 0;
}

void GoalTable::takeMedians(const std::vector<GoalTable>& rounds, std::size_t sizeMiB)
{
    // Rows come from the first round only, and `rounds` must not be empty. A later round lacking a
    // row adds 0 for it. With four rounds sorted as {1, 2, 3, 4}, index 4 / 2 = 2 picks 3, the
    // upper of the two middle values.
    for (const Row& first : rounds.front().rows_) {
        if (!first.values.count(sizeMiB))
            continue;
        std::vector<double> values;
        for (const GoalTable& round : rounds)
            values.push_back(round.value(first.name, sizeMiB));
        std::sort(values.begin(), values.end());
        add(first.name, sizeMiB, values[values.size() / 2]);
    }
}

// "meets", or by how many times the worst figure misses the limit.
std::string GoalTable::verdict(const Row& r)
{
    if (!r.goal)
        return {};
    // Starts below any figure, so a row with no figure at a size the goal covers reads "not
    // measured".
    double worst = -1;
    for (const auto& [size, value] : r.values) {
        // With atMiB, only that size counts; otherwise every size from fromMiB on. With fromMiB 16
        // and sizes 8, 16 and 64, only 16 and 64 count.
        if (r.goal->atMiB ? *r.goal->atMiB == size : size >= r.goal->fromMiB)
            worst = std::max(worst, value);
    }
    if (worst < 0)
        return "not measured";
    if (worst <= r.goal->limit)
        return "meets";
    char text[48];
    // With a worst figure of 750 and a limit of 500, this prints "MISSES, 1.5x the limit".
    std::snprintf(text, sizeof text, "MISSES, %.1fx the limit", worst / r.goal->limit);
    return text;
}

void GoalTable::print(const std::string& title, const std::vector<std::size_t>& sizesMiB) const
{
    std::printf("\n%-50s", ("goal table, " + title).c_str());
    for (const std::size_t size : sizesMiB)
        std::printf(" %9zu MiB", size);
    std::printf("   %-24s %s\n", "goal", "verdict");
    for (const Row& r : rows_) {
        if (r.values.empty() && r.notes.empty())
            continue;
        std::printf("%-50s", (r.name + (r.unit.empty() ? "" : ", " + r.unit)).c_str());
        for (const std::size_t size : sizesMiB) {
            const auto value = r.values.find(size);
            const auto note = r.notes.find(size);
            // Without a figure at that size, the cell shows the size's note, else "-".
            if (value != r.values.end())
                std::printf(" %13.2f", value->second);
            else
                std::printf(" %13s", note != r.notes.end() ? note->second.c_str() : "-");
        }
        std::printf("   %-24s %s\n", r.goal ? r.goal->text.c_str() : "", verdict(r).c_str());
    }
    std::fflush(stdout);
}

}  // namespace orvelin::bench
