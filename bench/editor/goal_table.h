#pragma once
// The figures of the editor's goals, collected by row and size and printed
// as one table with each goal beside its row.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvelin::bench {

// A limit on a row: at one size (say 64 MiB), or at every size measured.
struct Goal {
    std::string text;  // as printed, e.g. "<= 500 ms at 64 MiB"
    double limit;
    std::optional<std::size_t> atMiB;  // nullopt: every size
    std::size_t fromMiB = 0;           // with every size: from this size on
};

class GoalTable {
public:
    void addRow(const std::string& row, const std::string& unit, std::optional<Goal> goal = std::nullopt);
    void add(const std::string& row, std::size_t sizeMiB, double value);
    void note(const std::string& row, std::size_t sizeMiB, const std::string& text);
    double value(const std::string& row, std::size_t sizeMiB) const;
    // Each row's median over `rounds` at `sizeMiB`.
    void takeMedians(const std::vector<GoalTable>& rounds, std::size_t sizeMiB);
    // Rows with no figure and no note are left out.
    void print(const std::string& title, const std::vector<std::size_t>& sizesMiB) const;

private:
    struct Row {
        std::string name;
        std::string unit;
        std::optional<Goal> goal;
        std::map<std::size_t, double> values;
        std::map<std::size_t, std::string> notes;
    };
    Row& row(const std::string& name);
    static std::string verdict(const Row& row);

    std::vector<Row> rows_;
};

}  // namespace orvelin::bench
