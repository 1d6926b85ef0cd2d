// What an interrupted or failing write leaves behind: with -o, the target is
// either as it was or wholly new, and no temporary file stays beside it.
// The faults are real: a file size limit set in the child with SIGXFSZ at
// its default, and signals sent to a running companion.

#include "codec/codec.h"
#include "companion_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

using orvelin::testing::Invocation;
using orvelin::testing::Outcome;
using orvelin::testing::readFile;
using orvelin::testing::runCompanion;
using orvelin::testing::ScratchDir;

namespace {

const std::string kCode = "secret7";
const std::string kOldContents = "the old contents\r\n";

std::string varied(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 777;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string encodedByCodec(const std::string& text) {
    std::string out;
    EXPECT_EQ(orvelin::codec::encode(text, kCode, out), orvelin::codec::Outcome::Ok);
    return out;
}

enum class Target { NewFile, ExistingFile, StandardOutput };

}  // namespace

// Before, the companion died of SIGXFSZ (exit 153) and left its temporary
// file; now the limit is a write error like a full disk.
TEST(FileSizeLimit, IsAWriteErrorThatLeavesNothingBehind) {
    constexpr unsigned long long kLimit = 64 * 1024;
    const std::string text = varied(256 * 1024);  // either result is far past the limit
    const struct {
        const char* command;
        std::string input;
    } commands[] = {{"encode", text}, {"decode", encodedByCodec(text)}};
    for (const auto& command : commands) {
        for (const Target target : {Target::NewFile, Target::ExistingFile, Target::StandardOutput}) {
            SCOPED_TRACE(std::string(command.command) + ", target " + std::to_string(int(target)));
            ScratchDir dir;
            const std::string input = dir.write("input", command.input);
            const std::string out = dir.path("out");
            if (target == Target::ExistingFile) dir.write("out", kOldContents);
            const std::vector<std::string> before = dir.names();
            Invocation run{{command.command, input}, kCode, ""};
            if (target != Target::StandardOutput) run.args.insert(run.args.end(), {"-o", out});
            run.fileSizeLimit = kLimit;

            const Outcome outcome = runCompanion(run);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_NE(outcome.err.find("File too large"), std::string::npos) << outcome.err;
            EXPECT_EQ(dir.names(), before) << "a temporary file was left, or the target made";
            if (target == Target::ExistingFile) EXPECT_EQ(readFile(out), kOldContents);
        }
    }
}
