/*
 * Drives FileDialog, showMessage and beep through RecordingPrompts, which records each request and
 * replays answers queued beforehand, so no real dialog opens. The tests check how a form-style
 * filter and default extension become the request Qt gets, how a chosen path feeds back into
 * FileName, and that the most recently constructed RecordingPrompts answers until destroyed.
 */
#include "platform/ui/prompts.h"
#include "support/recording_prompts.h"

#include <QTest>

using namespace orvelin::platform;
using orvelin::testing::RecordingPrompts;

class TestPrompts : public QObject {
    Q_OBJECT
private slots:
    void fileDialogGetsQtFilterAndSuffix_data();
    void fileDialogGetsQtFilterAndSuffix();
    void chosenPathBecomesNextInitialName();
    void cancelOrEmptyAnswerKeepsFileName_data();
    void cancelOrEmptyAnswerKeepsFileName();
    void innermostInstalledPromptsAnswerUntilTheyGo();
};

// A form filter is description|pattern pairs: each becomes "description (patterns)", pairs join
// with ;;, a ; between patterns becomes a space, a missing pattern becomes (*) and a trailing | is
// dropped. The suffix loses any leading * and dot, so *.txt, .txt and txt all give txt.
void TestPrompts::fileDialogGetsQtFilterAndSuffix_data() {
    QTest::addColumn<QString>("formFilter");
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("qtFilter");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("the program's text filter")
        << QString::fromUtf8("TXT - Текстовые файлы|*.txt") << "*.txt"
        << QString::fromUtf8("TXT - Текстовые файлы (*.txt)") << "txt";
    QTest::newRow("two pairs") << "Text|*.txt|All|*.*" << "txt" << "Text (*.txt);;All (*.*)" << "txt";
    QTest::newRow("several patterns in one pair") << "Logs|*.log;*.txt" << ".log" << "Logs (*.log *.txt)"
                                                  << "log";
    QTest::newRow("description without a pattern") << "Anything" << "" << "Anything (*)" << "";
    QTest::newRow("trailing separator") << "Text|*.txt|" << "*.txt" << "Text (*.txt)" << "txt";
    QTest::newRow("no filter") << "" << "" << "" << "";
}

void TestPrompts::fileDialogGetsQtFilterAndSuffix() {
    QFETCH(QString, formFilter);
    QFETCH(QString, defaultExt);
    QFETCH(QString, qtFilter);
    QFETCH(QString, suffix);
    RecordingPrompts prompts;
    // A queued cancel lets Execute return at once; only the request it built is checked.
    prompts.answerNextFileDialog(std::nullopt);
    FileDialog dialog(FileDialogRequest::Kind::Save);
    dialog.Filter = formFilter;
    dialog.DefaultExt = defaultExt;
    dialog.FileName = "*.txt";

    dialog.Execute(nullptr);

    QCOMPARE(prompts.fileDialogs.size(), 1);
    const FileDialogRequest& request = prompts.fileDialogs.first();
    QCOMPARE(request.filter, qtFilter);
    QCOMPARE(request.defaultSuffix, suffix);
    QCOMPARE(request.initialFileName, QString("*.txt"));
    QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
}

void TestPrompts::chosenPathBecomesNextInitialName() {
    RecordingPrompts prompts;
    const QString chosen = QString::fromUtf8("/home/u/письмо.txt");
    // Answers are used in queue order: the first dialog gets the path, the second a cancel, and
    // the second request must carry the chosen path as its initial name.
    prompts.answerNextFileDialog(chosen);
    prompts.answerNextFileDialog(std::nullopt);
    FileDialog dialog(FileDialogRequest::Kind::Open);
    dialog.FileName = "*.txt";

    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.FileName, chosen);
    QVERIFY(!dialog.Execute(nullptr));

    QCOMPARE(prompts.fileDialogs.size(), 2);
    QCOMPARE(prompts.fileDialogs.at(0).kind, FileDialogRequest::Kind::Open);
    QCOMPARE(prompts.fileDialogs.at(1).initialFileName, chosen);
}

// Both a cancel and a chosen empty path count as no choice: Execute returns false and FileName
// keeps its old value.
void TestPrompts::cancelOrEmptyAnswerKeepsFileName_data() {
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::newRow("cancel") << std::optional<QString>();
    QTest::newRow("empty path") << std::optional<QString>(QString());
}

void TestPrompts::cancelOrEmptyAnswerKeepsFileName() {
    QFETCH(std::optional<QString>, answer);
    RecordingPrompts prompts;
    prompts.answerNextFileDialog(answer);
    FileDialog dialog(FileDialogRequest::Kind::Open);
    dialog.FileName = "/tmp/last.txt";

    QVERIFY(!dialog.Execute(nullptr));
    QCOMPARE(dialog.FileName, QString("/tmp/last.txt"));
}

// While inner lives it gets the message and the beep and outer gets none; once inner is gone,
// outer answers. The Ok-only message to outer needs no queued answer, since RecordingPrompts
// returns Ok for unscripted Ok boxes.
void TestPrompts::innermostInstalledPromptsAnswerUntilTheyGo() {
    RecordingPrompts outer;
    {
        RecordingPrompts inner;
        inner.answerNextMessage(Answer::Yes);
        QCOMPARE(showMessage("Replace?", "Info", Icon::Question, Buttons::YesNo, nullptr), Answer::Yes);
        beep();
        QCOMPARE(inner.messages.size(), 1);
        QCOMPARE(inner.messages.first().icon, Icon::Question);
        QCOMPARE(inner.messages.first().buttons, Buttons::YesNo);
        QCOMPARE(inner.beeps, 1);
    }
    QCOMPARE(outer.messages.size(), 0);
    showMessage("Done", "Information", Icon::Information, Buttons::Ok, nullptr);
    beep();
    QCOMPARE(outer.messages.size(), 1);
    QCOMPARE(outer.messages.first().text, QString("Done"));
    QCOMPARE(outer.beeps, 1);
}

QTEST_APPLESS_MAIN(TestPrompts)
#include "test_prompts.moc"
