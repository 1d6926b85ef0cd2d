// The windows' layout as designed: the dialog's fixed client area with every
// control inside it, the main window's bars and editor, the editor taking the
// space when maximised. Saves a picture of each window for a reviewer.

#include "forms_fixture.h"
#include "support/contrast.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "forms/Code3.h"
#include "platform/ui/application.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <cmath>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

using namespace orvelin::testing;

namespace {

// Writes a PNG named after the window into ORVELIN_SCREENSHOT_DIR, creating that directory first.
// grab() renders the widget itself, so the picture holds the client area without the window
// manager's frame.
void savePicture(QWidget* window, const QString& name) {
    const QDir dir(QStringLiteral(ORVELIN_SCREENSHOT_DIR));
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    QVERIFY(window->grab().save(dir.filePath(name + QStringLiteral(".png"))));
}

// On Windows the border is fixed (only maximising grows the window); on X11,
// whose window managers maximise only a window they may resize, the designed
// size is the smallest the window takes.
void expectDesignedSizeKept(const QSize& designed) {
    // The minimum equals the designed size on every platform; only the maximum differs between
    // them.
    QCOMPARE(Uwens->minimumSize(), designed);
#if defined(Q_OS_WIN)
    QCOMPARE(Uwens->maximumSize(), designed);
#else
    QCOMPARE(Uwens->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
#endif
}

}  // namespace

// The slots check the windows Trivor, Uwens and FH as the fixture builds them: their sizes, flags,
// texts, fonts and control names, and they also write pictures of them.
class WindowLayoutTest : public FormsTestCase {
    Q_OBJECT

private slots:
    void dialogHoldsItsControlsInFixedClientArea();
    void mainWindowClientAreaHoldsBarsAndEditor();
    void toolBarButtonsInOrderWithoutFocus();
    void maximisedEditorFillsTheSpace();
    void savesPicturesOfTheWorkingMainWindow();
    void formsUseTheMetricCompatibleFace();
    void startNoticeIsReadableWhileEditorIsDisabled();
    void everyControlCarriesItsName_data();
    void everyControlCarriesItsName();
};

void WindowLayoutTest::dialogHoldsItsControlsInFixedClientArea() {
    savePicture(Trivor, QStringLiteral("session-code-dialog"));
    // 322 x 116 is the dialog's designed size. Equal minimum and maximum sizes mean it cannot be
    // resized.
    QCOMPARE(Trivor->size(), QSize(322, 116));
    QCOMPARE(Trivor->minimumSize(), Trivor->maximumSize());
    QVERIFY(Trivor->windowTitle().isEmpty());
    const Qt::WindowFlags flags = Trivor->windowFlags();
    // Only a close box is offered, with no minimise or maximise button.
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    const QRect client = Trivor->rect();
    QLabel* const label1 = control<QLabel>(Trivor, "Label1");
    QLabel* const label2 = control<QLabel>(Trivor, "Label2");
    // Each of the four controls lies wholly inside the client rectangle and carries the same
    // length hint. The class name in the failure message tells which control failed.
    for (QWidget* each : {static_cast<QWidget*>(label1), static_cast<QWidget*>(label2),
                          static_cast<QWidget*>(codeField()), static_cast<QWidget*>(acceptButton())}) {
        QVERIFY2(client.contains(each->geometry()), qPrintable(each->metaObject()->className()));
        QCOMPARE(each->toolTip(), QStringLiteral("Не менее 6 и не более 10 символов"));
    }
    QVERIFY(!label1->geometry().intersects(label2->geometry()));
    // Password echo keeps the typed code hidden. The second picture shows the field after seven
    // characters have been typed.
    QCOMPARE(codeField()->echoMode(), QLineEdit::Password);
    forms_->typeCode(QStringLiteral("secret7"));
    savePicture(Trivor, QStringLiteral("session-code-dialog-typed"));
}

// The menu bar sits above the designed client area of 770 x 524.
void WindowLayoutTest::mainWindowClientAreaHoldsBarsAndEditor() {
    QMenuBar* const menuBar = control<QMenuBar>(Uwens, "aiu1");
    // The menu bar's height depends on the platform style, so every position is computed from it.
    // For a bar 21 high, the window is 770 x 545, the tool bar starts at y 21, and the editor
    // starts at y 48 with height 524 - 27 - 19 = 478.
    const int menuHeight = menuBar->height();
    QCOMPARE(Uwens->size(), QSize(770, 524 + menuHeight));
    expectDesignedSizeKept(Uwens->size());
    QVERIFY(Uwens->windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(control<QToolBar>(Uwens, "ToolBar1")->geometry(), QRect(0, menuHeight, 770, 27));
    // The 19-pixel status bar is pinned to the bottom edge, so its top is the window height minus
    // 19.
    QCOMPARE(control<QStatusBar>(Uwens, "StatusBar1")->geometry(), QRect(0, Uwens->height() - 19, 770, 19));
    QCOMPARE(mainEditor()->geometry(), QRect(0, menuHeight + 27, 770, 524 - 27 - 19));
    QCOMPARE(control<QLabel>(Uwens, "StatusPanel0")->width(), 300);
    QCOMPARE(Uwens->windowTitle(), QStringLiteral("Orvelin 2.1"));
    QStringList menus;
    // The menu titles are read from the bar's actions in order, so a menu moved or renamed fails
    // the comparison.
    for (QAction* action : menuBar->actions()) menus << action->text();
    QCOMPARE(menus, (QStringList{QStringLiteral("Файл"), QStringLiteral("Правка"), QStringLiteral("Language"),
                                 QStringLiteral("О программе")}));
    savePicture(Uwens, QStringLiteral("main-window-waiting"));
}

void WindowLayoutTest::toolBarButtonsInOrderWithoutFocus() {
    QStringList hints;
    int lastRight = -1;
    // The buttons are walked in this order, and each left edge must lie right of the previous
    // right edge, so they stand left to right with no overlap. lastRight starts at -1 so that a
    // first button at x 0 passes. NoFocus means a click on a button leaves keyboard focus where it
    // was.
    for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton4", "ToolButton5", "ToolButton7", "ToolButton8"}) {
        const QToolButton* button = control<QToolButton>(Uwens, name);
        hints << button->toolTip();
        QVERIFY(button->geometry().left() > lastRight);
        lastRight = button->geometry().right();
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(hints, (QStringList{QStringLiteral("Открыть"), QStringLiteral("Сохранить"), QStringLiteral("Копировать"),
                                 QStringLiteral("Вставить"), QStringLiteral("Кодировать"),
                                 QStringLiteral("Декодировать")}));
}

void WindowLayoutTest::maximisedEditorFillsTheSpace() {
    const QSize designed = Uwens->size();
    // When maximised, the frame, not the client, must match the primary screen's available
    // geometry. The editor then takes the full width and all the height between the 27-pixel tool
    // bar and the 19-pixel status bar.
    Uwens->showMaximized();
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    QTRY_COMPARE(Uwens->frameGeometry().size(), available);
    const int menuHeight = control<QMenuBar>(Uwens, "aiu1")->height();
    QCOMPARE(mainEditor()->geometry(),
             QRect(0, menuHeight + 27, Uwens->width(), Uwens->height() - menuHeight - 27 - 19));

    // Restoring must bring back the designed size with the same limits, which shows that
    // maximising changed neither.
    Uwens->showNormal();
    QTRY_COMPARE(Uwens->size(), designed);
    expectDesignedSizeKept(designed);
}

void WindowLayoutTest::savesPicturesOfTheWorkingMainWindow() {
    forms_->acceptCode();
    // The text is passed as 8-bit bytes with a CRLF break: an ASCII line, then a line of high
    // bytes, so the picture shows the editor drawing both.
    forms_->putText("The quick brown fox jumps over the lazy dog.\r\n"
                    "\xD1\xfa\xe5\xf8\xfc \xe6\xe5 \xe5\xf9\xb8 \xfd\xf2\xe8\xf5 \xec\xff\xe3\xea\xe8\xf5 "
                    "\xf4\xf0\xe0\xed\xf6\xf3\xe7\xf1\xea\xe8\xf5 \xe1\xf3\xeb\xee\xea.");
    savePicture(Uwens, QStringLiteral("main-window-working"));
    control<QAction>(Uwens, "N9")->trigger();
    savePicture(Uwens, QStringLiteral("main-window-encoded"));
    const int menuHeight = control<QMenuBar>(Uwens, "aiu1")->height();
    QMenu* const file = control<QMenu>(Uwens, "N1");
    // The menus are opened with popup() at points under the bar, File at x 0 and Edit at x 40, and
    // are waited for until exposed so that grab() pictures a shown window. Each menu is hidden
    // before the next one opens.
    file->popup(Uwens->mapToGlobal(QPoint(0, menuHeight)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    savePicture(file, QStringLiteral("menu-file"));
    file->hide();
    QMenu* const edit = control<QMenu>(Uwens, "Edit");
    edit->popup(Uwens->mapToGlobal(QPoint(40, menuHeight)));
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    savePicture(edit, QStringLiteral("menu-edit"));
    edit->hide();
}

// Liberation Sans has the widths of the sans faces the forms were laid out
// with, so their texts wrap and fit as designed.
void WindowLayoutTest::formsUseTheMetricCompatibleFace() {
    // The face depends on the machine's installed fonts, so its absence skips the test instead of
    // failing it.
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QSKIP("Liberation Sans (fonts-liberation2) is not installed");
    for (QWidget* window : {static_cast<QWidget*>(Trivor), static_cast<QWidget*>(Uwens)})
        QCOMPARE(QFontInfo(window->font()).family(), QStringLiteral("Liberation Sans"));
}

// The notice is the one instruction that matters before a code is given: its
// text stands out from the background (WCAG contrast of 4.5:1 or more) while
// the editor takes no input.
void WindowLayoutTest::startNoticeIsReadableWhileEditorIsDisabled() {
    QVERIFY(!mainEditor()->isEnabled());
    // The background is sampled 4 pixels in from the bottom-left corner. The top 60 rows of the
    // left half are then scanned for the darkest and lightest luminance, and whichever lies
    // farther from the background is taken as the text. For example, with a background of 0.9, a
    // darkest of 0.1 and a lightest of 0.95, the gap 0.8 beats 0.05, so the text is 0.1.
    const QImage picture = mainEditor()->grab().toImage();
    const QRgb background = picture.pixel(4, picture.height() - 4);
    // Both extremes start at the background's value, so a notice that draws nothing leaves the
    // text equal to the background.
    double darkest = relativeLuminance(background), lightest = darkest;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < picture.width() / 2; ++x) {
            const double l = relativeLuminance(picture.pixel(x, y));
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    const double backgroundLuminance = relativeLuminance(background);
    const double text = std::abs(darkest - backgroundLuminance) > std::abs(lightest - backgroundLuminance) ? darkest
                                                                                                            : lightest;
    const double contrast = contrastRatio(text, backgroundLuminance);
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1:1").arg(contrast, 0, 'f', 2)));
}

// Each control is found by its form's name, in the window it belongs to and
// of the kind the form gives it; a name missing or misspelt is caught here
// even where no other test reaches that control.
void WindowLayoutTest::everyControlCarriesItsName_data() {
    // There is one row per control, tagged "window.name", for example "Uwens.N11". The name is not
    // a column; the test reads it back from the tag. Label1 and Label2 appear in both Trivor and
    // FH, yet their tags stay distinct through the window prefix.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("kind");
    const QList<QPair<QString, QStringList>> mainWindow = {
        {QStringLiteral("QMenuBar"), {QStringLiteral("aiu1")}},
        {QStringLiteral("QMenu"), {QStringLiteral("N1"), QStringLiteral("Edit"), QStringLiteral("N2")}},
        {QStringLiteral("QAction"),
         {QStringLiteral("N4"), QStringLiteral("N5"), QStringLiteral("N14"), QStringLiteral("N11"), QStringLiteral("N3"),
          QStringLiteral("Past_Menu"), QStringLiteral("N9"), QStringLiteral("N10"), QStringLiteral("N6"),
          QStringLiteral("English2"), QStringLiteral("N7")}},
        {QStringLiteral("QToolBar"), {QStringLiteral("ToolBar1")}},
        {QStringLiteral("QToolButton"),
         {QStringLiteral("ToolButton1"), QStringLiteral("ToolButton2"), QStringLiteral("ToolButton4"),
          QStringLiteral("ToolButton5"), QStringLiteral("ToolButton7"), QStringLiteral("ToolButton8")}},
        {QStringLiteral("EightBitEdit"), {QStringLiteral("SMT")}},
        {QStringLiteral("QStatusBar"), {QStringLiteral("StatusBar1")}},
        {QStringLiteral("QLabel"), {QStringLiteral("StatusPanel0")}},
    };
    const QList<QPair<QString, QStringList>> dialog = {
        {QStringLiteral("QLabel"), {QStringLiteral("Label1"), QStringLiteral("Label2")}},
        {QStringLiteral("QLineEdit"), {QStringLiteral("MaskEdit1")}},
        {QStringLiteral("QPushButton"), {QStringLiteral("Button1")}},
    };
    const QList<QPair<QString, QStringList>> about = {
        {QStringLiteral("QFrame"), {QStringLiteral("Bevel1"), QStringLiteral("Bevel2")}},
        {QStringLiteral("QLabel"),
         {QStringLiteral("Label1"), QStringLiteral("Label2"), QStringLiteral("Label3"), QStringLiteral("Label4"),
          QStringLiteral("Label5")}},
        {QStringLiteral("QPlainTextEdit"), {QStringLiteral("Memo1")}},
    };
    for (const auto& [window, kinds] : {std::pair{QStringLiteral("Uwens"), mainWindow},
                                        std::pair{QStringLiteral("Trivor"), dialog},
                                        std::pair{QStringLiteral("FH"), about}})
        for (const auto& [kind, names] : kinds)
            for (const QString& name : names)
                QTest::newRow(qPrintable(window + QLatin1Char('.') + name)) << window << kind;
}

void WindowLayoutTest::everyControlCarriesItsName() {
    QFETCH(QString, window);
    QFETCH(QString, kind);
    // section(., 1) keeps everything after the first dot, so "FH.Memo1" gives "Memo1".
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char('.'), 1);
    // Any window string other than Uwens or Trivor picks FH. The objectName check next confirms
    // that the chosen object is the window the tag names.
    QObject* const owner = window == QLatin1String("Uwens")    ? static_cast<QObject*>(Uwens)
                           : window == QLatin1String("Trivor") ? static_cast<QObject*>(Trivor)
                                                               : static_cast<QObject*>(FH);
    QCOMPARE(owner->objectName(), window);
    // findChildren searches all descendants by object name, so nested controls are found too.
    // Requiring exactly one match catches a duplicated name as well as a missing one.
    const QList<QObject*> found = owner->findChildren<QObject*>(name);
    QCOMPARE(found.size(), 1);
    // inherits() matches class names through the meta-object, so a subclass of the expected kind
    // also passes. A kind such as EightBitEdit is only recognised if its class declares Q_OBJECT.
    QVERIFY2(found.front()->inherits(qPrintable(kind)), found.front()->metaObject()->className());
}

ORVELIN_FORMS_TEST_MAIN(WindowLayoutTest)
#include "test_window_layout.moc"
