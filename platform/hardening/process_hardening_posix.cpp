#include "platform/hardening/process_hardening.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace orvelin::platform {
namespace {

// Opened in order, so /dev/null lands on the lowest closed one each time.
void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) continue;  // nothing better to put there; carry on without it
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// The hard limit too, so nothing later (a library, a child) can raise it.
void disableCoreFiles() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void makeNonDumpable() {
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace

void hardenProcess() {
    openClosedStandardDescriptors();
    disableCoreFiles();
    makeNonDumpable();
}

}  // namespace orvelin::platform
