// The real message boxes and file dialogs on a Wayland desktop, where the
// compositor may draw no title bars (weston) and Qt draws them itself: every
// box the main window's commands bring up carries its own caption in the
// title bar Qt draws (which shows the window's title), and is declared the
// main window's own, so that the compositor keeps it over the main window.
// Run by test_desktop_wayland.sh inside weston; skipped on other platforms.
// With ORVELIN_WAYLAND_SHOTS=folder and ORVELIN_WAYLAND_SHOT_DISPLAY=:N (the
// X display weston runs in) each box is also photographed there, as
// <row>-<n>.png (the README's picture of a box on Wayland is one of them).

#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

using namespace orvelin::testing;
namespace ui = orvelin::platform;

namespace {

constexpr int kTimeoutMs = 10000;

QString testFolder;  // where the files the commands meet are

// What a box showed while it was up.
struct SeenBox {
    QString kind;   // "message" or "file"
    QString title;  // the window's title, which Qt's title bar shows
    QString owner;  // the window it was declared to belong to
    int titleBarHeight = 0;
    QString text;   // a message box's text
};

QString nameOf(const QWindow* window) {
    if (!window) return QStringLiteral("none");
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->windowHandle() == window)
            return candidate->objectName().isEmpty() ? QString::fromLatin1(candidate->metaObject()->className())
                                                     : candidate->objectName();
    return QStringLiteral("another window");
}

void photograph(int index) {
    const QString folder = qEnvironmentVariable("ORVELIN_WAYLAND_SHOTS");
    const QString display = qEnvironmentVariable("ORVELIN_WAYLAND_SHOT_DISPLAY");
    if (folder.isEmpty() || display.isEmpty()) return;
    // Let the compositor show the frame the box has just drawn, and the
    // windows it fades out (the accepted dialog, a closed box) go.
    QTest::qWait(1000);
    // Named after the test row's Latin words and the box's place in it:
    // "open-over-a-text-0.png".
    QString row = QString::fromUtf8(QTest::currentDataTag()).toLower();
    row.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    row.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    const QString name = QStringLiteral("%1/%2-%3.png").arg(folder, row).arg(index);
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"), name});
}

// Answers the boxes that come up, one scripted step per box, and records what
// each showed. A step gets the box and closes it.
class BoxAnswerer : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    explicit BoxAnswerer(QList<Step> steps) : steps_(std::move(steps)) {
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(20);
    }

    QList<SeenBox> seen;
    bool done() const { return steps_.isEmpty(); }

private:
    void look() {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == last_ || steps_.isEmpty()) return;
        QWindow* handle = box->windowHandle();
        // Shown and drawn, with its title bar.
        if (!box->isVisible() || !handle || !handle->isExposed()) return;
        last_ = box;
        SeenBox entry;
        entry.kind = box->inherits("QFileDialog")  ? QStringLiteral("file")
                     : box->inherits("QMessageBox") ? QStringLiteral("message")
                                                    : QStringLiteral("window");
        entry.title = handle->title();
        entry.owner = nameOf(handle->transientParent());
        entry.titleBarHeight = handle->frameMargins().top();
        if (auto* message = qobject_cast<QMessageBox*>(box)) entry.text = message->text();
        seen.append(entry);
        photograph(shots_++);
        const Step step = steps_.takeFirst();
        step(box);
    }

    QList<Step> steps_;
    QTimer poll_;
    QPointer<QWidget> last_;
    int shots_ = 0;
};

void press(QWidget* box, QMessageBox::StandardButton which) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        if (QAbstractButton* button = message->button(which)) {
            button->click();
            return;
        }
    }
    qWarning("no such button on the box");
    box->close();
}

BoxAnswerer::Step pressing(QMessageBox::StandardButton which) {
    return [which](QWidget* box) { press(box, which); };
}

BoxAnswerer::Step choosing(const QString& path) {
    return [path](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        if (!dialog) {
            qWarning("a file dialog was expected");
            box->close();
            return;
        }
        // Into the name field, as typed there, then Open or Save.
        const QString typed = QDir(testFolder).filePath(path);
        if (auto* field = qobject_cast<QLineEdit*>(dialog->focusWidget()))
            field->setText(typed);
        else
            dialog->selectFile(typed);
        static_cast<QDialog*>(dialog)->accept();
    };
}

// Its close box, as for the About window, which has no buttons.
BoxAnswerer::Step closing() {
    return [](QWidget* box) { box->close(); };
}

BoxAnswerer::Step cancelling() {
    return [](QWidget* box) {
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
    };
}

QAction* action(const char* name) { return control<QAction>(Uwens, name); }

}  // namespace

class WaylandBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("needs a Wayland desktop (test_desktop_wayland.sh starts one)");
        QVERIFY(files_.isValid());
        testFolder = files_.path();
    }
    void init() {
        forms_ = std::make_unique<FormsFixture>();
        // The real boxes, not the fixture's recording ones.
        real_ = std::make_unique<ui::ScopedPrompts>(desktop_);
        forms_->acceptCode();
        QVERIFY(QTest::qWaitFor([] { return !Trivor->isVisible(); }, kTimeoutMs));
    }
    void cleanup() {
        real_.reset();
        forms_.reset();
    }

    void everyBoxShowsItsOwnCaptionOverTheMainWindow_data();
    void everyBoxShowsItsOwnCaptionOverTheMainWindow();

private:
    ui::DesktopPrompts desktop_;
    std::unique_ptr<FormsFixture> forms_;
    std::unique_ptr<ui::ScopedPrompts> real_;
    QTemporaryDir files_;
};

Q_DECLARE_METATYPE(std::function<void()>)
Q_DECLARE_METATYPE(QList<BoxAnswerer::Step>)

void WaylandBoxesTest::everyBoxShowsItsOwnCaptionOverTheMainWindow_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QString>("existingFile");  // made before the command, in the test's folder
    QTest::addColumn<QList<BoxAnswerer::Step>>("answers");
    QTest::addColumn<QStringList>("captions");  // "" for a file dialog: its own title, whatever the locale

    QTest::newRow("decode of a text never encoded: Ошибка")
        << QByteArray("N10") << QStringLiteral("plain text") << QString()
        << QList<BoxAnswerer::Step>{pressing(QMessageBox::Ok)}
        << QStringList{QStringLiteral("Ошибка")};
    QTest::newRow("open over a text: Информация, Open dialog, Ошибка")
        << QByteArray("N4") << QStringLiteral("text") << QString()
        << QList<BoxAnswerer::Step>{pressing(QMessageBox::Yes), choosing(QStringLiteral("nowhere.txt")),
                                    pressing(QMessageBox::Ok)}
        << QStringList{QStringLiteral("Информация"), QString(), QStringLiteral("Ошибка")};
    QTest::newRow("save as over a file: Save dialog, Информация")
        << QByteArray("N14") << QStringLiteral("text") << QStringLiteral("there.txt")
        << QList<BoxAnswerer::Step>{choosing(QStringLiteral("there.txt")), pressing(QMessageBox::No)}
        << QStringList{QString(), QStringLiteral("Информация")};
    QTest::newRow("save as into no folder: Save dialog, the standard error box")
        << QByteArray("N14") << QStringLiteral("text") << QString()
        << QList<BoxAnswerer::Step>{choosing(QStringLiteral("no-folder/x.txt")), pressing(QMessageBox::Ok)}
        << QStringList{QString(), ui::applicationTitle(QCoreApplication::applicationFilePath())};
    QTest::newRow("about: О программе")
        << QByteArray("N7") << QString() << QString() << QList<BoxAnswerer::Step>{closing()}
        << QStringList{QStringLiteral("О программе")};
    QTest::newRow("open cancelled: Open dialog")
        << QByteArray("N4") << QString() << QString() << QList<BoxAnswerer::Step>{cancelling()}
        << QStringList{QString()};
}

void WaylandBoxesTest::everyBoxShowsItsOwnCaptionOverTheMainWindow() {
    QFETCH(QByteArray, command);
    QFETCH(QString, editorText);
    QFETCH(QString, existingFile);
    QFETCH(QList<BoxAnswerer::Step>, answers);
    QFETCH(QStringList, captions);

    if (!existingFile.isEmpty()) {
        QFile file(files_.filePath(existingFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    forms_->putText(editorText.toStdString());
    BoxAnswerer answerer(answers);
    action(command.constData())->trigger();
    QVERIFY2(QTest::qWaitFor([&] { return answerer.done(); }, kTimeoutMs), "a box did not come up");
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(answerer.seen.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        const SeenBox& box = answerer.seen.at(i);
        const QString where = QStringLiteral("box %1 (%2, \"%3\")").arg(i).arg(box.kind, box.title);
        if (captions.at(i).isEmpty()) {
            QVERIFY2(box.kind == QLatin1String("file"), qPrintable(where));
            QVERIFY2(!box.title.isEmpty() && box.title != Uwens->windowTitle(), qPrintable(where));
        } else {
            QVERIFY2(box.kind != QLatin1String("file"), qPrintable(where));
            QVERIFY2(box.title == captions.at(i), qPrintable(where + QStringLiteral(" text: ") + box.text));
        }
        QVERIFY2(box.owner == QLatin1String("Uwens"), qPrintable(where + QStringLiteral(" over ") + box.owner));
        // Qt draws the title bar itself where the compositor draws none.
        QVERIFY2(box.titleBarHeight > 0, qPrintable(where + QStringLiteral(": no title bar")));
    }
}

int main(int argc, char** argv) {
    orvelin::platform::Application application(argc, argv);
    WaylandBoxesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_wayland_boxes.moc"
