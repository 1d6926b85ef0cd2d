// Reading and replacing text files: what is read, what is refused, and that
// no failed save ever costs the old file a byte.
#include "file_test_support.h"
#include "platform/files/atomic_file_writer.h"
#include "platform/files/text_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace orvelin::platform::files;
using namespace orvelin::testing;

// Tests reading and replacing text files through readRegularFile, replaceFileContents and
// AtomicFileWriter, on real files in temporary folders and, for some rows, in forked children,
// bind mounts or a full file system that need root. Reads are checked for exact bytes, the size
// limit, an output string left as it was on failure, and extra capacity when asked. Saves are
// checked to keep the old text whole on the failures tried, to keep mode, owner, links and
// attributes, and to leave no names of their own behind. Writer tests follow its order of calls:
// open, any number of writes, then commit, while a writer dropped before commit keeps the old
// text. The two metatype declarations let the status enums serve as QTest data columns.
Q_DECLARE_METATYPE(ReadStatus)
Q_DECLARE_METATYPE(WriteStatus)

namespace {

// Turns a QString path into the local 8-bit bytes the library functions take, as a std::string.
std::string encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The umask can only be read by setting it, so this sets 0 and at once puts the old mask back; the
// expected mode of a new file depends on it.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Follows symbolic links, so a link reports the file it points to.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

std::string attributeOf(const QString& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, std::size_t(n));
}

// Masks off the file type bits and keeps permissions with the set-id and sticky bits, so a mode
// compares directly with a literal such as 0640.
mode_t modeOf(const QString& path) { return statOf(path).st_mode & 07777; }

// The pid of a process that has just ended.
pid_t deadPid() {
    // The child exits at once and is reaped, so the returned pid names no running process unless
    // the system hands it out again; the tests use it to name leftovers of a dead process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The address space the process has mapped, from /proc/self/status.
std::size_t mappedBytes() {
    // Reads its own status file through readRegularFile with a 1 MiB limit.
    std::string status;
    readRegularFile("/proc/self/status", 1 << 20, status);
    const std::size_t at = status.find("VmSize:");
    // Skips the seven characters of "VmSize:", lets strtoull skip the spaces and stop at " kB",
    // then turns kilobytes into bytes: "VmSize:   123456 kB" gives 126418944. A missing line gives
    // 0.
    return at == std::string::npos ? 0 : std::size_t(std::strtoull(status.c_str() + at + 7, nullptr, 10)) * 1024;
}

}  // namespace

// Each private slot is one test; a slot ending in _data fills rows, and QTest runs the slot of the
// same name once per row with those values fetched.
class TextFileTest : public QObject {
    Q_OBJECT

private:
    // One folder shared by the tests that make none of their own; names reused across rows, such
    // as in.txt, are simply overwritten.
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Runs before every other slot, so no test goes on without the shared folder.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void readsRegularFilesWithinTheLimit_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qulonglong>("limit");
        QTest::addColumn<ReadStatus>("expected");
        // Twelve written bytes with CR, CRLF, a NUL and bytes that are not UTF-8, and the explicit
        // length 13 takes in the literal's closing NUL as well; the length keeps everything after
        // the embedded NUL.
        const QByteArray raw("a\r\nb\rc\nd\0e\xff\x98", 13);
        QTest::newRow("bytes as they are") << raw << qulonglong(100) << ReadStatus::Ok;
        QTest::newRow("empty") << QByteArray() << qulonglong(100) << ReadStatus::Ok;
        QTest::newRow("exactly the limit") << raw << qulonglong(raw.size()) << ReadStatus::Ok;
        // A limit of 12 against 13 bytes: the file is one byte too big and must be refused as
        // TooLarge.
        QTest::newRow("one byte over") << raw << qulonglong(raw.size() - 1) << ReadStatus::TooLarge;
        // An odd size, 3 MiB and 17 bytes, so the read cannot end on a round buffer boundary; its
        // limit equals its size.
        const std::string big = patterned(3 * 1024 * 1024 + 17);
        QTest::newRow("several megabytes")
            << QByteArray(big.data(), int(big.size())) << qulonglong(big.size()) << ReadStatus::Ok;
    }
    void readsRegularFilesWithinTheLimit() {
        QFETCH(QByteArray, content);
        QFETCH(qulonglong, limit);
        QFETCH(ReadStatus, expected);
        writeBytes(path("in.txt"), content.toStdString());
        // Starts non-empty so the test shows a failed read leaves the string untouched and a good
        // one replaces it rather than appending.
        std::string out = "previous";
        QCOMPARE(readRegularFile(encoded(path("in.txt")), limit, out), expected);
        QCOMPARE(out, expected == ReadStatus::Ok ? content.toStdString() : std::string("previous"));
        // Asked for room, the same bytes come with capacity for as many again.
        std::string roomy = "previous";
        // ReadRoom::Double must give the same status and bytes as the plain read; only the
        // capacity may differ.
        QCOMPARE(readRegularFile(encoded(path("in.txt")), limit, roomy, ReadRoom::Double), expected);
        QCOMPARE(roomy, out);
        // Checked only on success, since after a refusal the string still holds "previous"; for
        // the empty row 0 is at least 0.
        if (expected == ReadStatus::Ok) QVERIFY(roomy.capacity() >= 2 * roomy.size());
    }

    void refusesWhatIsNotARegularFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("makeFifo");
        QTest::newRow("missing") << path("missing.txt") << false;
        QTest::newRow("folder") << dir_.path() << false;
        // Opening a FIFO for reading without O_NONBLOCK waits for a writer, so this row also shows
        // the refusal comes without waiting.
        QTest::newRow("FIFO without a writer") << path("fifo") << true;
        // Endless bytes: the refusal must be CannotOpen rather than TooLarge.
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << false;
    }
    void refusesWhatIsNotARegularFile() {
        QFETCH(QString, target);
        QFETCH(bool, makeFifo);
        if (makeFifo) QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        std::string out = "previous";
        // Every row gets CannotOpen, and the output string keeps its old value.
        QCOMPARE(readRegularFile(encoded(target), 1 << 20, out), ReadStatus::CannotOpen);
        QCOMPARE(out, std::string("previous"));
        // Removed because the folder is shared with later tests.
        if (makeFifo) QFile::remove(target);
    }

    // Room asked for beyond the file is only a saving: where the system
    // will not set it aside (a real address-space limit, in a child), the
    // file is still read whole.
    void roomTheSystemRefusesDoesNotStopTheRead() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer needs far more address space than the limit leaves");
#endif
        // 48 MiB, large enough that doubling it is a clear step beyond what the child is allowed.
        const std::size_t size = std::size_t(48) << 20;
        const std::string content = patterned(size);
        writeBytes(path("big.txt"), content);
        const std::string file = encoded(path("big.txt"));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // What is mapped now, plus room for the file once but not twice.
            const rlim_t allowed = static_cast<rlim_t>(mappedBytes() + size + size / 2);
            // Soft and hard limits the same, so the child cannot raise it again.
            const rlimit limit{allowed, allowed};
            // Exit 10 tells the parent the limit could not be set at all.
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
            try {
                // With mapped bytes plus 72 MiB allowed, asking for 96 MiB must throw bad_alloc;
                // otherwise the read below would prove nothing.
                std::string probe;
                probe.reserve(2 * size);
                ::_exit(11);  // the limit would not refuse the room: nothing shown
            } catch (const std::bad_alloc&) {
            }
            // Nothing may leave the child but its exit code.
            try {
                std::string out;
                // A 1 GiB limit is far above the 48 MiB file, so only the refused room could stop
                // the read; exits 12, 13 and 14 tell a failed read, wrong bytes and an exception
                // apart.
                if (readRegularFile(file, std::size_t(1) << 30, out, ReadRoom::Double) != ReadStatus::Ok) ::_exit(12);
                ::_exit(out == content ? 0 : 13);
            } catch (...) {
                ::_exit(14);
            }
        }
        int status = 0;
        // Retried on EINTR so a signal reaching the parent does not lose the child's status.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        QVERIFY(WIFEXITED(status));
        // Only exit 0 means the file was read whole despite the refused room.
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Files under /proc report a size of 0 and still have content: the size
    // from the system is a hint, not the truth.
    void readsPastAReportedSizeButNotPastTheLimit() {
        std::string out;
        // The file reports size 0, yet the read must return its real content, which includes the
        // "Pid:" line.
        QCOMPARE(readRegularFile("/proc/self/status", 1 << 20, out), ReadStatus::Ok);
        QVERIFY(out.find("Pid:") != std::string::npos);
        // The status text is far longer than 16 bytes, so the limit counts bytes actually read
        // rather than the reported size.
        QCOMPARE(readRegularFile("/proc/self/status", 16, out), ReadStatus::TooLarge);
    }

    void accessTestsFollowTheRealUser_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("writable");
        // Columns: the file mode, whether the check runs with nobody as real user, and what
        // mayRead and mayWrite must answer.
        QTest::newRow("own file") << 0600 << false << true << true;
        QTest::newRow("other's private file") << 0600 << true << false << false;
        QTest::newRow("other's public file") << 0644 << true << true << false;
        QTest::newRow("other's shared file") << 0666 << true << true << true;
    }
    void accessTestsFollowTheRealUser() {
        QFETCH(int, mode);
        QFETCH(bool, asNobody);
        QFETCH(bool, readable);
        QFETCH(bool, writable);
        if (asNobody && !runningAsRoot()) QSKIP("switching the real user needs root");
        const QString file = path("access.txt");
        writeBytes(file, "x");
        QVERIFY(setMode(file, mode));
        // Gives others search permission on the shared folder so nobody can reach the file inside
        // at all.
        QVERIFY(setMode(dir_.path(), 0755));
        // Held in an optional so the switch to nobody lasts only until the reset below; ok() is
        // checked before trusting any answer.
        std::optional<ScopedRealUserNobody> nobody;
        if (asNobody) {
            nobody.emplace();
            QVERIFY(nobody->ok());
        }
        QVERIFY(exists(encoded(file)));
        QCOMPARE(mayRead(encoded(file)), readable);
        QCOMPARE(mayWrite(encoded(file)), writable);
        // Back to the own user before the missing-file checks, which must answer false to all
        // three questions.
        nobody.reset();
        QVERIFY(!exists(encoded(path("missing.txt"))));
        QVERIFY(!mayRead(encoded(path("missing.txt"))));
        QVERIFY(!mayWrite(encoded(path("missing.txt"))));
    }

    void writesANewFileWithTheUsualPermissions_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // Nine bytes with CR, LF, a NUL, 0xff and 0x01; the explicit length keeps what follows the
        // NUL.
        QTest::newRow("raw bytes") << QByteArray("\r\n\0\xff\x01 end", 9);
        const std::string big = patterned(5 * 1024 * 1024 + 3);
        QTest::newRow("several megabytes") << QByteArray(big.data(), int(big.size()));
    }
    void writesANewFileWithTheUsualPermissions() {
        QFETCH(QByteArray, content);
        // A folder of its own, so the listing afterwards proves the save left nothing beside the
        // new file.
        QTemporaryDir folder;
        const QString file = folder.filePath("new.txt");
        QCOMPARE(replaceFileContents(encoded(file), content.toStdString()), WriteStatus::Ok);
        QCOMPARE(readBytes(file), content.toStdString());
        // A new file gets 0666 less the umask: with umask 022 that is 0644.
        QCOMPARE(modeOf(file), mode_t(0666 & ~currentUmask()));
        QCOMPARE(entryNames(folder.path()), QStringList{"new.txt"});
    }

    void replacingKeepsThePermissions() {
        const QString file = path("kept.txt");
        writeBytes(file, std::string(10000, 'o'));
        QVERIFY(setMode(file, 0640));
        // The old file had 0640; the replaced one must keep it rather than take the default for
        // new files.
        QCOMPARE(replaceFileContents(encoded(file), "new"), WriteStatus::Ok);
        QCOMPARE(readBytes(file), std::string("new"));
        QCOMPARE(modeOf(file), mode_t(0640));
    }

    // Written piece by piece, the old contents stay until commit() and
    // come back whole when the writer is dropped before it.
    void replacesPieceByPieceOnlyOnCommit_data() {
        QTest::addColumn<bool>("committed");
        QTest::newRow("committed") << true;
        QTest::newRow("dropped") << false;
    }
    void replacesPieceByPieceOnlyOnCommit() {
        QFETCH(bool, committed);
        QTemporaryDir folder;
        const QString file = folder.filePath("old.txt");
        writeBytes(file, "old text");
        // A 70000-byte piece, an empty piece whose write must still succeed, and seven bytes
        // holding a NUL.
        const std::string pieces[] = {patterned(70000), "", std::string("\r\n\0 end", 7)};
        {
            AtomicFileWriter writer;
            QCOMPARE(writer.open(encoded(file)), WriteStatus::Ok);
            for (const std::string& piece : pieces) QCOMPARE(writer.write(piece), WriteStatus::Ok);
            // After every write the target still holds its old text; nothing shows before commit.
            QCOMPARE(readBytes(file), std::string("old text"));
            if (committed) QCOMPARE(writer.commit(), WriteStatus::Ok);
        }
        // Leaving the block destroys the writer: committed, the file holds the three pieces
        // joined; dropped, it holds the old text.
        QCOMPARE(readBytes(file), committed ? pieces[0] + pieces[1] + pieces[2] : std::string("old text"));
        // Either way no temporary name remains beside the file.
        QCOMPARE(entryNames(folder.path()), QStringList{"old.txt"});
    }

    void writesThroughSymbolicLinks_data() {
        QTest::addColumn<QString>("linkText");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("relative") << QStringLiteral("real.txt") << true;
        // ABS is replaced by the folder path at run time, since the temporary folder's absolute
        // path is known only then.
        QTest::newRow("absolute") << QStringLiteral("ABS/real.txt") << true;
        // Dangling link: the save must create the file the link names.
        QTest::newRow("dangling") << QStringLiteral("real.txt") << false;
        // Resolving sub/.. needs sub to exist, hence the mkdir beforehand.
        QTest::newRow("through a folder") << QStringLiteral("sub/../real.txt") << true;
    }
    void writesThroughSymbolicLinks() {
        QFETCH(QString, linkText);
        QFETCH(bool, targetExists);
        QTemporaryDir folder;
        QDir(folder.path()).mkdir("sub");
        linkText.replace("ABS", folder.path());
        const QString real = folder.filePath("real.txt");
        const QString link = folder.filePath("link.txt");
        if (targetExists) writeBytes(real, "old");
        QVERIFY(::symlink(QFile::encodeName(linkText).constData(), QFile::encodeName(link).constData()) == 0);
        QCOMPARE(replaceFileContents(encoded(link), "through"), WriteStatus::Ok);
        // The link must still be a link: the save wrote through it instead of putting a regular
        // file in its place.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(real), std::string("through"));
    }

    void refusesToReplaceWhatItWouldDestroy_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("link to a FIFO") << QStringLiteral("link");
    }
    void refusesToReplaceWhatItWouldDestroy() {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString fifo = folder.filePath("fifo");
        // All three kinds are made in every row, so the listing comparison also covers the ones
        // not targeted.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QDir(folder.path()).mkpath("folder/inside");
        ::symlink("fifo", QFile::encodeName(folder.filePath("link")).constData());
        const QStringList before = entryNames(folder.path());

        // Each kind is refused with CannotCreate before anything is written.
        QCOMPARE(replaceFileContents(encoded(folder.filePath(kind)), "text"), WriteStatus::CannotCreate);
        QCOMPARE(entryNames(folder.path()), before);
        // The FIFO still exists and is still not a regular file, whichever row ran.
        QVERIFY(QFileInfo(fifo).isFile() == false && QFileInfo(fifo).exists());
        QCOMPARE(entryNames(folder.filePath("folder")), QStringList{"inside"});
    }

    void refusesAnImmutableFileAndKeepsIt() {
        if (!runningAsRoot()) QSKIP("setting the immutable flag needs root");
        const QString file = path("fixed.txt");
        writeBytes(file, "old text");
        // setImmutable fails where the file system has no such flag; the test then has nothing to
        // show.
        if (!setImmutable(file, true)) QSKIP("this file system has no immutable flag");
        const WriteStatus status = replaceFileContents(encoded(file), "new text");
        // The flag is cleared before the checks, so a failed check cannot leave a file the
        // temporary folder can no longer delete.
        setImmutable(file, false);
        QCOMPARE(status, WriteStatus::CannotCreate);
        QCOMPARE(readBytes(file), std::string("old text"));
    }

    void refusesAReadOnlyMount() {
        if (!runningAsRoot()) QSKIP("mounting needs root");
        QTemporaryDir source;
        QTemporaryDir view;
        writeBytes(source.filePath("old.txt"), "old text");
        // Binds the source read-only onto the view, so writes through the view fail with EROFS
        // while the source stays reachable.
        ScopedMount mount = ScopedMount::readOnlyBind(source.path(), view.path());
        if (mount.failed()) QSKIP(qPrintable(mount.error()));
        // The reason is the system's; the folder is named only when it is the cause.
        WriteFailure failure;
        QCOMPARE(replaceFileContents(encoded(view.filePath("old.txt")), "new", &failure), WriteStatus::CannotCreate);
        QCOMPARE(failure.error, EROFS);
        QCOMPARE(failure.folder, std::string());
        // A new file cannot be created in a read-only folder, so here the folder is the cause and
        // is named.
        QCOMPARE(replaceFileContents(encoded(view.filePath("new.txt")), "new", &failure), WriteStatus::CannotCreate);
        QCOMPARE(failure.error, EROFS);
        QCOMPARE(failure.folder, encoded(view.path()));
        // The text shown is "Folder <path>: " followed by the system's own text for EROFS.
        QCOMPARE(describeWriteFailure(failure), "Folder " + encoded(view.path()) + ": " + systemErrorText(EROFS));
        // Checked through the source, which the read-only view cannot have changed.
        QCOMPARE(readBytes(source.filePath("old.txt")), std::string("old text"));
        QCOMPARE(entryNames(source.path()), QStringList{"old.txt"});
    }

    // The reason for writing beside the file: a full disk must not cost the
    // old text. The new text fits the space the old one holds, the old one
    // still must survive whole.
    void aFullFileSystemLeavesTheOldFileByteForByte() {
        if (!runningAsRoot()) QSKIP("mounting needs root");
        const std::string old = patterned(20000);
        FullFileSystem folder(64, old);
        if (!folder.mounted()) QSKIP(qPrintable(folder.mountError()));
        QVERIFY2(folder.ready(), qPrintable(folder.problem()));
        const QString file = folder.filePath("old.txt");

        // The new text is 10003 bytes against the 20000-byte old text.
        const WriteStatus status = replaceFileContents(encoded(file), patterned(10000) + "new");
        // Either refusal is accepted, at creating the new file or at writing it.
        QVERIFY(status == WriteStatus::WriteError || status == WriteStatus::CannotCreate);
        QCOMPARE(readBytes(file), old);
        // Besides the filler only the old file remains; no partly written sibling survives.
        QCOMPARE(entryNames(folder.path()), (QStringList{"filler", "old.txt"}));
    }

    // A save changes the text and nothing else: replaced through a sibling
    // only when the sibling can carry everything over, else rewritten in place.
    void savingKeepsEverythingButTheText_data() {
        QTest::addColumn<bool>("secondLink");
        QTest::addColumn<bool>("attribute");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<bool>("replaced");  // a new inode takes the name
        QTest::newRow("one link: replaced whole") << false << false << 50000 << true;
        QTest::newRow("extended attribute: carried over") << false << true << 50000 << true;
        QTest::newRow("second hard link, longer text: in place") << true << false << 50000 << false;
        QTest::newRow("second hard link, shorter text: in place, cut") << true << false << 7 << false;
        QTest::newRow("second hard link, empty text") << true << false << 0 << false;
    }
    void savingKeepsEverythingButTheText() {
        QFETCH(bool, secondLink);
        QFETCH(bool, attribute);
        QFETCH(int, newSize);
        QFETCH(bool, replaced);
        QTemporaryDir folder;
        const QString file = folder.filePath("kept.txt");
        const QString other = folder.filePath("other-name.txt");
        writeBytes(file, patterned(20000));
        QVERIFY(setMode(file, 0640));
        // Another owner and group, which only root can give back to a replacement.
        const bool foreignOwner = runningAsRoot() && setOwner(file, 1234, 5678);
        if (secondLink) QVERIFY(hardLink(file, other));
        // Sets user.orvelin to the four bytes "kept"; a file system refusing user attributes skips
        // the row.
        if (attribute && ::setxattr(QFile::encodeName(file).constData(), "user.orvelin", "kept", 4, 0) != 0)
            QSKIP("this file system takes no user attributes");
        const struct stat before = statOf(file);

        const std::string text = patterned(std::size_t(newSize));
        WriteFailure failure;
        QCOMPARE(replaceFileContents(encoded(file), text, &failure), WriteStatus::Ok);

        const struct stat after = statOf(file);
        QCOMPARE(readBytes(file), text);
        if (secondLink) QCOMPARE(readBytes(other), text);
        // The inode changes exactly in the rows that expect a replacement.
        QCOMPARE(after.st_ino != before.st_ino, replaced);
        // The link count stays as it was: a replaced file gains no link and a rewritten one loses
        // none.
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        // The replacement still belongs to user 1234, not to root who ran the save.
        if (foreignOwner) QCOMPARE(after.st_uid, uid_t(1234));
        if (attribute) QCOMPARE(attributeOf(file, "user.orvelin"), std::string("kept"));
        // No name of the save's own, backup or temporary, remains.
        QCOMPARE(entryNames(folder.path()).filter(".orvelin"), QStringList{});
    }

    // Saves by a user who is not root, in the folders people share.
    void unprivilegedSavesWorkWhereAPlainWriteWould_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<WriteStatus>("expected");
        // Columns: folder mode, whether the file exists, its owner and mode, the expected status,
        // and whether the failure must name the folder.
        QTest::addColumn<bool>("folderNamed");
        QTest::newRow("writable file in a folder nobody may add to")
            << 0755 << true << 0u << 0666 << WriteStatus::Ok << false;
        QTest::newRow("another user's group-writable file in a sticky folder")
            << 01777 << true << 1234u << 0664 << WriteStatus::Ok << false;
        QTest::newRow("own file in a sticky folder") << 01777 << true << kNobody << 0644 << WriteStatus::Ok << false;
        QTest::newRow("read-only file in a sticky folder")
            << 01777 << true << 0u << 0644 << WriteStatus::CannotCreate << false;
        // Written in place, it would need a backup copy of a text nobody may read.
        QTest::newRow("write-only file in a folder nobody may add to")
            << 0755 << true << 0u << 0222 << WriteStatus::CannotCreate << false;
        // Nobody may not add a name to a root folder with 0755, so creating the file fails and the
        // folder is named as the cause.
        QTest::newRow("new file in a folder nobody may add to")
            << 0755 << false << 0u << 0 << WriteStatus::CannotCreate << true;
    }
    void unprivilegedSavesWorkWhereAPlainWriteWould() {
        QFETCH(int, folderMode);
        QFETCH(bool, fileExists);
        QFETCH(uint, owner);
        QFETCH(int, fileMode);
        QFETCH(WriteStatus, expected);
        QFETCH(bool, folderNamed);
        if (!runningAsRoot()) QSKIP("saving as another user needs root to become one");
        QTemporaryDir folder;
        const QString file = folder.filePath("shared.txt");
        // Written with the row's owner and mode before the folder mode is set, while root can
        // still add names.
        if (fileExists) QVERIFY(writeOwnedFile(file, "old text", owner, fileMode));
        QVERIFY(setMode(folder.path(), folderMode));
        const struct stat before = statOf(file);
        const std::string target = encoded(file);
        const std::string folderName = encoded(folder.path());

        // One exit code carries three facts: the status, plus 10 when the failure names the
        // folder, plus 20 when it gives a reason; 99 means the switch to nobody failed.
        const int result = inChild([&] {
            if (!becomeNobodyForGood()) return 99;
            WriteFailure failure;
            const WriteStatus status = replaceFileContents(target, "new text", &failure);
            return int(status) + (failure.folder == folderName ? 10 : 0) + (failure.reason.empty() ? 0 : 20);
        });

        const bool failed = expected != WriteStatus::Ok;
        // A reason must be given exactly when the save fails, and the folder named only where the
        // row says.
        QCOMPARE(result, int(expected) + (folderNamed ? 10 : 0) + (failed ? 20 : 0));
        if (fileExists) {
            QCOMPARE(readBytes(file), std::string(failed ? "old text" : "new text"));
            const struct stat after = statOf(file);
            QCOMPARE(after.st_uid, before.st_uid);
            QCOMPARE(after.st_gid, before.st_gid);
            // Owner, group and mode stay as they were, whether the save worked or was refused.
            QCOMPARE(after.st_mode, before.st_mode);
        }
        // A failed save of a new file leaves the folder empty; every other row leaves only the
        // shared file.
        QCOMPARE(entryNames(folder.path()), fileExists ? QStringList{"shared.txt"} : QStringList{});
    }

    // In place, the reservation is what keeps a full disk from costing the
    // old text: it fails before the first byte, whole or streamed.
    void aFullDiskInPlaceLeavesTheOldText_data() {
        QTest::addColumn<bool>("streamed");
        QTest::newRow("whole text") << false;
        QTest::newRow("streamed, size unknown") << true;
    }
    void aFullDiskInPlaceLeavesTheOldText() {
        QFETCH(bool, streamed);
        if (!runningAsRoot()) QSKIP("mounting needs root");
        const std::string old = patterned(20000);
        // The extra name link.txt is a second link to the old file, which makes the save write in
        // place, as writesInPlace confirms.
        FullFileSystem folder(128, old, {"link.txt"});
        if (!folder.mounted()) QSKIP(qPrintable(folder.mountError()));
        QVERIFY2(folder.ready(), qPrintable(folder.problem()));
        const QString file = folder.filePath("old.txt");
        const QString other = folder.filePath("link.txt");
        // 90000 bytes, far more than the 20000-byte old text.
        const std::string text = patterned(90000);

        WriteStatus status = WriteStatus::Ok;
        if (streamed) {
            AtomicFileWriter writer;
            status = writer.open(encoded(file));
            QVERIFY(writer.writesInPlace());
            if (status == WriteStatus::Ok) status = writer.write(text);
            if (status == WriteStatus::Ok) status = writer.commit();
        } else {
            status = replaceFileContents(encoded(file), text);
        }
        // The failure must come at write or commit, not at open, and still cost the old text
        // nothing.
        QCOMPARE(status, WriteStatus::WriteError);
        QCOMPARE(readBytes(file), old);
        // The other link sees the untouched file at its old size.
        QCOMPARE(statOf(other).st_size, off_t(old.size()));
        QCOMPARE(entryNames(folder.path()), (QStringList{"filler", "link.txt", "old.txt"}));
    }

    // While a save is under way nothing but a backup copy has a name beside
    // the target (a kill leaves nothing else), and what a signal handler
    // calls removes every name a save made; the old files stay.
    void temporaryFilesCanBeRemovedFromASignalHandler() {
        QTemporaryDir folder;
        const QString file = folder.filePath("old.txt");
        const QString linked = folder.filePath("linked.txt");
        writeBytes(file, "old text");
        writeBytes(linked, "linked text");
        QVERIFY(hardLink(linked, folder.filePath("second-link.txt")));
        // Three writers at once: one replacing a file with one link, one creating a new file, one
        // writing in place over a file with two links.
        AtomicFileWriter replaced;
        AtomicFileWriter created;
        AtomicFileWriter inPlace;
        QCOMPARE(replaced.open(encoded(file)), WriteStatus::Ok);
        QCOMPARE(created.open(encoded(folder.filePath("new.txt"))), WriteStatus::Ok);
        QCOMPARE(inPlace.open(encoded(linked)), WriteStatus::Ok);
        QVERIFY(inPlace.writesInPlace());
        QCOMPARE(replaced.write(patterned(70000)), WriteStatus::Ok);
        QCOMPARE(inPlace.write(patterned(70000)), WriteStatus::Ok);
        const QStringList during = entryNames(folder.path()).filter(".orvelin");
        // Of all three saves only the in-place one's backup copy carries a name in the folder.
        QCOMPARE(during.size(), 1);
        QVERIFY(during.front().startsWith(".orvelin-backup-"));
        // The backup holds the in-place file's text from before the write.
        QCOMPARE(readBytes(folder.filePath(during.front())), std::string("linked text"));

        // Called while all three writers are still open, as a signal handler would call it
        // mid-save.
        AtomicFileWriter::removeTemporaryFilesNow();

        // The new file's name and the backup are gone, and the three old names remain.
        QCOMPARE(entryNames(folder.path()), (QStringList{"linked.txt", "old.txt", "second-link.txt"}));
        QCOMPARE(readBytes(file), std::string("old text"));
        // The in-place file holds its old text again after the removal, not the bytes written to
        // it.
        QCOMPARE(readBytes(linked), std::string("linked text"));
    }

    // What dead processes left beside a target goes with its next save, and
    // only that: a file of a live process (its pid alive, or its lock held),
    // of another user, or of a name not quite ours stays.
    void leftoversOfDeadProcessesGoWithTheNextSave_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("existing target") << true;
        QTest::newRow("new target") << false;
    }
    void leftoversOfDeadProcessesGoWithTheNextSave() {
        QFETCH(bool, targetExists);
        QTemporaryDir folder;
        const QString target = folder.filePath("target.txt");
        if (targetExists) writeBytes(target, "old text");
        // Names built with this pid belong to a dead process; names with the own pid belong to a
        // live one.
        const QString dead = QString::number(deadPid());
        const QString own = QString::number(::getpid());
        const QString random = QStringLiteral("-0123456789abcdef");
        // A dead pid and a suffix of sixteen hex digits: the only leftover the save must remove.
        const QString gone = ".orvelin-save-" + dead + random;
        // A live pid, a name not quite ours (twice), then one whose lock is held.
        QStringList staying{".orvelin-save-" + own + random, ".orvelin-save-" + dead + "-0123456789abcdeg",
                            ".orvelin-save-" + dead, ".orvelin-save-" + dead + "-fedcba9876543210"};
        // All five leftovers are written before the save.
        for (const QString& name : staying + QStringList{gone}) writeBytes(folder.filePath(name), "left over");
        QFile locked(folder.filePath(staying.last()));
        QVERIFY(locked.open(QIODevice::ReadOnly));
        // An exclusive lock held on the last staying name marks its owner as alive even though the
        // pid is dead.
        QCOMPARE(::flock(locked.handle(), LOCK_EX | LOCK_NB), 0);
        if (runningAsRoot()) {
            const QString foreign = ".orvelin-save-" + dead + "-00000000000000ff";
            // As root, a dead process's leftover of the right form but owned by user 1234 must
            // also stay.
            QVERIFY(writeOwnedFile(folder.filePath(foreign), "another user's", 1234, 0600));
            staying << foreign;
        }

        QCOMPARE(replaceFileContents(encoded(target), "new text"), WriteStatus::Ok);

        staying << "target.txt";
        // Sorted because the directory listing it is compared with comes back in name order.
        staying.sort();
        QCOMPARE(entryNames(folder.path()), staying);
        QCOMPARE(readBytes(target), std::string("new text"));
    }

    // A backup copy a dead process left: the next save puts the old text
    // back when the file differs from it (the rewrite was cut short), else
    // just removes it, and says which; a live process's copy is left alone.
    void aBackupLeftByADeadProcessIsHandledByTheNextSave_data() {
        QTest::addColumn<QString>("fileNow");
        QTest::addColumn<bool>("deadProcess");
        QTest::addColumn<QString>("notice");  // a part of it; empty: none
        // Columns: the file's current text, whether the backup's pid is dead, and a piece of the
        // expected notice.
        QTest::newRow("cut short: the old text is put back")
            << QStringLiteral("new new new new old text") << true << QStringLiteral("its old text was put back");
        // File and backup agree, so only the copy goes, with a notice saying the rewrite stopped
        // before any change.
        QTest::newRow("cut short before any byte: the copy goes")
            << QStringLiteral("the old text") << true << QStringLiteral("interrupted before it changed the file");
        // A live pid: neither the file nor the copy may be touched, and no notice given.
        QTest::newRow("a live process's copy stays") << QStringLiteral("new new new") << false << QString();
    }
    void aBackupLeftByADeadProcessIsHandledByTheNextSave() {
        QFETCH(QString, fileNow);
        QFETCH(bool, deadProcess);
        QFETCH(QString, notice);
        QTemporaryDir folder;
        const QString target = folder.filePath("target.txt");
        writeBytes(target, fileNow.toStdString());
        // A second link, so the target is one that gets written in place and has a backup copy.
        QVERIFY(hardLink(target, folder.filePath("link.txt")));
        // The backup name carries the target's inode, the pid and sixteen hex digits; the inode
        // ties it to this target.
        const QString backup = QStringLiteral(".orvelin-backup-%1-%2-0123456789abcdef")
                                   .arg(qulonglong(statOf(target).st_ino))
                                   .arg(deadProcess ? deadPid() : ::getpid());
        writeBytes(folder.filePath(backup), "the old text");
        QVERIFY(setMode(folder.filePath(backup), 0600));

        {
            AtomicFileWriter writer;
            // Opening alone performs the recovery; no write or commit follows.
            QCOMPARE(writer.open(encoded(target)), WriteStatus::Ok);
            // Where a notice is expected the target now holds the backup's text, whether it was
            // put back or already matched.
            QCOMPARE(readBytes(target), notice.isEmpty() ? fileNow.toStdString() : std::string("the old text"));
            QCOMPARE(int(writer.notices().size()), notice.isEmpty() ? 0 : 1);
            if (!notice.isEmpty()) {
                const QString said = QString::fromStdString(writer.notices().front());
                // The notice names the target path as well as what happened.
                QVERIFY2(said.contains(notice) && said.contains(target), qPrintable(said));
            }
        }  // dropped: no save

        // A handled backup is gone; a live process's copy stays.
        QCOMPARE(entryNames(folder.path()).contains(backup), notice.isEmpty());
        // The other link shows the same text, so the recovery rewrote the file in place and kept
        // both names on one inode.
        QCOMPARE(readBytes(folder.filePath("link.txt")), readBytes(target));
    }

    // A file to be written in place whose folder takes no backup copy, with
    // no folder of ours on its file system either: the save is refused,
    // saying why, and the file is not touched.
    void aWriteInPlaceWithNowhereForTheBackupIsRefused() {
        if (!runningAsRoot()) QSKIP("mounting and saving as another user need root");
        QTemporaryDir mountPoint;
        ScopedMount mount = ScopedMount::tmpfs(mountPoint.path(), 1024);
        if (mount.failed()) QSKIP(qPrintable(mount.error()));
        const QString file = mountPoint.filePath("shared.txt");
        // A root-owned 0666 file in a 0755 folder: nobody may write the file but may not add a
        // backup beside it.
        QVERIFY(writeOwnedFile(file, "old text", 0, 0666));
        QVERIFY(setMode(mountPoint.path(), 0755));
        const std::string target = encoded(file);
        const std::string folderName = encoded(mountPoint.path());

        const int result = inChild([&] {
            if (!becomeNobodyForGood()) return 99;
            ::setenv("HOME", "/nonexistent", 1);
            ::unsetenv("XDG_CACHE_HOME");
            WriteFailure failure;
            const WriteStatus status = replaceFileContents(target, "new text", &failure);
            // Counts only when the failure names the mount folder and its reason mentions the
            // backup copy.
            const bool said = failure.folder == folderName && failure.reason.find("backup copy") != std::string::npos;
            return int(status) + (said ? 10 : 0);
        });

        // CannotCreate with the reason given, and no byte of the file changed.
        QCOMPARE(result, int(WriteStatus::CannotCreate) + 10);
        QCOMPARE(readBytes(file), std::string("old text"));
        QCOMPARE(entryNames(mountPoint.path()), QStringList{"shared.txt"});
    }

    // The companion at the file size limit, started as a shell starts it
    // (SIGXFSZ at its default): an ordinary write error, exit 2, the old
    // output as it was and nothing left beside it.
    void theCompanionSurvivesTheFileSizeLimit_data() {
        QTest::addColumn<QString>("output");
        QTest::newRow("new output") << "none";
        QTest::newRow("replaced output") << "one link";
        QTest::newRow("output with a second link, written in place") << "two links";
    }
    void theCompanionSurvivesTheFileSizeLimit() {
        QFETCH(QString, output);
        QTemporaryDir folder;
        QTemporaryDir spool;
        const QString input = folder.filePath("in.txt");
        const QString out = folder.filePath("out.txt");
        // A 300 KiB input against a 64 KiB file size limit.
        writeBytes(input, std::string(300 * 1024, 'a'));
        const std::string old = patterned(30000);
        if (output != "none") writeBytes(out, old);
        if (output == "two links") QVERIFY(hardLink(out, folder.filePath("link.txt")));
        const QStringList before = entryNames(folder.path());

        // TMPDIR points at an empty spool folder, so anything the companion left in its temporary
        // folder would show.
        const int exitCode = runWithFileSizeLimit(QStringLiteral(ORVELIN_CODEC), {"encode", input, "-o", out},
                                                  64 * 1024, {"ORVELIN_CODE=secret7", "TMPDIR=" + spool.path()});

        // The limit must end in an ordinary write error with exit 2, not in death by SIGXFSZ.
        QCOMPARE(exitCode, 2);
        // The new-output row must leave no output that reads back; the other rows keep the old
        // output byte for byte.
        QCOMPARE(readBytes(out), output == "none" ? std::string("<unreadable>") : old);
        QCOMPARE(entryNames(folder.path()), before);
        // Nothing remains in the spool folder either.
        QCOMPARE(entryNames(spool.path()), QStringList{});
    }
};

// Builds main without creating a Qt application object and runs every test slot in turn.
QTEST_APPLESS_MAIN(TextFileTest)
#include "test_text_file.moc"
