#include "platform/guard/instance_guard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using orvelin::platform::GuardPlace;
using orvelin::platform::InstanceGuard;
using State = InstanceGuard::State;

namespace {

// The unprivileged user the copies run as when the test runs as root, so that
// folder permissions bind them.
struct Nobody {
    uid_t uid = 0;
    gid_t gid = 0;
};

std::optional<Nobody> nobody() {
    const passwd* entry = ::getpwnam("nobody");
    if (!entry) return std::nullopt;
    return Nobody{entry->pw_uid, entry->pw_gid};
}

// In a child: becomes `user` for good, no supplementary groups left.
bool becomeUser(const Nobody& user) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
           ::setresuid(user.uid, user.uid, user.uid) == 0;
}

// A copy of the program in another process, as `user` when one is given:
// takes the guard, reports how it went through a pipe and keeps it until
// killed.
class OtherCopy {
public:
    explicit OtherCopy(const std::string& folder) : OtherCopy(GuardPlace{folder, {}}) {}
    explicit OtherCopy(const GuardPlace& place, std::optional<Nobody> user = std::nullopt) {
        int report[2];
        if (::pipe(report) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            if (user && !becomeUser(*user)) ::_exit(1);
            const InstanceGuard guard(place);
            const char state = static_cast<char>(guard.state());
            (void)::write(report[1], &state, 1);
            for (;;) ::pause();
        }
        ::close(report[1]);
        char state = -1;
        if (pid_ > 0 && ::read(report[0], &state, 1) == 1) state_ = static_cast<State>(state);
        ::close(report[0]);
    }

    ~OtherCopy() { kill(); }

    bool started() const { return pid_ > 0 && state_.has_value(); }
    State state() const { return *state_; }

    // SIGKILL: no destructor, no release; only the kernel can free the guard.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::optional<State> state_;
};

}  // namespace

class TestInstanceGuard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void secondGuardIsRefusedUntilFirstIsReleased();
    void guardsWithOtherNamesDoNotMeet();
    void otherProcessIsRefusedWhileWeHoldIt();
    void guardOfKilledProcessIsFreedAgain();
    void unusableFolderLeavesGuardUnavailable_data();
    void unusableFolderLeavesGuardUnavailable();
    void unusableRuntimeFolderFallsBackToPrivateFolder_data();
    void unusableRuntimeFolderFallsBackToPrivateFolder();
    void readOnlyRuntimeFolderStillFindsRunningCopy();
    void fallbackFolderNotOursIsNotUsed_data();
    void fallbackFolderNotOursIsNotUsed();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::string path() const { return folder_->path().toStdString(); }
};

void TestInstanceGuard::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void TestInstanceGuard::secondGuardIsRefusedUntilFirstIsReleased() {
    InstanceGuard first(path());
    QCOMPARE(first.state(), State::Acquired);
    QCOMPARE(InstanceGuard(path()).state(), State::AlreadyRunning);

    first.release();
    QCOMPARE(InstanceGuard(path()).state(), State::Acquired);
}

void TestInstanceGuard::guardsWithOtherNamesDoNotMeet() {
    const InstanceGuard ours(path());
    const InstanceGuard theirs(path(), "another_program");
    QCOMPARE(ours.state(), State::Acquired);
    QCOMPARE(theirs.state(), State::Acquired);
}

void TestInstanceGuard::otherProcessIsRefusedWhileWeHoldIt() {
    const InstanceGuard ours(path());
    QCOMPARE(ours.state(), State::Acquired);
    OtherCopy other(path());
    QVERIFY(other.started());
    QCOMPARE(other.state(), State::AlreadyRunning);
}

void TestInstanceGuard::guardOfKilledProcessIsFreedAgain() {
    OtherCopy other(path());
    QVERIFY(other.started());
    QCOMPARE(other.state(), State::Acquired);
    QCOMPARE(InstanceGuard(path()).state(), State::AlreadyRunning);

    other.kill();
    QCOMPARE(InstanceGuard(path()).state(), State::Acquired);
}

void TestInstanceGuard::unusableFolderLeavesGuardUnavailable_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("needsPermissionChecks");
    QTest::newRow("no folder given") << QString() << false;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a file, not a folder") << "file" << false;
    QTest::newRow("the guard's name is taken by a folder") << "taken" << false;
    QTest::newRow("read-only folder") << "read-only" << true;
}

void TestInstanceGuard::unusableFolderLeavesGuardUnavailable() {
    QFETCH(QString, folder);
    QFETCH(bool, needsPermissionChecks);
    if (needsPermissionChecks && ::geteuid() == 0) QSKIP("root writes into read-only folders");

    std::string runtimeDir;
    if (folder == "missing") runtimeDir = path() + "/missing";
    if (folder == "file") {
        QFile file(folder_->filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        runtimeDir = file.fileName().toStdString();
    }
    if (folder == "taken") {
        QVERIFY(::mkdir((path() + "/" + orvelin::platform::kInstanceName).c_str(), 0700) == 0);
        runtimeDir = path();
    }
    if (folder == "read-only") {
        runtimeDir = path() + "/read-only";
        QVERIFY(::mkdir(runtimeDir.c_str(), 0500) == 0);
    }

    QCOMPARE(InstanceGuard(runtimeDir).state(), State::Unavailable);
}

namespace {

// A shared temporary folder like /tmp (sticky, anyone may add to it) and a
// runtime folder of the copies' user, in the test's folder. The copies run as
// nobody when the test runs as root; otherwise as the test's own user.
struct SharedPlaces {
    std::string temporary;
    std::string runtime;
    std::optional<Nobody> user;
};

bool makeSharedPlaces(const std::string& root, SharedPlaces& places) {
    places.temporary = root + "/tmp";
    places.runtime = root + "/runtime";
    if (::geteuid() == 0) places.user = nobody();
    if (::mkdir(places.temporary.c_str(), 0700) != 0 || ::chmod(places.temporary.c_str(), 01777) != 0) return false;
    if (::mkdir(places.runtime.c_str(), 0700) != 0) return false;
    // The test's folder itself must let nobody through to them.
    if (::chmod(root.c_str(), 0755) != 0) return false;
    return !places.user || ::chown(places.runtime.c_str(), places.user->uid, places.user->gid) == 0;
}

std::string userNameOf(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string fallbackFolder(const SharedPlaces& places) {
    return places.temporary + "/runtime-" + userNameOf(places.user ? places.user->uid : ::geteuid());
}

}  // namespace

void TestInstanceGuard::unusableRuntimeFolderFallsBackToPrivateFolder_data() {
    QTest::addColumn<QString>("runtime");
    QTest::newRow("read-only runtime folder") << "read-only";
    QTest::newRow("runtime folder not set") << "unset";
    QTest::newRow("missing runtime folder") << "missing";
    QTest::newRow("the guard's name taken by a folder") << "taken";
}

// Two copies with a runtime folder that cannot hold the lock must still meet:
// the first holds the lock in the private fallback folder, the second finds it.
void TestInstanceGuard::unusableRuntimeFolderFallsBackToPrivateFolder() {
    QFETCH(QString, runtime);
    SharedPlaces places;
    QVERIFY(makeSharedPlaces(path(), places));
    if (runtime == "read-only" && !places.user && ::geteuid() == 0) QSKIP("no user nobody to run the copies as");
    GuardPlace place{places.runtime, places.temporary};
    if (runtime == "read-only") QVERIFY(::chmod(places.runtime.c_str(), 0500) == 0);
    if (runtime == "unset") place.runtimeDir.clear();
    if (runtime == "missing") place.runtimeDir += "/missing";
    if (runtime == "taken")
        QVERIFY(::mkdir((places.runtime + "/" + orvelin::platform::kInstanceName).c_str(), 0700) == 0);

    OtherCopy first(place, places.user);
    QVERIFY(first.started());
    QCOMPARE(first.state(), State::Acquired);
    OtherCopy second(place, places.user);
    QVERIFY(second.started());
    QCOMPARE(second.state(), State::AlreadyRunning);

    struct stat folder {};
    QVERIFY(::lstat(fallbackFolder(places).c_str(), &folder) == 0);
    QVERIFY(S_ISDIR(folder.st_mode));
    QCOMPARE(folder.st_mode & 0777, mode_t(0700));
    first.kill();
    OtherCopy third(place, places.user);
    QVERIFY(third.started());
    QCOMPARE(third.state(), State::Acquired);
}

// A copy that took the lock while the runtime folder was writable is found
// by one that starts after the folder went read-only, not missed by going to
// the fallback.
void TestInstanceGuard::readOnlyRuntimeFolderStillFindsRunningCopy() {
    SharedPlaces places;
    QVERIFY(makeSharedPlaces(path(), places));
    if (!places.user && ::geteuid() == 0) QSKIP("no user nobody to run the copies as");
    const GuardPlace place{places.runtime, places.temporary};
    OtherCopy first(place, places.user);
    QVERIFY(first.started());
    QCOMPARE(first.state(), State::Acquired);
    QVERIFY(::chmod(places.runtime.c_str(), 0500) == 0);
    OtherCopy second(place, places.user);
    QVERIFY(second.started());
    QCOMPARE(second.state(), State::AlreadyRunning);
}

void TestInstanceGuard::fallbackFolderNotOursIsNotUsed_data() {
    QTest::addColumn<QString>("squat");
    QTest::newRow("a folder of another user") << "foreign folder";
    QTest::newRow("a link to a folder of ours") << "link";
}

// Anyone may make the fallback folder's name in a shared /tmp first: such a
// folder is not used, and the guard is left off rather than kept where
// another user could take or hold it.
void TestInstanceGuard::fallbackFolderNotOursIsNotUsed() {
    QFETCH(QString, squat);
    SharedPlaces places;
    QVERIFY(makeSharedPlaces(path(), places));
    if (!places.user) QSKIP("needs root, to run the copies as nobody beside a folder of another user");
    const std::string fallback = fallbackFolder(places);
    if (squat == "foreign folder") {
        QVERIFY(::mkdir(fallback.c_str(), 0777) == 0);
        QVERIFY(::chmod(fallback.c_str(), 0777) == 0);
    } else {
        QVERIFY(::symlink(places.runtime.c_str(), fallback.c_str()) == 0);
    }
    QVERIFY(::chmod(places.runtime.c_str(), 0500) == 0);

    OtherCopy copy(GuardPlace{places.runtime, places.temporary}, places.user);
    QVERIFY(copy.started());
    QCOMPARE(copy.state(), State::Unavailable);
    struct stat lockFile {};
    QVERIFY(::stat((fallback + "/" + orvelin::platform::kInstanceName).c_str(), &lockFile) != 0);
}

QTEST_APPLESS_MAIN(TestInstanceGuard)
#include "test_instance_guard.moc"
