#include "platform/files/spool_file.h"

#include "platform/files/retry_on_eintr.h"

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

// Named for an instant only, where the system has no unnamed files.
UniqueFd createAndUnlink(const std::string& folder) {
    std::string name = folder + "/.orvelin-spool-XXXXXX";
    UniqueFd fd(retryOnEintr([&] { return ::mkostemp(name.data(), O_CLOEXEC); }));
    if (fd.valid()) ::unlink(name.c_str());
    return fd;
}

}  // namespace

UniqueFd createSpoolFile(std::string& folder) {
    folder = spoolFolder();
#ifdef O_TMPFILE
    UniqueFd fd(retryOnEintr([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }));
    if (fd.valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
    return createAndUnlink(folder);
}

}  // namespace orvelin::platform::files
