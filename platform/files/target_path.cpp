/*
 * Finds a path's folder and, on POSIX, follows symbolic links to the file a save must write,
 * noting whether that file exists yet.
 */
#include "platform/files/target_path.h"

#include <cerrno>

#ifndef _WIN32
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvelin::platform::files {

std::string directoryOf(const std::string& path) {
#ifdef _WIN32
    const auto slash = path.find_last_of("/\\");
#else
    const auto slash = path.find_last_of('/');
#endif
    // For example "a.txt" gives ".", "/a.txt" gives "/", and "d/a.txt" gives "d".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

#ifndef _WIN32
std::optional<SaveTarget> locateSaveTarget(std::string path) {
    constexpr int kMostLinks = 40;  // as the kernel's own limit
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return SaveTarget{path, false};
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return SaveTarget{path, true};
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n < 0) return std::nullopt;
        // readlink neither terminates its result nor reports truncation, so a full buffer is taken
        // as too long.
        if (n == static_cast<ssize_t>(sizeof link)) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        const std::string to(link, static_cast<std::size_t>(n));
        // A relative target resolves against the link's own folder: a link d/x pointing to y gives
        // d/y.
        path = to.front() == '/' ? to : directoryOf(path) + "/" + to;
    }
    errno = ELOOP;
    return std::nullopt;
}
#endif

}  // namespace orvelin::platform::files
