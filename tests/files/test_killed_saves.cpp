// kill -9 at any moment of a save: the window's save (replaceFileContents,
// run in a child process) and orvelin-codec -o, killed by a real SIGKILL
// when the target (or its folder) has seen a random number of changes, run
// after run. Right after the kill a file written in place may hold neither
// text; what must hold is that its old text then waits in a backup copy, that
// the next save of it (its recovery step) leaves the old or the new text
// whole before it writes, and that after that save nothing of ours is left.
#include "file_test_support.h"
#include "platform/files/atomic_file_writer.h"
#include "platform/files/text_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orvelin::platform::files;
using namespace orvelin::testing;

namespace {

enum class Saver { Window, Companion };
enum class Setup { SecondLink, ClosedFolder, OneLink, NewFile };

// What the target held: the codes the recovery child exits with.
enum Held { kOld = 0, kNew = 1, kAbsent = 2, kNeither = 3, kRecoveryFailed = 4, kSaveFailed = 5, kNotNobody = 6 };

std::string encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

Held classify(const QString& target, const std::string& old, const std::string& fresh) {
    if (!QFileInfo::exists(target)) return kAbsent;
    const std::string now = readBytes(target);
    if (now == old) return kOld;
    if (now == fresh) return kNew;
    return kNeither;
}

// Our files anywhere a backup may be: beside the target, and the folders of
// ours elsewhere on its file system that the save falls back to.
QStringList oursFor(const QString& folder, ino_t target, bool nobody) {
    QStringList found = entryNames(folder).filter(QStringLiteral(".orvelin"));
    const QString own = QStringLiteral("orvelin-%1").arg(nobody ? kNobody : ::geteuid());
    for (const QString& elsewhere : {QStringLiteral("/var/tmp/") + own, QDir::tempPath() + "/" + own}) {
        for (const QString& name : entryNames(elsewhere))
            if (name.contains(QStringLiteral("-%1-").arg(qulonglong(target)))) found << elsewhere + "/" + name;
    }
    return found;
}

// Kills `child` with SIGKILL once the watched paths have seen `changes`
// changes and `delay` more has passed; true when it was killed, false when it
// ended first.
bool killAfterChanges(pid_t child, const std::vector<QString>& watched, int changes,
                      std::chrono::microseconds delay) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    for (const QString& path : watched)
        ::inotify_add_watch(watch, QFile::encodeName(path).constData(),
                            IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF);
    int seen = 0;
    bool killed = false;
    while (!killed) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ::close(watch);
            return false;
        }
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 5) <= 0) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (++seen >= changes && !killed) {
                const auto until = std::chrono::steady_clock::now() + delay;
                while (std::chrono::steady_clock::now() < until) {
                }
                killed = ::kill(child, SIGKILL) == 0;
            }
        }
    }
    ::close(watch);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

class KilledSavesTest : public QObject {
    Q_OBJECT

private slots:
    void killAtAnyMomentLeavesOneTextWholeAndNothingBehind_data() {
        QTest::addColumn<Saver>("saver");
        QTest::addColumn<Setup>("setup");
        const std::pair<const char*, Setup> setups[] = {
            {"second hard link: in place", Setup::SecondLink},
            {"folder nobody may add to, as nobody: in place, backup elsewhere", Setup::ClosedFolder},
            {"one link: replaced", Setup::OneLink},
            {"new file", Setup::NewFile},
        };
        for (const auto& [name, setup] : setups) {
            QTest::newRow(qPrintable(QStringLiteral("window, %1").arg(name))) << Saver::Window << setup;
            QTest::newRow(qPrintable(QStringLiteral("orvelin-codec -o, %1").arg(name))) << Saver::Companion << setup;
        }
    }
    void killAtAnyMomentLeavesOneTextWholeAndNothingBehind() {
        QFETCH(Saver, saver);
        QFETCH(Setup, setup);
        const bool nobody = setup == Setup::ClosedFolder;
        if (nobody && !runningAsRoot()) QSKIP("saving as another user needs root to become one");
        const char* runsText = std::getenv("ORVELIN_KILL_RUNS");
        const int runs = runsText ? std::atoi(runsText) : 20;
        std::mt19937 random(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));

        QTemporaryDir base;
        QVERIFY(setMode(base.path(), 0755));
        const std::string old(4 * 1024 * 1024, 'o');
        const QString input = base.filePath("input.txt");
        writeBytes(input, patterned(5 * 1024 * 1024));
        QVERIFY(setMode(input, 0644));
        // The text the save puts in: the window's is given; the companion's is
        // what it makes of the input, taken from a run that nothing disturbs.
        std::string fresh = readBytes(input) + "new";
        const char* env[] = {"ORVELIN_CODE=secret77", "PATH=/usr/bin:/bin", nullptr};
        if (saver == Saver::Companion) {
            const QString reference = base.filePath("reference.txt");
            QCOMPARE(runWithFileSizeLimit(QStringLiteral(ORVELIN_CODEC), {"encode", input, "-o", reference},
                                          1L << 40, {"ORVELIN_CODE=secret77"}),
                     0);
            fresh = readBytes(reference);
        }
        const std::string third = "the text of the save after";

        int killed = 0, tornAfterKill = 0, oldAfterRecovery = 0, newAfterRecovery = 0;
        for (int run = 0; run < runs; ++run) {
            const QString folder = base.filePath(QStringLiteral("run%1").arg(run));
            QVERIFY(QDir().mkdir(folder));
            const QString target = folder + "/target.txt";
            QStringList kept{"target.txt"};
            if (setup != Setup::NewFile) {
                if (runningAsRoot()) {
                    QVERIFY(writeOwnedFile(target, old, 0, 0666));
                } else {
                    writeBytes(target, old);
                    QVERIFY(setMode(target, 0666));
                }
            }
            if (setup == Setup::SecondLink) {
                QVERIFY(hardLink(target, folder + "/link.txt"));
                kept.prepend("link.txt");
            }
            QVERIFY(setMode(folder, nobody ? 0755 : 0700));
            const std::string path = encoded(target);
            const std::string inputPath = encoded(input);
            const std::string saved = fresh;

            const pid_t child = ::fork();
            if (child == 0) {
                if (nobody && !becomeNobodyForGood()) ::_exit(kNotNobody);
                if (saver == Saver::Window)
                    ::_exit(replaceFileContents(path, saved) == WriteStatus::Ok ? 0 : kSaveFailed);
                const char* argv[] = {ORVELIN_CODEC, "encode", inputPath.c_str(), "-o", path.c_str(), nullptr};
                ::execve(ORVELIN_CODEC, const_cast<char**>(argv), const_cast<char**>(env));
                ::_exit(127);
            }
            // The moment: a random number of changes seen on the target and
            // its folder, then a random pause of up to a few milliseconds.
            std::vector<QString> watched{folder};
            if (setup != Setup::NewFile) watched.push_back(target);
            const int changes = 1 + int(random() % 12);
            const auto delay = std::chrono::microseconds(random() % 2 ? random() % 500 : random() % 20000);
            const bool wasKilled = killAfterChanges(child, watched, changes, delay);
            killed += wasKilled;
            const ino_t inode = setup == Setup::NewFile ? 0 : inodeOf(target);

            const Held afterKill = classify(target, setup == Setup::NewFile ? std::string() : old, fresh);
            if (afterKill == kNeither) {
                ++tornAfterKill;
                QVERIFY2(!oursFor(folder, inode, nobody).filter(".orvelin-backup-").isEmpty(),
                         "a torn file with no backup copy of its old text");
            }
            QVERIFY2(setup == Setup::NewFile ? afterKill != kOld && afterKill != kNeither : afterKill != kAbsent,
                     qPrintable(QStringLiteral("run %1: %2").arg(run).arg(afterKill)));

            // The next save: its opening is the recovery step.
            const int held = inChild([&] {
                if (nobody && !becomeNobodyForGood()) return int(kNotNobody);
                AtomicFileWriter writer;
                if (writer.open(path) != WriteStatus::Ok) return int(kRecoveryFailed);
                const int found = classify(target, setup == Setup::NewFile ? std::string() : old, fresh);
                if (writer.write(third) != WriteStatus::Ok || writer.commit() != WriteStatus::Ok)
                    return int(kSaveFailed);
                return found;
            });
            const QString where = QStringLiteral("run %1 (%2 changes, %3 us, killed: %4)")
                                      .arg(run)
                                      .arg(changes)
                                      .arg(delay.count())
                                      .arg(wasKilled);
            if (setup == Setup::NewFile)
                QVERIFY2(held == kAbsent || held == kNew, qPrintable(where + QStringLiteral(": %1").arg(held)));
            else
                QVERIFY2(held == kOld || held == kNew, qPrintable(where + QStringLiteral(": %1").arg(held)));
            oldAfterRecovery += held == kOld;
            newAfterRecovery += held == kNew;
            QCOMPARE(readBytes(target), third);
            QCOMPARE(entryNames(folder), kept);
            QVERIFY2(oursFor(folder, inodeOf(target), nobody).isEmpty(), qPrintable(where));
            if (inode != 0) QVERIFY2(oursFor(folder, inode, nobody).isEmpty(), qPrintable(where));
            QVERIFY(setMode(folder, 0700));
        }
        qInfo("%d runs, %d killed, %d torn right after the kill, after recovery %d old and %d new", runs, killed,
              tornAfterKill, oldAfterRecovery, newAfterRecovery);
        QVERIFY(killed > 0);
    }
};

QTEST_APPLESS_MAIN(KilledSavesTest)
#include "test_killed_saves.moc"
