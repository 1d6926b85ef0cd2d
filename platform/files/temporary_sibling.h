#pragma once
// A new file in the target's folder that is to take the target's place. It
// has no name while it is written where the file system allows (a kill then
// leaves nothing), and gets a hidden one (".orvelin-save-…") only for the
// instant before it is moved onto the target; see save_leftovers.h for how a
// later save removes what a dead process left. Removed again unless moved.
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
    // Its name while it has one; empty else.
    const std::string& path() const { return path_; }

    // Named, then renamed onto the target: 0, or the error. On an error it
    // stays what it was, and can still be read.
    int moveOnto(const std::string& target);
    // Removes it now (closing it too).
    void remove();

private:
    void list();
    void unlist();

    std::string directory_;
    std::string path_;
    UniqueFd fd_;
    int error_ = 0;
    int slot_ = -1;
};

// Unlinks every temporary file and backup copy of a save still under way;
// async-signal-safe.
void removeAllTemporarySiblingsNow() noexcept;

}  // namespace orvelin::platform::files

#endif
