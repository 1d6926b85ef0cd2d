#include "platform/files/file_metadata.h"

#include "platform/files/retry_on_eintr.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace orvelin::platform::files {

namespace {

// Calls that fill a buffer of a size asked first, asked again while the
// value grows meanwhile. Nothing when the call fails.
template <class Fill>
std::optional<std::string> filled(Fill fill) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = retryOnEintr([&] { return fill(nullptr, std::size_t(0)); });
        if (size < 0) return std::nullopt;
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t got = retryOnEintr([&] { return fill(buffer.data(), buffer.size()); });
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

// The attribute names of an open file; empty where the file system has none.
std::optional<std::vector<std::string>> attributeNames(int fd) {
    const auto list = filled([&](char* into, std::size_t size) { return ::flistxattr(fd, into, size); });
    if (!list) {
        if (errno == ENOTSUP) return std::vector<std::string>();
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list->size();) {
        const std::size_t end = list->find('\0', at);
        names.push_back(list->substr(at, end - at));
        at = end == std::string::npos ? list->size() : end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool copyAttribute(int from, int to, const std::string& name) {
    const auto value =
        filled([&](char* into, std::size_t size) { return ::fgetxattr(from, name.c_str(), into, size); });
    return value && ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0;
}

// The replacement may have got attributes of its own from its folder (a
// default ACL, a security label): those go, or it carries something the
// original lacks.
bool sameAttributes(int original, int replacement) {
    const auto wanted = attributeNames(original);
    if (!wanted) return false;
    for (const std::string& name : *wanted)
        if (!copyAttribute(original, replacement, name)) return false;
    const auto present = attributeNames(replacement);
    if (!present) return false;
    for (const std::string& name : *present)
        if (!std::binary_search(wanted->begin(), wanted->end(), name) &&
            ::fremovexattr(replacement, name.c_str()) != 0)
            return false;
    const auto after = attributeNames(replacement);
    return after && *after == *wanted;
}

}  // namespace

bool carryOverMetadata(int original, const struct stat& old, int replacement) {
    struct stat now {};
    if (::fstat(replacement, &now) != 0) return false;
    // Owner first: a change of owner clears set-id bits the mode then restores.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(replacement, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fchmod(replacement, old.st_mode & 07777) != 0) return false;
    // After the mode: an access ACL set last keeps its own mask.
    return sameAttributes(original, replacement);
}

}  // namespace orvelin::platform::files
