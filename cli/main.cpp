#include "cli/commands.h"
#include "platform/hardening/process_hardening.h"

#include <csignal>

#ifdef _WIN32

#include "platform/files/wide_path.h"

#include <string>
#include <vector>

// Windows hands the arguments over in UTF-16 (the ANSI ones would have lost
// every character outside the ANSI code page); the companion carries them,
// file names included, as UTF-8.
int wmain(int argc, wchar_t** argv) {
    orvelin::platform::hardenProcess();  // before the code or any file is touched
    std::vector<std::string> utf8;
    for (int i = 0; i < argc; ++i) utf8.push_back(orvelin::platform::files::narrowFromWide(argv[i]));
    std::vector<const char*> pointers;
    for (const std::string& argument : utf8) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return orvelin::cli::runCompanion(argc, pointers.data());
}

#else

int main(int argc, char** argv) {
    // Before anything else: the standard descriptors, core files, and other
    // processes' access to our memory, ahead of the code or any file.
    orvelin::platform::hardenProcess();
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);  // past the file size limit a write fails (exit 2) instead of killing us
#endif
    return orvelin::cli::runCompanion(argc, argv);
}

#endif
