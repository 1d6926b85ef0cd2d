/*
 * Helpers for Linux file-handling tests. They cover plain byte I/O, permission and link wrappers,
 * and scoped mounts: a size-capped tmpfs, a read-only bind, and an ext4 loop disk whose backing
 * store can be exhausted from below. Further helpers fill a file system, toggle the immutable
 * flag, drop or borrow user identities, and run a program under a file-size limit. The mount,
 * ownership and identity helpers need root privileges, which runningAsRoot reports. Each scoped
 * type records what it managed to set up and undoes only that in its destructor.
 */
#include "file_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvelin::testing {

// Returns the marker "<unreadable>" instead of failing, so a comparison against expected content
// simply mismatches.
std::string readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

// An open failure is ignored and leaves any existing file untouched.
void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Hidden and system entries are included and the result is sorted by name, so the listing is
// stable and stray dot-files show up.
QStringList entryNames(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

bool runningAsRoot() { return ::geteuid() == 0; }

bool setMode(const QString& path, int mode) {
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

bool setOwner(const QString& path, unsigned user, unsigned group) {
    return ::chown(QFile::encodeName(path).constData(), user, group) == 0;
}

bool hardLink(const QString& existing, const QString& newName) {
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0;
}

// The group is always kNogroup. A failed write goes unreported; only chown or chmod failure gives
// false.
bool writeOwnedFile(const QString& path, const std::string& bytes, unsigned owner, int mode) {
    writeBytes(path, bytes);
    return setOwner(path, owner, kNogroup) && setMode(path, mode);
}

// Reads errno at call time, so it must run right after the failing call, before anything else can
// change errno.
static QString lastError(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Writes a filler file into `dir` until the file system says it is full.
static bool fillUp(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir + "/filler");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Positive writes, partial ones included, keep looping, and EINTR retries. The result is true
    // only when the write stopped with ENOSPC; other errors and a zero return give false.
    static const char block[4096] = {};
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, block, sizeof block);
        if (n > 0) continue;
        full = n < 0 && errno == ENOSPC;
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    return full;
}

// The size is given in kibibytes: 64 gives "size=64k". On failure at_ stays empty, so the
// destructor unmounts nothing.
ScopedMount ScopedMount::tmpfs(const QString& at, int kibibytes) {
    ScopedMount mount;
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()) != 0)
        mount.error_ = lastError("mount tmpfs");
    else
        mount.at_ = at;
    return mount;
}

// A bind mount ignores MS_RDONLY on creation, so read-only needs a second remount. at_ is set
// between the two steps, so a failed remount still gets unmounted, while the mount stays writable
// and error_ is set.
ScopedMount ScopedMount::readOnlyBind(const QString& from, const QString& at) {
    ScopedMount mount;
    const QByteArray target = QFile::encodeName(at);
    if (::mount(QFile::encodeName(from).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        mount.error_ = lastError("bind mount");
        return mount;
    }
    mount.at_ = at;
    if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        mount.error_ = lastError("remount read-only");
    return mount;
}

// Clearing the source's at_ leaves the unmount to the new object alone.
ScopedMount::ScopedMount(ScopedMount&& other) noexcept : at_(other.at_), error_(other.error_) {
    other.at_.clear();
}

ScopedMount::~ScopedMount() {
    // MNT_DETACH lets the unmount succeed even while files under it are still open.
    if (!at_.isEmpty()) ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
}

// A 16 MiB sparse ext4 image without a journal lives on a 3 MiB tmpfs at "<at>.store" and is
// mounted at `at` through a loop device. Filling the tmpfs later makes ext4 writes fail beneath a
// file system that still believes it has room. Each stage sets storeMounted_, loop_ or mounted_
// only on success, and any failure leaves error_ set.
ScopedFailingDisk::ScopedFailingDisk(const QString& at) : at_(at), store_(at + ".store") {
    QDir().mkpath(store_);
    const QString backing = store_ + "/backing";
    if (::mount("tmpfs", QFile::encodeName(store_).constData(), "tmpfs", 0, "size=3m") != 0) {
        error_ = lastError("mount tmpfs");
        return;
    }
    storeMounted_ = true;
    if (!run("truncate", {"-s", "16M", backing}) ||
        !run("mkfs.ext4", {"-q", "-F", "-O", "^has_journal", "-E", "nodiscard", backing}))
        return;
    QProcess losetup;
    losetup.start("losetup", {"-f", "--show", backing});
    // Waits up to 10 seconds; "--show" makes losetup print the chosen device, which is read next.
    if (!losetup.waitForFinished(10000) || losetup.exitCode() != 0) {
        error_ = "losetup: no loop device here (" +
                 QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed() + ")";
        return;
    }
    loop_ = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    if (::mount(QFile::encodeName(loop_).constData(), QFile::encodeName(at_).constData(), "ext4", 0, nullptr) != 0) {
        error_ = lastError("mount ext4");
        return;
    }
    mounted_ = true;
}

// Teardown runs in reverse order of setup. rmdir removes the store directory only if it is empty.
ScopedFailingDisk::~ScopedFailingDisk() {
    if (mounted_) ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
    if (!loop_.isEmpty()) QProcess::execute("losetup", {"-d", loop_});
    if (storeMounted_) ::umount2(QFile::encodeName(store_).constData(), MNT_DETACH);
    QDir().rmdir(store_);
}

// Succeeds only on a normal exit with code 0 within 20 seconds. Otherwise error_ gets the program
// name, its stderr and Qt's error string.
bool ScopedFailingDisk::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    error_ = program + ": " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + process.errorString();
    return false;
}

bool ScopedFailingDisk::failUnderneath() {
    ::sync();
    return fillUp(store_);
}

// mount_ uses folder_.path(), so folder_ must be constructed first. old.txt gets oldText, each
// name in links becomes a hard link to it, and then the file system is filled; problem_ keeps the
// first failure.
FullFileSystem::FullFileSystem(int kibibytes, const std::string& oldText, const QStringList& links)
    : mount_(ScopedMount::tmpfs(folder_.path(), kibibytes)) {
    if (!mounted()) {
        problem_ = mount_.error();
        return;
    }
    writeBytes(filePath("old.txt"), oldText);
    for (const QString& link : links) {
        if (!hardLink(filePath("old.txt"), filePath(link))) {
            problem_ = lastError("link");
            return;
        }
    }
    if (!fillUp(path())) problem_ = QStringLiteral("the file system did not fill up");
}

// Reads the flags, then writes them back with only FS_IMMUTABLE_FL changed, keeping the other
// flags. O_NONBLOCK keeps the open from blocking on special files.
bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Identity changes inside body stay in the child. The result is the child's exit code, or -1 when
// fork fails or a signal ends the child.
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(body());
    int status = 0;
    // Retries the wait when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Changes only the real uid and leaves the effective uid at root, so the destructor can set the
// real uid back to 0.
ScopedRealUserNobody::ScopedRealUserNobody() { ok_ = ::setreuid(kNobody, static_cast<uid_t>(-1)) == 0; }

ScopedRealUserNobody::~ScopedRealUserNobody() {
    if (ok_) (void)::setreuid(0, static_cast<uid_t>(-1));
}

// Groups are cleared and gids set while still root, because after setresuid the process can no
// longer change them. This cannot be undone, so it suits a child from inChild.
bool becomeNobodyForGood() {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// getgroups(0, nullptr) returns the group count, and max turns an error of -1 into an empty list.
// The saved uid and gid stay 0, so root can be regained later.
ScopedUnprivilegedUser::ScopedUnprivilegedUser() {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    if (::getgroups(static_cast<int>(groups.size()), groups.data()) < 0) return;
    groups_.assign(groups.begin(), groups.end());
    ok_ = ::setgroups(0, nullptr) == 0 && ::setresgid(kNogroup, kNogroup, 0) == 0 &&
          ::setresuid(kNobody, kNobody, 0) == 0;
}

// The uid is restored first because setting gids and groups needs root as the effective user.
ScopedUnprivilegedUser::~ScopedUnprivilegedUser() {
    (void)::setresuid(0, 0, 0);
    (void)::setresgid(0, 0, 0);
    const std::vector<gid_t> groups(groups_.begin(), groups_.end());
    (void)::setgroups(groups.size(), groups.data());
}

// argv and the environment are built before fork, so the child only calls into the system. A
// signal death gives 128 plus the signal number, as a shell does; inside the child, 125 means
// setrlimit failed and 126 means exec failed.
int runWithFileSizeLimit(const QString& program, const QStringList& arguments, long limitBytes,
                         const QStringList& environment) {
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments) storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& item : storage) argv.push_back(item.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentStorage;
    for (const QString& item : environment) environmentStorage.push_back(item.toLocal8Bit());

    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Whatever this test process does with the signal, the program starts
        // with it at its default, as from a shell: it must look after itself.
        std::signal(SIGXFSZ, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Soft and hard limits are equal, so the program cannot raise its own limit.
        const rlimit limit{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        // putenv keeps each pointer and adds to the inherited environment, so environmentStorage
        // must outlive the exec. execv does no PATH search, so program must be a path.
        for (QByteArray& item : environmentStorage) ::putenv(item.data());
        ::execv(argv[0], argv.data());
        ::_exit(126);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orvelin::testing
