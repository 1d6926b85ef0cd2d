/*
 * Keeps a file beside the target that is written and then renamed over it. While it has a name,
 * that name sits in a signal slot so a handler can unlink it; every path here unlinks or renames
 * first and unlists after. The destructor removes what is left.
 */
#include "platform/files/temporary_sibling.h"

#include "platform/files/save_leftovers.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace orvelin::platform::files {

TemporarySibling::TemporarySibling(const std::string& directory, mode_t mode) : directory_(directory) {
    fd_ = createLockedFile(directory, mode, path_);
    if (!fd_.valid()) {
        error_ = errno;
        return;
    }
    // Only a named file is listed; an unnamed one goes with its descriptor.
    if (!path_.empty()) list();
}

TemporarySibling::~TemporarySibling() { remove(); }

int TemporarySibling::moveOnto(const std::string& target) {
    const bool hadName = !path_.empty();
    if (!hadName) {
        if (const int error = nameFile(fd_.get(), path_, directory_ + "/" + temporaryFileName()); error != 0)
            return error;
        list();
    }
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (!hadName) {  // back to unnamed, as it was
            ::unlink(path_.c_str());
            unlist();
            path_.clear();
        }
        return error;
    }
    // Unlisted only now: a signal in between unlinks a name that is gone.
    unlist();
    path_.clear();
    return 0;
}

void TemporarySibling::remove() {
    fd_.reset();
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    unlist();
    path_.clear();
}

// listForSignals returns -1 when no slot is free or the path is too long; unlist then does
// nothing.
void TemporarySibling::list() { slot_ = listForSignals(path_); }

void TemporarySibling::unlist() {
    unlistForSignals(slot_);
    slot_ = -1;
}

void removeAllTemporarySiblingsNow() noexcept { removeListedNow(); }

}  // namespace orvelin::platform::files
