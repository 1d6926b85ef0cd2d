#include "cli/commands.h"

#include <csignal>

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);  // past the file size limit a write fails (exit 2) instead of killing us
#endif
    return orvelin::cli::runCompanion(argc, argv);
}
