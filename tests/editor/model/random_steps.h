#pragma once
// Random steps for a session, from a seed: texts with long lines, lone CR
// and LF and every byte value; typing, keys, the clipboard, drops, double
// clicks and input-method commits, aimed often at line ends and at the
// places where a long line used to be cut.

#include "editor_model.h"
#include "editor_ops.h"

#include <cstdint>
#include <random>

namespace orvelin::editortest {

class RandomSteps {
public:
    explicit RandomSteps(std::uint64_t seed) : random_(seed) {}

    Op first();  // a setText8 to start from
    Op next(const TextModel& model);

private:
    std::size_t below(std::size_t bound);
    bool chance(int percent);
    std::string randomText();
    std::string prose(std::size_t size);
    std::string longLine(std::size_t size, bool withSpaces);
    std::string anyBytes(std::size_t size);
    QString foreignText();
    ClipboardContent clipboardContent();
    std::size_t position(const TextModel& model);
    Op typing();
    Op commitAtCaret(const TextModel& model);
    Op keyStep();

    std::mt19937_64 random_;
};

}  // namespace orvelin::editortest
