// Takes the single-instance guard under the name given and prints how it
// went: "acquired", "already running" or "unavailable". With --hold it then
// keeps the guard until its standard input ends, so a test can start a
// second copy meanwhile.
#include "platform/guard/instance_guard.h"

#include <cstdio>
#include <cstring>

using orvelin::platform::InstanceGuard;

namespace {

const char* describe(InstanceGuard::State state) {
    switch (state) {
    case InstanceGuard::State::Acquired: return "acquired";
    case InstanceGuard::State::AlreadyRunning: return "already running";
    case InstanceGuard::State::Unavailable: return "unavailable";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    const bool hold = argc == 4 && std::strcmp(argv[1], "--hold") == 0;
    if (argc != 3 && !hold) {
        std::fprintf(stderr, "use: guard_probe [--hold] FOLDER NAME\n");
        return 2;
    }
    const InstanceGuard guard(argv[argc - 2], argv[argc - 1]);
    std::printf("%s\n", describe(guard.state()));
    std::fflush(stdout);
    if (hold) {
        while (std::getchar() != EOF) {
        }
    }
    return 0;
}
