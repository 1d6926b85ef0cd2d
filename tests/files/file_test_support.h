#pragma once
// What the file tests need to make failures real for a root test process:
// small file systems that fill up, read-only mounts, immutable files, a
// forked child with a file size limit, another real user for access tests.

#include "patterned_bytes.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace orvelin::testing {

std::string readBytes(const QString& path);
void writeBytes(const QString& path, const std::string& bytes);
// The names in a folder, hidden ones included (a left-over temporary file shows).
QStringList entryNames(const QString& dir);

bool runningAsRoot();

// The calls the tests make on paths, true when the system did as asked.
bool setMode(const QString& path, int mode);
bool setOwner(const QString& path, unsigned user, unsigned group);
bool hardLink(const QString& existing, const QString& newName);

// A file of `bytes` with `mode`, of `owner` and group "nogroup": how another
// user's file stands in a shared folder. Needs root.
bool writeOwnedFile(const QString& path, const std::string& bytes, unsigned owner, int mode);

// A mount undone when the object goes; failed() tells why it could not be made.
class ScopedMount {
public:
    static ScopedMount tmpfs(const QString& at, int kibibytes);
    static ScopedMount readOnlyBind(const QString& from, const QString& at);
    ~ScopedMount();
    ScopedMount(ScopedMount&& other) noexcept;
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }

private:
    ScopedMount() = default;
    QString at_;
    QString error_;
};

// A disk that fails under the file system: ext4 on a loop device whose
// backing file lies, sparse, on a small tmpfs. Once failUnderneath() has
// filled that tmpfs, ext4 still takes writes into its cache and reserves room,
// but storing them fails: the error shows at fsync, as a real disk's I/O error
// in the middle of a write would. Needs root and loop devices.
class ScopedFailingDisk {
public:
    explicit ScopedFailingDisk(const QString& at);
    ~ScopedFailingDisk();
    ScopedFailingDisk(const ScopedFailingDisk&) = delete;
    ScopedFailingDisk& operator=(const ScopedFailingDisk&) = delete;

    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }
    QString mountPoint() const { return at_; }
    bool failUnderneath();

private:
    bool run(const QString& program, const QStringList& arguments);

    QString at_;
    QString store_;  // the tmpfs holding the backing file
    QString loop_;
    bool mounted_ = false;
    bool storeMounted_ = false;
    QString error_;
};

// A small file system (tmpfs) of its own holding "old.txt" and hard links
// to it, then filled up to its last byte by a file named "filler". Needs
// root: mountError() says why it could not be mounted, problem() what went
// wrong after.
class FullFileSystem {
public:
    FullFileSystem(int kibibytes, const std::string& oldText, const QStringList& links = {});

    bool mounted() const { return !mount_.failed(); }
    QString mountError() const { return mount_.error(); }
    bool ready() const { return problem_.isEmpty(); }
    QString problem() const { return problem_; }
    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    ScopedMount mount_;
    QString problem_;
};

// Sets or clears the immutable flag, which denies writing even to root.
bool setImmutable(const QString& path, bool on);

// Runs `body` in a forked child and returns its exit code (-1 when it did not
// exit normally), so limits set there never reach the test process.
int inChild(const std::function<int()>& body);

// Makes the real user "nobody" while it lives, the effective user staying
// root: the access tests then answer for nobody, while files still open.
class ScopedRealUserNobody {
public:
    ScopedRealUserNobody();
    ~ScopedRealUserNobody();
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

constexpr unsigned kNobody = 65534;
constexpr unsigned kNogroup = 65534;

// Becomes user "nobody", group "nogroup", no other groups, for good: for a
// forked child only. False when the system refused.
bool becomeNobodyForGood();

// Makes this process "nobody" (real and effective user, group "nogroup", no
// other groups) while it lives, keeping root as the saved user so that the
// test can come back. Needs root.
class ScopedUnprivilegedUser {
public:
    ScopedUnprivilegedUser();
    ~ScopedUnprivilegedUser();
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    std::vector<unsigned> groups_;  // the process's own, given back at the end
};

// Runs `program` with `arguments` in a child whose file size limit is
// `limitBytes` and whose SIGXFSZ is at its default, as a shell would start it.
// The exit code, or 128 + the signal that ended it.
int runWithFileSizeLimit(const QString& program, const QStringList& arguments, long limitBytes,
                         const QStringList& environment = QStringList());

}  // namespace orvelin::testing
