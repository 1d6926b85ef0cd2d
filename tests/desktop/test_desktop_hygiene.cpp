// The program started with standard input, output and error closed, as a
// careless launcher may start it: the descriptors it opens first (the X
// connection, the guard's lock file) must not become standard error, where
// everything the toolkit prints would land in them, and start-up must go on
// with the toolkit's debug logging on, the guard held while the windows are up.

#include "desktop_session.h"
#include "program_windows.h"

#include <QFileInfo>
#include <QTest>
#include <unistd.h>

using namespace orvelin::desktop;

namespace {

constexpr int kWindowsTimeoutMs = 20000;

QString descriptorTarget(qint64 pid, int fd) {
    return QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget();
}

}  // namespace

class DesktopHygieneTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithStandardDescriptorsClosed_data();
    void startsWithStandardDescriptorsClosed();
};

void DesktopHygieneTest::startsWithStandardDescriptorsClosed_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("quiet") << QStringList();
    QTest::newRow("the toolkit's debug logging on") << QStringList{QStringLiteral("QT_LOGGING_RULES=*.debug=true")};
}

void DesktopHygieneTest::startsWithStandardDescriptorsClosed() {
    QFETCH(QStringList, environment);
    DesktopSession desktop;
    QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));

    ProgramOnDesktop program(desktop, QStringLiteral(ORVELIN_PROGRAM), environment, [] {
        ::close(0);
        ::close(1);
        ::close(2);
    });
    QVERIFY2(program.waitForWindows(kWindowsTimeoutMs), "the windows never came up");
    const qint64 pid = program.process().processId();
    for (int fd = 0; fd <= 2; ++fd)
        QCOMPARE(descriptorTarget(pid, fd), QStringLiteral("/dev/null"));

    // The guard is held: a second start ends at once, silently, with 0.
    ProgramOnDesktop second(desktop, QStringLiteral(ORVELIN_PROGRAM), environment);
    QVERIFY(second.process().waitForFinished(kWindowsTimeoutMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(program.process().state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(DesktopHygieneTest)
#include "test_desktop_hygiene.moc"
