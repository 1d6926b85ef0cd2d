#pragma once
// The files a save makes beside (or away from) its target, and how a later
// save tells those of a process that died from those of one still at work.
//
// Every such file is made without a name where the file system can
// (O_TMPFILE), so that a kill leaves nothing, and is given a name only once
// it is whole. Its name says whose it is: ".orvelin-save-<pid>-<random>" for
// a temporary file, ".orvelin-backup-<inode>-<pid>-<random>" for the backup
// copy of a target written in place. Its process holds a lock on it, which
// the system drops when the process ends, however it ends. A file is taken
// for a dead process's only when its name parses, it is a regular file of
// ours, the process in its name is gone and nobody holds its lock.
#ifndef _WIN32

#include "platform/files/unique_fd.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace orvelin::platform::files {

std::string temporaryFileName();
std::string backupFileName(ino_t target);

struct LeftoverName {
    bool backup = false;
    ino_t target = 0;  // backups only
    pid_t pid = 0;
};
std::optional<LeftoverName> parseLeftoverName(std::string_view name);

// A new empty file in `directory`, open for reading and writing, locked,
// with `mode` less the umask: unnamed where the file system allows, else
// named as a temporary file (`path` then says where). An invalid descriptor
// and errno when the folder takes no file.
UniqueFd createLockedFile(const std::string& directory, mode_t mode, std::string& path);

// Gives the file made by createLockedFile() the name `path` (in the same
// folder): linked when it has none, renamed from its temporary name else.
// 0, or the error; `named` is then the path it has.
int nameFile(int fd, std::string& named, const std::string& path);

// Whether `name` in the folder open as `directory` is a leftover of a
// process that is gone (see above); `lock`, when so, holds its lock open.
bool leftByDeadProcess(int directory, const std::string& name, const LeftoverName& parsed, UniqueFd& lock);

// A folder opened for listing and for the calls at it; invalid when it cannot be.
UniqueFd openFolder(const std::string& directory);

struct Leftover {
    std::string name;
    LeftoverName parsed;
};
// Every entry of the folder whose name is one a save gives.
std::vector<Leftover> listLeftovers(int directory);

// Removes the temporary files ("…-save-…") of dead processes in `directory`.
void removeDeadTemporaryFiles(const std::string& directory);

// Names a signal handler may have to remove; at most a few at once.
int listForSignals(const std::string& path);
void unlistForSignals(int slot);
// Unlinks every listed name; async-signal-safe.
void removeListedNow() noexcept;

}  // namespace orvelin::platform::files

#endif
