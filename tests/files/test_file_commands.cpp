// The main window's Open, Save and Save as on real files: the questions and
// messages, what reaches the editor, what reaches the disk, and that a
// failure reaches the standard error box and never costs the old file.
#include "file_test_support.h"
#include "forms/Code.h"
#include "forms/Code1.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/recording_prompts.h"
#include "support/window_controls.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using orvelin::platform::Answer;
using orvelin::platform::Buttons;
using orvelin::platform::FileDialogRequest;
using orvelin::platform::Icon;
using orvelin::platform::MessageBoxRequest;
using namespace orvelin::testing;

namespace {

// Typed into the start window's MaskEdit1 field before its Button1 is clicked, so that the tests
// begin from the state start-up reaches once that field is accepted.
constexpr const char* kSessionCode = "secret7";
// Enough for the start notice the window is made with, small enough to pass.
constexpr std::size_t kSmallCapacity = 1024;

// The status panel's text for a count of n, compared byte-for-byte with the editor contents, so n
// is a byte count: "a\r\nb" gives 4.
QString countText(int n) { return QStringLiteral("Количество символов: %1").arg(n); }

// The caption the standard error box must carry, built from the running executable's path, so it
// follows the test binary's name rather than a fixed string.
QString standardBoxCaption() {
    return orvelin::platform::applicationTitle(QCoreApplication::applicationFilePath());
}

// Runs a command straight through the signal a click emits. A failure must
// stop in the handler's own guard, in the standard error box: nothing may
// come back out through the toolkit's signal dispatch.
void runCommand(const std::function<void()>& command) {
    // Any exception leaving the command is turned into a test failure here, so a failure that the
    // handler does not catch itself shows up as such instead of reaching the application object's
    // own handling.
    try {
        command();
    } catch (...) {
        QFAIL("a failure escaped the handler");
    }
}

// One "caption | text" line per recorded box, joined by line breaks; used as the failure text so a
// wrong count shows every box that was actually shown.
QString describe(const QList<MessageBoxRequest>& messages) {
    QStringList lines;
    for (const auto& m : messages) lines << m.caption + " | " + m.text;
    return lines.join('\n');
}

}  // namespace

// Each test gets a new RecordingPrompts, a new temporary folder and new windows in init();
// cleanup() first requires that no prompt arrived without a prepared answer, then deletes the
// windows, the folder and the prompts object in that order.
class FileCommandsTest : public QObject {
    Q_OBJECT

private:
    // Owned by the test: created in init() and deleted in cleanup() for each test function, so
    // queued answers and recorded boxes never carry over between tests.
    RecordingPrompts* prompts_ = nullptr;
    // A fresh temporary folder per test; its path() is the root of every file the test creates,
    // and it is removed in cleanup().
    QTemporaryDir* dir_ = nullptr;

    // Builds a path inside the per-test folder, e.g. path("a.txt") gives "<folder>/a.txt".
    QString path(const QString& name) const { return dir_->filePath(name); }

    // The windows as start-up makes them, with the session code accepted.
    void makeWindows(std::size_t editorCapacity = EightBitEdit::kCapacity) {
        // Deletes any windows left from init() before making new ones, so a test that wants a
        // smaller editor (kSmallCapacity) can rebuild them; deleting a null pointer on the first
        // call does nothing.
        delete Uwens;
        delete Trivor;
        Trivor = new TTrivor;
        // The editor's capacity is passed in here, so tests can make texts that exceed it with
        // only about a kilobyte of data.
        Uwens = new TUwens(nullptr, editorCapacity);
        control<QLineEdit>(Trivor, "MaskEdit1")->setText(QString::fromLatin1(kSessionCode));
        control<QPushButton>(Trivor, "Button1")->click();
        // Discards whatever the start-up steps recorded, so every later count of messages or
        // dialogs starts at zero.
        prompts_->clear();
    }

    // Looks up child widgets and actions by object name on the global window, so each call finds
    // the objects of the windows made most recently.
    static EightBitEdit* editor() { return control<EightBitEdit>(Uwens, "SMT"); }
    static QString statusText() { return control<QLabel>(Uwens, "StatusPanel0")->text(); }
    static void trigger(const char* menuItem) { control<QAction>(Uwens, menuItem)->trigger(); }

    // Setting the text can itself be recorded by the prompts, so the recording is cleared
    // afterwards; only what the command under test asks counts.
    void setEditorText(const std::string& bytes) {
        editor()->setText8(bytes);
        prompts_->clear();
    }

    // The one box shown, checked whole.
    void expectOneBox(const QString& text, const QString& caption, Icon icon) {
        // Exactly one box must have been shown; otherwise every recorded box is printed so the
        // surplus or the missing one is visible.
        QVERIFY2(prompts_->messages.size() == 1, qPrintable(describe(prompts_->messages)));
        const MessageBoxRequest& box = prompts_->messages.first();
        QCOMPARE(box.text, text);
        QCOMPARE(box.caption, caption);
        QCOMPARE(box.icon, icon);
        QCOMPARE(box.buttons, Buttons::Ok);
    }

    // Error boxes that reach the application's general handler differ from the window's own
    // messages in caption only: here the caption comes from standardBoxCaption().
    void expectStandardErrorBox(const QString& text) { expectOneBox(text, standardBoxCaption(), Icon::Error); }

    // index picks the message among those recorded, for tests where a question comes first and
    // other boxes may follow.
    void expectQuestion(int index, const QString& text) {
        QVERIFY2(prompts_->messages.size() > index, qPrintable(describe(prompts_->messages)));
        const MessageBoxRequest& box = prompts_->messages.at(index);
        QCOMPARE(box.text, text);
        QCOMPARE(box.caption, QStringLiteral("Информация"));
        QCOMPARE(box.icon, Icon::Question);
        QCOMPARE(box.buttons, Buttons::YesNo);
    }

    void openThroughTheMenu(const QString& chosen) {
        // The answer is queued before the trigger because the file dialog is requested while the
        // action runs, with no event loop turn in between.
        prompts_->answerNextFileDialog(chosen);
        runCommand([] { trigger("N4"); });
    }

    // Makes an existing file the one Save writes to, as a user does: by
    // opening it. The editor is left empty and nothing recorded.
    void makeCurrentFile(const QString& file) {
        // An empty editor means Open asks no question first (see the "empty editor: no question"
        // row), so only the file dialog answer is needed.
        setEditorText("");
        openThroughTheMenu(file);
        // Fails with the recorded messages if the open did not make the file current, for example
        // when it was refused.
        QVERIFY2(Uwens->currentFileName() == file, qPrintable(describe(prompts_->messages)));
        // Clears whatever the open loaded, so the test starts from an empty editor with the chosen
        // file current.
        setEditorText("");
    }

private slots:
    void init() {
        prompts_ = new RecordingPrompts;
        dir_ = new QTemporaryDir;
        QVERIFY(dir_->isValid());
        makeWindows();
    }

    void cleanup() {
        QCOMPARE(prompts_->unexpected, QStringList{});
        delete Uwens;
        delete Trivor;
        delete dir_;
        delete prompts_;
    }

    void openAsksBeforeDroppingTheText_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("pickFile");
        QTest::addColumn<QByteArray>("after");
        const int yes = int(Answer::Yes);
        const int no = int(Answer::No);
        QTest::newRow("No keeps the text") << QByteArray("kept") << no << false << QByteArray("kept");
        QTest::newRow("Yes, then cancel, leaves it empty") << QByteArray("gone") << yes << false << QByteArray();
        QTest::newRow("Yes, then a file, loads it") << QByteArray("gone") << yes << true << QByteArray("loaded");
        QTest::newRow("empty editor: no question") << QByteArray() << -1 << true << QByteArray("loaded");
    }
    void openAsksBeforeDroppingTheText() {
        QFETCH(QByteArray, before);
        QFETCH(int, answer);
        QFETCH(bool, pickFile);
        QFETCH(QByteArray, after);
        writeBytes(path("file.txt"), "loaded");
        setEditorText(before.toStdString());
        // A negative answer means no question is expected, so none is queued; a question that
        // arrived anyway would land in prompts_->unexpected and fail in cleanup().
        if (answer >= 0) prompts_->answerNextMessage(Answer(answer));
        // std::nullopt plays a cancelled dialog.
        prompts_->answerNextFileDialog(pickFile ? std::optional<QString>(path("file.txt")) : std::nullopt);

        runCommand([] { trigger("N4"); });

        if (answer >= 0) expectQuestion(0, QStringLiteral("Не сохраненые данные будут потеряны!\nПродолжить?"));
        QCOMPARE(prompts_->messages.size(), answer >= 0 ? 1 : 0);
        // Answering No ends the command before any file dialog is shown; every other row reaches
        // the dialog.
        QCOMPARE(prompts_->fileDialogs.size(), answer == int(Answer::No) ? 0 : 1);
        QCOMPARE(editor()->text8(), after.toStdString());
        // The status count follows the editor's bytes: after "loaded" it reads 6, after a cancel
        // 0.
        QCOMPARE(statusText(), countText(after.size()));
        // A file becomes current only when one was picked and the question, if any, was not
        // answered No.
        QCOMPARE(Uwens->currentFileName(), pickFile && answer != int(Answer::No) ? path("file.txt") : QString());
    }

    void bothDialogsShowTextFilesAndRememberTheirLastPath() {
        writeBytes(path("a.txt"), "a");
        // The editor is empty here, so this first open asks nothing.
        openThroughTheMenu(path("a.txt"));
        prompts_->answerNextFileDialog(path("b.txt"));
        runCommand([] { trigger("N14"); });
        // The editor now holds "a" from a.txt, so the second open asks before dropping it; Yes
        // lets it go on.
        prompts_->answerNextMessage(Answer::Yes);
        openThroughTheMenu(path("a.txt"));
        prompts_->answerNextFileDialog(std::nullopt);
        // Cancelling this second Save as still records its dialog request, which is what the test
        // checks.
        runCommand([] { trigger("N14"); });

        const auto& dialogs = prompts_->fileDialogs;
        QCOMPARE(dialogs.size(), 4);
        const QList<FileDialogRequest::Kind> kinds{FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save,
                                                   FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save};
        // Open and Save each remember their own last path: the first of each starts at the "*.txt"
        // pattern, the second at a.txt and b.txt, the files last chosen in that kind of dialog.
        const QStringList initial{"*.txt", "*.txt", path("a.txt"), path("b.txt")};
        for (int i = 0; i < dialogs.size(); ++i) {
            QCOMPARE(dialogs[i].kind, kinds[i]);
            QCOMPARE(dialogs[i].filter, QStringLiteral("TXT - Текстовые файлы (*.txt)"));
            QCOMPARE(dialogs[i].defaultSuffix, QStringLiteral("txt"));
            QCOMPARE(dialogs[i].initialFileName, initial[i]);
            QCOMPARE(dialogs[i].owner, static_cast<QWidget*>(Uwens));
        }
    }

    void openRefusesMissingAndUnreadableFiles_data() {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("missing") << false;
        QTest::newRow("unreadable") << true;
    }
    void openRefusesMissingAndUnreadableFiles() {
        QFETCH(bool, unreadable);
        // The missing file's name uses non-ASCII characters, so the message is also checked to
        // carry them unchanged.
        const QString file = path(unreadable ? "secret.txt" : "нет такого.txt");
        QString expected = QStringLiteral("Файл: \"%1\" не существует.").arg(file);
        // Held in a pointer so it exists only in the unreadable row and can be ended right after
        // the open.
        std::unique_ptr<ScopedRealUserNobody> nobody;
        if (unreadable) {
            writeBytes(file, "private");
            // Mode 0 takes every permission off the file.
            QVERIFY(setMode(file, 0));
            // The folder stays searchable, so the refusal comes from the file's own mode and not
            // from the path leading to it.
            QVERIFY(setMode(dir_->path(), 0755));
            // Permission bits deny nothing to root: the access test must then
            // answer for another real user, while the test process stays root.
            if (runningAsRoot()) {
                nobody = std::make_unique<ScopedRealUserNobody>();
                QVERIFY(nobody->ok());
            }
            expected = QStringLiteral("Нет доступа для четения.");
        }
        openThroughTheMenu(file);
        // The real user goes back to root before the checks and before cleanup removes the folder.
        nobody.reset();

        expectOneBox(expected, QStringLiteral("Ошибка"), Icon::Error);
        QCOMPARE(Uwens->currentFileName(), QString());
        QCOMPARE(editor()->text8(), std::string());
    }

    void openFailuresGoToTheStandardErrorBox_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << "folder" << "folder" << "Cannot open file %1.";
        QTest::newRow("folder whose name ends below the full stop") << "folder" << "folder-" << "Cannot open file %1";
        QTest::newRow("FIFO") << "fifo" << "fifo" << "Cannot open file %1.";
        QTest::newRow("file over the editor's capacity") << "big" << "big.txt" << "Text exceeds memo capacity.";
        QTest::newRow("lone breaks that grow past it") << "breaks" << "breaks.txt" << "Text exceeds memo capacity.";
    }
    void openFailuresGoToTheStandardErrorBox() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // A 1024-byte editor, so the "big" and "breaks" rows need only about a kilobyte of data.
        makeWindows(kSmallCapacity);
        writeBytes(path("previous.txt"), "");
        // A current file is set up first, so the test can show that a failed open leaves it in
        // place.
        makeCurrentFile(path("previous.txt"));
        const QString target = path(name);
        if (kind == "folder") QVERIFY(QDir(dir_->path()).mkdir(name));
        if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        // 1025 bytes, one more than the capacity.
        if (kind == "big") writeBytes(target, std::string(kSmallCapacity + 1, 'x'));
        // 513 lone LF bytes fit on disk, but each becomes CR LF in the editor: 513 × 2 = 1026
        // bytes, which is over 1024.
        if (kind == "breaks") writeBytes(target, std::string(kSmallCapacity / 2 + 1, '\n'));  // doubled in the editor

        openThroughTheMenu(target);

        // Rows whose message has %1 expect the target path in it; the others compare the text as
        // it stands.
        expectStandardErrorBox(message.contains("%1") ? message.arg(target) : message);
        // A file that could not be shown never becomes the one Save writes to.
        QCOMPARE(Uwens->currentFileName(), path("previous.txt"));
        // The failed open still empties the editor: its text is empty and the count reads 0.
        QCOMPARE(editor()->text8(), std::string());
        QCOMPARE(statusText(), countText(0));
    }

    void openShowsBytesWithCrLfBreaksUpToTheFirstZero_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("CR LF kept") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("LF only") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("CR only") << QByteArray("\ra\rb") << QByteArray("\r\na\r\nb");
        // Each lone LF or lone CR becomes CR LF and an existing CR LF pair stays one break, so
        // "a\n\r\r\n\rb" gives four breaks: "a" followed by four CR LF pairs and then "b".
        QTest::newRow("mixed") << QByteArray("a\n\r\r\n\rb") << QByteArray("a\r\n\r\n\r\n\r\nb");
        // The length is passed explicitly so the literal keeps its zero byte; only "abc" is shown,
        // and the LF after the zero is never converted.
        QTest::newRow("zero byte") << QByteArray("abc\0\ndef", 8) << QByteArray("abc");
        QTest::newRow("starts with zero") << QByteArray("\0abc", 4) << QByteArray();
        // A UTF-16 file is shown as plain bytes: the two mark bytes and "A", cut at the zero byte
        // that follows.
        QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe" "A\0B\0", 6) << QByteArray("\xff\xfe" "A");
        QByteArray everyOtherByte;
        // Bytes 1 to 255 without CR and LF: zero would cut the text and the two break bytes would
        // be converted, so every other byte value must come through unchanged.
        for (int b = 1; b < 256; ++b)
            if (b != '\r' && b != '\n') everyOtherByte.append(char(b));
        QTest::newRow("every other byte as it is") << everyOtherByte << everyOtherByte;
    }
    void openShowsBytesWithCrLfBreaksUpToTheFirstZero() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, shown);
        writeBytes(path("in.txt"), file.toStdString());
        writeBytes(path("previous.txt"), "");
        // A current file is set first, so a cut open is seen to clear it rather than merely not
        // setting a new one.
        makeCurrentFile(path("previous.txt"));
        openThroughTheMenu(path("in.txt"));
        QCOMPARE(prompts_->messages.size(), 0);
        QCOMPARE(editor()->text8(), shown.toStdString());
        QCOMPARE(statusText(), countText(shown.size()));
        // The breaks counted as the line ends were converted, before any cut.
        QCOMPARE(editor()->lineCount(), std::size_t(shown.count("\r\n")) + 1);
        // A file shown only in part is no file to save to: Save must ask.
        const bool whole = !file.contains('\0');
        QCOMPARE(Uwens->currentFileName(), whole ? path("in.txt") : QString());
    }

    void saveWritesTheEditorsBytes_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer");  // to the replace question; -1: none asked
        QTest::addColumn<bool>("written");
        const int yes = int(Answer::Yes);
        const int no = int(Answer::No);
        QTest::newRow("Save without a current file asks for a name") << "save" << false << -1 << true;
        QTest::newRow("Save button without a current file") << "button" << false << -1 << true;
        QTest::newRow("Save as a new file") << "saveAs" << false << -1 << true;
        QTest::newRow("Save as onto a file, Yes") << "saveAs" << true << yes << true;
        QTest::newRow("Save as onto a file, No") << "saveAs" << true << no << false;
    }
    void saveWritesTheEditorsBytes() {
        QFETCH(QString, how);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, written);
        // CR LF plus bytes above 127 must reach the disk exactly as the editor holds them, with no
        // conversion on save.
        const std::string text("line\r\nzweite \xe0\xff\x98 end");
        const QString target = path("out.txt");
        if (exists) writeBytes(target, "old");
        // The windows are new for this test, so no file is current and Save has to ask for a name.
        QCOMPARE(Uwens->currentFileName(), QString());
        setEditorText(text);
        prompts_->answerNextFileDialog(target);
        // Only the rows that target an existing file queue an answer to the replace question.
        if (answer >= 0) prompts_->answerNextMessage(Answer(answer));

        // how is captured by value, and exactly one of the three ways of saving runs for each row.
        runCommand([how] {
            if (how == "save") trigger("N5");
            if (how == "button") control<QToolButton>(Uwens, "ToolButton2")->click();
            if (how == "saveAs") trigger("N14");
        });

        QCOMPARE(prompts_->fileDialogs.size(), 1);
        QCOMPARE(prompts_->fileDialogs.first().kind, FileDialogRequest::Kind::Save);
        if (answer >= 0) expectQuestion(0, QStringLiteral("Файл уже существует заменить его?"));
        QCOMPARE(prompts_->messages.size(), answer >= 0 ? 1 : 0);
        // Answering No leaves "old" on disk and makes no file current.
        QCOMPARE(readBytes(target), written ? text : std::string("old"));
        QCOMPARE(Uwens->currentFileName(), written ? target : QString());
    }

    void saveWritesToTheCurrentFileWithoutAsking() {
        const QString target = path("current.txt");
        writeBytes(target, "old");
        makeCurrentFile(target);
        // Since a current file exists, Save goes straight to writing, with no file dialog and no
        // message.
        runCommand([] { trigger("N5"); });
        QCOMPARE(prompts_->fileDialogs.size(), 0);
        QCOMPARE(prompts_->messages.size(), 0);
        QCOMPARE(readBytes(target), std::string());  // an empty editor gives an empty file
    }

    void saveRefusesACurrentFileThatCannotBeWritten_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("gone") << "gone";
        QTest::newRow("immutable") << "immutable";
        QTest::newRow("read-only mount") << "mount";
    }
    void saveRefusesACurrentFileThatCannotBeWritten() {
        QFETCH(QString, how);
        // Removing the file works as any user, but an immutable flag or a mount needs root.
        if (how != "gone" && !runningAsRoot()) QSKIP("making a file unwritable for root needs root");
        QTemporaryDir view;
        QString target = path("current.txt");
        writeBytes(target, "old");
        // Held in an optional so the mount exists only in the mount row and is undone when the
        // test function returns.
        std::optional<ScopedMount> mount;
        if (how == "mount") {
            // The same folder, seen read-only through view; writes through target then fail while
            // dir_ stays writable for the checks.
            mount.emplace(ScopedMount::readOnlyBind(dir_->path(), view.path()));
            if (mount->failed()) QSKIP(qPrintable(mount->error()));
            target = view.filePath("current.txt");
        }
        makeCurrentFile(target);
        // Removed after it became current, so Save faces a current file that no longer exists.
        if (how == "gone") QFile::remove(target);
        if (how == "immutable" && !setImmutable(target, true)) QSKIP("this file system has no immutable flag");
        setEditorText("new");

        runCommand([] { trigger("N5"); });
        // Cleared at once, since an immutable file also cannot be deleted, and cleanup removes the
        // folder.
        if (how == "immutable") setImmutable(target, false);

        expectOneBox(QStringLiteral("Нет доступа для записи."), QStringLiteral("Ошибка"), Icon::Error);
        // Read through dir_, not through the read-only view; the gone row expects readBytes to
        // report "<unreadable>" for the removed file.
        QCOMPARE(readBytes(path("current.txt")), how == "gone" ? std::string("<unreadable>") : std::string("old"));
        // The refusal leaves the current file as it was.
        QCOMPARE(Uwens->currentFileName(), target);
    }

    // The old file must survive a disk that fills up half-way, byte for byte.
    void aWriteThatFailsHalfWayKeepsTheOldFile() {
        if (!runningAsRoot()) QSKIP("mounting a small file system needs root");
        // 20000 patterned bytes, so any change to the old file, even in a single byte, shows in
        // the comparison.
        const std::string old = patterned(20000);
        // Opened while it held plain letters (a zero byte would keep it from
        // becoming the file Save writes to), then rewritten elsewhere with
        // every byte value: the same size, so the full disk still takes it.
        FullFileSystem small(64, std::string(old.size(), 'o'));
        if (!small.mounted()) QSKIP(qPrintable(small.mountError()));
        QVERIFY2(small.ready(), qPrintable(small.problem()));
        const QString target = small.filePath("old.txt");
        // Opened while it held only 'o', so it becomes current with nothing cut.
        makeCurrentFile(target);
        writeBytes(target, old);
        QCOMPARE(readBytes(target), old);
        // 30000 bytes against the 20000 the file holds: the extra 10000 do not fit on the full
        // disk, so the save fails part way through.
        setEditorText(std::string(30000, 'n'));

        runCommand([] { trigger("N5"); });

        expectStandardErrorBox(QStringLiteral("Stream write error."));
        QCOMPARE(readBytes(target), old);
        // Only filler and old.txt remain: the failed save leaves no temporary file behind.
        QCOMPARE(entryNames(small.path()), (QStringList{"filler", "old.txt"}));
    }

    // The disk beneath fails while a file is rewritten in place (here it has
    // a second link). Its backup copy then either cannot be synced (the save
    // stops before the file is touched) or puts the old text back; only when
    // that fails too is the file partly written, and the message must say so,
    // naming where the old text is kept, rather than pass for an untouched file.
    void aDiskFailingUnderAWriteInPlaceNeverPassesForAnUntouchedFile() {
        if (!runningAsRoot()) QSKIP("a loop device needs root");
        QTemporaryDir mountPoint;
        // The test skips when loop devices or mounting are not available.
        ScopedFailingDisk disk(mountPoint.path());
        if (disk.failed()) QSKIP(qPrintable(disk.error()));
        const QString target = mountPoint.filePath("old.txt");
        // 64 KiB of old text, written while the disk still works.
        const std::string old(65536, 'o');
        writeBytes(target, old);
        const QString link = mountPoint.filePath("link.txt");
        QVERIFY(hardLink(target, link));
        makeCurrentFile(target);
        // From here on, writes are accepted into the cache but fail when they are stored.
        QVERIFY(disk.failUnderneath());
        // 512 KiB of new text, far more than fits in the tmpfs that holds the loop device's
        // backing file.
        setEditorText(std::string(512 * 1024, 'n'));

        runCommand([] { trigger("N5"); });

        QVERIFY2(prompts_->messages.size() == 1, qPrintable(describe(prompts_->messages)));
        const QString text = prompts_->messages.first().text;
        QCOMPARE(prompts_->messages.first().caption, standardBoxCaption());
        // Two outcomes pass: the plain message with the old text intact, or the longer message
        // that admits the file was partly written and says where its old text is kept.
        if (text == QStringLiteral("Stream write error.")) {
            QCOMPARE(readBytes(target), old);
        } else {
            const QString prefix = QStringLiteral("Stream write error\n%1 is left partly written: ").arg(target);
            QVERIFY2(text.startsWith(prefix), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("\nIts old text is kept in ")), qPrintable(text));
        }
    }

    // A save a kill cut short left the file torn and its old text in a backup
    // copy beside it: the next Save puts the old text back first, tells the
    // user in an information box, and then saves.
    void saveAfterACrashPutsTheOldTextBackFirstAndSaysSo() {
        const QString target = path("crashed.txt");
        writeBytes(target, "torn: part new, part old");
        QVERIFY(hardLink(target, path("second-link.txt")));  // so it is written in place
        makeCurrentFile(target);
        // The child exits at once and is reaped, so its pid names a process that no longer exists,
        // as after a kill.
        const pid_t gone = ::fork();
        if (gone == 0) ::_exit(0);
        QCOMPARE(::waitpid(gone, nullptr, 0), gone);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        // The backup name carries the file's inode number and the dead process's pid, so the next
        // save takes it for a copy left by an interrupted save of this very file.
        const QString backup = QStringLiteral(".orvelin-backup-%1-%2-00112233445566ff").arg(qulonglong(info.st_ino)).arg(gone);
        writeBytes(path(backup), "the old text");
        setEditorText("the new text");

        runCommand([] { trigger("N5"); });

        QVERIFY2(prompts_->messages.size() == 1, qPrintable(describe(prompts_->messages)));
        const MessageBoxRequest& box = prompts_->messages.first();
        // The message is an information box, not an error: the save itself goes on and succeeds.
        QCOMPARE(box.caption, QStringLiteral("Information"));
        QCOMPARE(box.icon, Icon::Information);
        QVERIFY2(box.text.contains(target) && box.text.contains(QStringLiteral("its old text was put back")),
                 qPrintable(box.text));
        QCOMPARE(readBytes(target), std::string("the new text"));
        // The backup is removed once its text is restored and the new save is done.
        QVERIFY(!QFileInfo::exists(path(backup)));
    }

    void saveAsWhereNoFileCanBeCreatedSaysSo() {
        if (!runningAsRoot()) QSKIP("a read-only mount needs root");
        QTemporaryDir view;
        // A read-only view of dir_, where no file can be created.
        ScopedMount mount = ScopedMount::readOnlyBind(dir_->path(), view.path());
        if (mount.failed()) QSKIP(qPrintable(mount.error()));
        const QString target = view.filePath("new.txt");
        setEditorText("text");
        prompts_->answerNextFileDialog(target);

        runCommand([] { trigger("N14"); });

        expectStandardErrorBox(
            QStringLiteral("Cannot create file %1\nFolder %2: Read-only file system.").arg(target, view.path()));
        // Even though the file could not be created, the chosen name becomes current, as the test
        // expects.
        QCOMPARE(Uwens->currentFileName(), target);
        // Nothing was written through the view into the folder beneath it.
        QVERIFY(!QFileInfo::exists(path("new.txt")));
    }

    // A file the editor could not show whole is no file to save to: Save
    // asks where to write rather than cutting it. A failed Open keeps the
    // previous file, as a cancelled one does.
    void saveAfterAnOpenThatShowedNotAllOfTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("previousFile");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("saveAsks");
        // 1025 bytes, one over the small editor's capacity.
        const QByteArray big(int(kSmallCapacity) + 1, 'x');
        // The length includes the zero after "text", so the open shows only "text".
        const QByteArray cut("text\0after the zero", 19);
        const QByteArray utf16("\xff\xfe" "a\0b\0", 6);
        const QString tooLarge = QStringLiteral("Text exceeds memo capacity.");
        QTest::newRow("over the capacity, no file before") << big << false << tooLarge << true;
        // Here the open fails outright and the previous file stays current, so Save writes "note"
        // into it without asking.
        QTest::newRow("over the capacity, a file before") << big << true << tooLarge << false;
        QTest::newRow("cut at a zero byte") << cut << false << QString() << true;
        // A cut open succeeds in part and clears the current file, even when one existed, so Save
        // asks.
        QTest::newRow("cut at a zero byte, a file before") << cut << true << QString() << true;
        QTest::newRow("UTF-16, cut after its first character") << utf16 << false << QString() << true;
    }
    void saveAfterAnOpenThatShowedNotAllOfTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(bool, previousFile);
        QFETCH(QString, box);
        QFETCH(bool, saveAsks);
        makeWindows(kSmallCapacity);
        const QString opened = path("archive.txt");
        const QString previous = path("previous.txt");
        writeBytes(opened, file.toStdString());
        writeBytes(previous, "previous");
        if (previousFile) makeCurrentFile(previous);

        openThroughTheMenu(opened);
        if (box.isEmpty())
            QCOMPARE(prompts_->messages.size(), 0);
        else
            expectStandardErrorBox(box);
        // Removes the open's box, so the save's own recording starts from zero.
        prompts_->clear();
        editor()->setText8("note");
        // Cancels the save dialog, so in the asking rows nothing is written.
        prompts_->answerNextFileDialog(std::nullopt);
        runCommand([] { trigger("N5"); });

        QCOMPARE(prompts_->fileDialogs.size(), saveAsks ? 1 : 0);
        if (saveAsks) QCOMPARE(prompts_->fileDialogs.first().kind, FileDialogRequest::Kind::Save);
        // In every row the opened file stays as it was on disk.
        QCOMPARE(readBytes(opened), file.toStdString());
        QCOMPARE(readBytes(previous), std::string(saveAsks ? "previous" : "note"));
        if (!saveAsks) prompts_->fileDialogs.clear();  // the answer prepared for a dialog that never came
    }

    // The window saving as a user who is not root: where a plain write would
    // succeed, so must the save, and the file keeps its owner and group.
    void unprivilegedSaves_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<QString>("box");
        // A root-owned file with mode 0664 and group nogroup: nobody writes through the group bit,
        // but cannot add files to a 0755 root folder, so the save has to work without a new file
        // beside it.
        QTest::newRow("writable file in a folder nobody may add to") << 0755 << true << 0u << QString();
        // Owner 1234 in a sticky, world-writable folder: nobody may create files there but may not
        // rename or delete another user's file.
        QTest::newRow("another user's group-writable file in a sticky folder")
            << 01777 << true << 1234u << QString();
        QTest::newRow("new file in a folder nobody may add to")
            << 0755 << false << 0u << QStringLiteral("Cannot create file %1\nFolder %2: %3.");
    }
    void unprivilegedSaves() {
        QFETCH(int, folderMode);
        QFETCH(bool, fileExists);
        QFETCH(uint, owner);
        QFETCH(QString, box);
        if (!runningAsRoot()) QSKIP("saving as another user needs root to become one");
        const QString target = path("shared.txt");
        if (fileExists) QVERIFY(writeOwnedFile(target, "old text", owner, 0664));
        QVERIFY(setMode(dir_->path(), folderMode));
        if (fileExists) makeCurrentFile(target);  // opened before: Save writes without asking
        setEditorText("new text");
        // Only the new-file row goes through the dialog; the others save to the file opened
        // earlier.
        if (!fileExists) prompts_->answerNextFileDialog(target);
        {
            // Root comes back at the end of the block, before the checks read the files.
            ScopedUnprivilegedUser nobody;
            QVERIFY(nobody.ok());
            runCommand([] { trigger("N5"); });
        }

        if (box.isEmpty()) {
            QCOMPARE(prompts_->messages.size(), 0);
            QCOMPARE(readBytes(target), std::string("new text"));
            QFileInfo info(target);
            QCOMPARE(info.ownerId(), owner);
            // The group stays nogroup, the group writeOwnedFile gave the file.
            QCOMPARE(info.groupId(), kNogroup);
        } else {
            // The system's own error text for EACCES, in the current locale, completes the
            // message.
            expectStandardErrorBox(box.arg(target, dir_->path(), QString::fromLocal8Bit(std::strerror(EACCES))));
            QVERIFY(!QFileInfo::exists(target));
        }
        // The save leaves nothing else in the folder, such as a temporary file or a backup.
        QCOMPARE(entryNames(dir_->path()), fileExists ? QStringList{"shared.txt"} : QStringList{});
    }

    void anEncodedTextSurvivesSaveAndOpenAndDecodes() {
        // Bytes above 127 plus CR LF, a tab and a control byte, so the round trip covers more than
        // plain letters.
        const std::string plain("\xcf\xf0\xe8\xe2\xe5\xf2\r\nline two\twith tab \x01\xff end");
        setEditorText(plain);
        runCommand([] { trigger("N9"); });
        const std::string encoded = editor()->text8();
        // The test expects the text to change, with no message shown.
        QVERIFY(encoded != plain);
        QCOMPARE(prompts_->messages.size(), 0);

        prompts_->answerNextFileDialog(path("encoded.txt"));
        runCommand([] { trigger("N14"); });
        // The changed bytes reach the disk exactly as the editor holds them.
        QCOMPARE(readBytes(path("encoded.txt")), encoded);

        // The editor still holds text, so Open asks first; Yes lets it go on.
        prompts_->answerNextMessage(Answer::Yes);
        openThroughTheMenu(path("encoded.txt"));
        QCOMPARE(editor()->text8(), encoded);
        // The count after opening equals the changed text's length in bytes.
        QCOMPARE(statusText(), countText(int(encoded.size())));

        runCommand([] { trigger("N10"); });
        // The text returns to the original bytes exactly.
        QCOMPARE(editor()->text8(), plain);
        QCOMPARE(prompts_->messages.size(), 1);  // the Open question only
    }
};

int main(int argc, char** argv) {
    // The program's own application object: it turns escaping failures into
    // the standard error box.
    orvelin::platform::Application app(argc, argv);
    // Made after the application object, which the windows and the prompts need before they are
    // created.
    FileCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_commands.moc"
