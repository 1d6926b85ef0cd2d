#pragma once
// A file of a fresh hidden name (".orvelin-save-…") in the target's folder,
// removed again unless it has been moved onto the target. Every one alive is
// listed where a signal handler can reach it: removeAllTemporarySiblingsNow().
#ifndef _WIN32

#include "platform/files/unique_fd.h"

#include <string>
#include <sys/types.h>

namespace orvelin::platform::files {

class TemporarySibling {
public:
    // Creates it empty, opened for reading and writing, with `mode` less the
    // umask. created() false and error() the reason when it cannot be made.
    TemporarySibling(const std::string& directory, mode_t mode);
    ~TemporarySibling();  // removes it unless moved
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;

    bool created() const { return fd_.valid(); }
    int error() const { return error_; }
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }

    // rename() onto the target: 0, or the error.
    int moveOnto(const std::string& target);
    // Removes it now (closing it too).
    void remove();

private:
    std::string path_;
    UniqueFd fd_;
    int error_ = 0;
    int slot_ = -1;
};

// Unlinks every temporary sibling still alive; async-signal-safe.
void removeAllTemporarySiblingsNow() noexcept;

}  // namespace orvelin::platform::files

#endif
