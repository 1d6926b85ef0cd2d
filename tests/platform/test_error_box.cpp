/*
 * Checks three helpers that need no running application: the full stop added to error messages,
 * the window title made from an executable's path, and the UTF-8 text a PlatformError gives. Each
 * test is a table of inputs and the exact result expected.
 */
#include "platform/ui/prompts.h"

#include <QTest>

using namespace orvelin::platform;

class TestErrorBox : public QObject {
    Q_OBJECT
private slots:
    void fullStopFollowsCharactersAfterIt_data();
    void fullStopFollowsCharactersAfterIt();
    void titleComesFromExecutableName_data();
    void titleComesFromExecutableName();
    void platformErrorKeepsNonAsciiMessage();
};

// The rows show the rule: a full stop is added only when the last character sorts above '.', so
// '/' (0x2F) gets one while '-', ',' and a space do not, and an empty message stays empty.
void TestErrorBox::fullStopFollowsCharactersAfterIt_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty stays empty") << QString() << QString();
    QTest::newRow("ending in a full stop") << "Stream write error." << "Stream write error.";
    QTest::newRow("ending in a letter") << "Stream write error" << "Stream write error.";
    QTest::newRow("ending in a space (below '.')") << "Cannot open file " << "Cannot open file ";
    QTest::newRow("ending in '-' (0x2D)") << "Cannot open file a-" << "Cannot open file a-";
    QTest::newRow("ending in ',' (0x2C)") << "a," << "a,";
    QTest::newRow("ending in '/' (0x2F)") << "Cannot create file /tmp/" << "Cannot create file /tmp/.";
    QTest::newRow("ending in a digit") << "Cannot open file /tmp/1" << "Cannot open file /tmp/1.";
    QTest::newRow("ending in Cyrillic") << QString::fromUtf8("Ошибка") << QString::fromUtf8("Ошибка.");
}

void TestErrorBox::fullStopFollowsCharactersAfterIt() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(standardErrorText(message), shown);
}

// The title is the file name cut at its first full stop. A name all in upper case becomes a
// capital followed by lower case, so ORVELIN.EXE gives Orvelin, and a name starting with a full
// stop gives an empty title.
void TestErrorBox::titleComesFromExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper case with extension") << "/usr/bin/ORVELIN.EXE" << "Orvelin";
    QTest::newRow("lower case, no extension") << "/usr/bin/orvelin" << "orvelin";
    QTest::newRow("cut at the first full stop") << "/opt/my.app.bin" << "my";
    QTest::newRow("full stop in a folder only") << "/home/u/build.d/PROG" << "Prog";
    QTest::newRow("name that starts with a full stop") << "/tmp/.hidden" << "";
    QTest::newRow("bare name") << "tool" << "tool";
    QTest::newRow("empty path") << "" << "";
    QTest::newRow("Cyrillic name") << QString::fromUtf8("/bin/ПРОГРАММА.exe") << QString::fromUtf8("Программа");
}

void TestErrorBox::titleComesFromExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(path), title);
}

void TestErrorBox::platformErrorKeepsNonAsciiMessage() {
    const QString message = QString::fromUtf8("Файл: \"/tmp/данные.txt\"");
    const PlatformError error(message);
    QCOMPARE(error.message(), message);
    // what() must return the message's UTF-8 bytes, so code that reads what() gets the same
    // non-ASCII text.
    QCOMPARE(QByteArray(error.what()), message.toUtf8());
}

QTEST_APPLESS_MAIN(TestErrorBox)
#include "test_error_box.moc"
