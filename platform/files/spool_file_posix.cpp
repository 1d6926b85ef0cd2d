#include "platform/files/spool_file.h"

#include "platform/files/save_leftovers.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace orvelin::platform::files {

namespace {

std::string spoolFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? std::string(tmp) : std::string("/tmp");
}

}  // namespace

UniqueFd createSpoolFile(std::string& folder) {
    folder = spoolFolder();
    std::string named;
    UniqueFd fd = createLockedFile(folder, 0600, named);
    if (fd.valid() && !named.empty()) {
        // Named for an instant only, where the system has no unnamed files;
        // what a process killed in such an instant left goes now.
        ::unlink(named.c_str());
        removeDeadTemporaryFiles(folder);
    }
    return fd;
}

}  // namespace orvelin::platform::files
