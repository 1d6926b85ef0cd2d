// The About window: its texts, which double clicks react, the memo's caret,
// placement, modality and Escape.

#include "forms/Code3.h"
#include "platform/ui/application.h"
#include "platform/ui/placement.h"
#include "support/recording_prompts.h"
#include "support/window_controls.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <functional>

using orvelin::platform::Icon;
using orvelin::testing::control;
using orvelin::testing::RecordingPrompts;

namespace {

// The memo's expected text: three paragraphs joined by line feeds, so each becomes one block of
// the memo, with the leading spaces kept as part of each paragraph.
const QStringList kDescription = {
    QStringLiteral("     Orvelin - программа для кодирования (шифрования) текста."),
    QStringLiteral("     Для кодирования (зашифровки), при запуске программы необходимо ввести код на основе, "
                   "которого будет происходить кодирование текста. Затем копируете в окно программы текст, "
                   "который необходимо закодировать и нажимаете кнопку кодировать."),
    QStringLiteral("     Для декодирования (расшифровки), при запуске программы вводите код на основе, "
                   "которого происходило кодирование. Затем загружаете в программу текст и нажимаете "
                   "кнопку декодировать."),
};

// Runs `inspect` once the window's modal run has started, then closes the
// window as its close box would.
void whileShownModally(TFH* window, const std::function<void()>& inspect) {
    // Stays false if the modal run ends before the zero-delay timer fires; the check after exec
    // reports that case.
    bool inspected = false;
    // Posted before exec(), so it fires only once exec's event loop is running. Capturing
    // `inspect` and `inspected` by reference holds because exec() blocks until that loop ends.
    // Both timers have `window` as their context, so they are dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, window, [&] {
        inspect();
        inspected = true;
        window->close();
    });
    // Should the inspection fail half-way, still end the run.
    QTimer::singleShot(5000, window, [window] { window->close(); });
    // Returns once the window is closed, by the inspection timer or, at the latest, by the
    // five-second one.
    window->exec();
    QVERIFY2(inspected, "the modal run ended before the window was looked at");
}

// Sends the press straight to the memo's viewport, as its mouse handler
// receives it; a right press through the window system would also open the
// memo's context menu, which no one is there to close.
void pressInMemo(QPlainTextEdit* memo, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // Both `button` and `buttons` carry the pressed button, since during a press it is held down.
    // The global position is mapped from the viewport so both coordinates agree.
    QWidget* target = memo->viewport();
    QMouseEvent press(type, at, target->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void releaseInMemo(QPlainTextEdit* memo, Qt::MouseButton button, QPoint at) {
    QWidget* target = memo->viewport();
    // After a release no button is held any more, so `buttons` is NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Clicks `button` through its window, as the window system would deliver the
// click, so that a modal window elsewhere can block it.
void clickThroughWindow(QPushButton* button) {
    QWindow* window = button->window()->windowHandle();
    // QTest::mouseClick on a QWindow takes the top-level window's coordinates, so the button's
    // centre is mapped into them.
    const QPoint at = button->mapTo(button->window(), button->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

// characterCount() also counts the document's closing paragraph separator, so subtracting one
// gives the caret position at the end of the text.
int memoLength(const QPlainTextEdit* memo) { return memo->document()->characterCount() - 1; }

}  // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formCreateSetsTheTexts();
    void windowHasTheFormsLook();
    void textsFitTheirPlaces();
    void doubleClickOnMarginShowsCreationBoxWithoutOwner_data();
    void doubleClickOnMarginShowsCreationBoxWithoutOwner();
    void doubleClickInsideFrameShowsNothing_data();
    void doubleClickInsideFrameShowsNothing();
    void pressInMemoLeavesCaretAtEndUnselected_data();
    void pressInMemoLeavesCaretAtEndUnselected();
    void dragAfterPressStillSelects();
    void firstShowingIsCentredOverMainForm();
    void laterShowingKeepsMovedPosition();
    void isModalWithMemoFocusedAndEscapeIgnored();
    void closingReactivatesPreviousWindow();
    void savesScreenshot();

private:
    QLabel* label(const char* name) const { return control<QLabel>(about_.get(), name); }
    QFrame* bevel(const char* name) const { return control<QFrame>(about_.get(), name); }
    QPlainTextEdit* descriptionMemo() const { return control<QPlainTextEdit>(about_.get(), "Memo1"); }

    QScopedPointer<QWidget> mainForm_;    // stands in for the session code dialog
    QScopedPointer<QWidget> mainWindow_;  // stands in for the main window
    // Child of the main window. Clicking it shows whether the About window's modality blocks input
    // to other windows.
    QPushButton* mainWindowButton_ = nullptr;
    // Also reachable through the global FH while it exists.
    QScopedPointer<TFH> about_;
};

// The same start-up order as the program's: main form, main window, About.
void AboutWindowTest::initTestCase() {
    mainForm_.reset(new QWidget);
    orvelin::platform::application()->registerForm(mainForm_.get());
    mainWindow_.reset(new QWidget);
    orvelin::platform::application()->registerForm(mainWindow_.get());
    mainWindowButton_ = new QPushButton(QStringLiteral("probe"), mainWindow_.get());
    // Only the main window is shown. The main form stays hidden, but its geometry still decides
    // where the About window is centred.
    mainWindow_->show();
}

void AboutWindowTest::init() {
    // Set again before every test, because a test may move windows and each test must start from
    // the same places.
    mainForm_->setGeometry(900, 500, 322, 116);
    mainWindow_->setGeometry(20, 20, 770, 524);
    // The main window must be active beforehand, so that the tests can see activation go to the
    // About window and come back.
    mainWindow_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow_.get()));
    about_.reset(new TFH);
    // The form is published through FH as start-up does. cleanup() clears FH before deleting the
    // form, so FH never points at a deleted window.
    FH = about_.get();
}

void AboutWindowTest::cleanup() {
    FH = nullptr;
    about_.reset();
}

void AboutWindowTest::formCreateSetsTheTexts() {
    TFH& about = *about_;
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(label("Label1")->text(), QStringLiteral("Orvelin"));
    QCOMPARE(label("Label2")->text(), QStringLiteral("Версия: 2.1"));
    QVERIFY(label("Label3")->text().startsWith(QStringLiteral("Автор: ")));
    QVERIFY(label("Label4")->text().startsWith(QStringLiteral("E-mail: ")));
    const QStringList notice = label("Label5")->text().split(QLatin1Char('\n'));
    // The notice holds exactly three lines, none of them blank.
    QCOMPARE(notice.size(), 3);
    for (const QString& line : notice) QVERIFY(!line.trimmed().isEmpty());
    // The licence the package's copyright file and AppStream data name.
    QVERIFY(notice.first().contains(QStringLiteral("Orvelin Freeware")));
    QCOMPARE(descriptionMemo()->toPlainText(), kDescription.join(QLatin1Char('\n')));
    // blockCount counts paragraphs, not wrapped lines, so three blocks means no stray line breaks
    // were added to the text.
    QCOMPARE(descriptionMemo()->blockCount(), 3);
}

void AboutWindowTest::windowHasTheFormsLook() {
    TFH& about = *about_;
    QCOMPARE(about.size(), QSize(401, 321));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(about.palette().color(QPalette::Window), QColor(255, 251, 240));
    // The memo's base colour matches the window's, so the memo blends into the form.
    QCOMPARE(descriptionMemo()->palette().color(QPalette::Base), QColor(255, 251, 240));
    QCOMPARE(about.font().pixelSize(), 11);
    QVERIFY(label("Label1")->font().bold());

    // Positions are in the window's coordinates. Bevel1 leaves an 8-pixel margin on every side:
    // 401 − (8 + 385) = 8 and 321 − (8 + 305) = 8. The double-click tests use that margin.
    QCOMPARE(bevel("Bevel1")->geometry(), QRect(8, 8, 385, 305));
    QCOMPARE(bevel("Bevel2")->geometry(), QRect(16, 88, 366, 26));
    QCOMPARE(descriptionMemo()->geometry(), QRect(16, 192, 369, 113));
    const QList<QPair<QLabel*, QPoint>> labels = {{label("Label1"), {16, 16}}, {label("Label2"), {16, 40}},
                                                  {label("Label3"), {16, 64}}, {label("Label4"), {16, 88}},
                                                  {label("Label5"), {16, 132}}};
    for (const auto& [label, at] : labels) {
        QCOMPARE(label->pos(), at);
        // A label narrower than its size hint would show its text cut off.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName() + " is cut"));
    }
    QCOMPARE(label("Label1")->height(), 13);
    QCOMPARE(label("Label5")->size(), label("Label5")->sizeHint());

    QVERIFY(descriptionMemo()->isReadOnly());
    QCOMPARE(descriptionMemo()->frameShape(), QFrame::NoFrame);
    QCOMPARE(descriptionMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(descriptionMemo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(descriptionMemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Over the read-only text the pointer stays an arrow rather than a text cursor.
    QCOMPARE(descriptionMemo()->viewport()->cursor().shape(), Qt::ArrowCursor);

    // The memo is the only control that takes the focus.
    for (QWidget* child : about.findChildren<QWidget*>()) {
        // findChildren searches recursively, so the memo's viewport and scroll bars are found too.
        // Because they descend from the memo, they are exempt.
        const bool inMemo = child == descriptionMemo() || descriptionMemo()->isAncestorOf(child);
        if (!inMemo) QCOMPARE(child->focusPolicy(), Qt::NoFocus);
    }
}

// The memo has no scroll bars: text past its bottom could not be read.
void AboutWindowTest::textsFitTheirPlaces() {
    about_->show();
    QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
    // With scroll bars off, a maximum of 0 is the only sign that all the text fits.
    QCOMPARE(descriptionMemo()->verticalScrollBar()->maximum(), 0);
    QVERIFY(label("Label5")->geometry().bottom() < descriptionMemo()->y());
    for (QLabel* label : about_->findChildren<QLabel*>())
        QVERIFY2(label->geometry().right() < bevel("Bevel1")->geometry().right(), qPrintable(label->objectName()));
}

void AboutWindowTest::doubleClickOnMarginShowsCreationBoxWithoutOwner_data() {
    // Window coordinates, each inside the 8-pixel band outside Bevel1. For example, x 396 is past
    // Bevel1's right edge at 393, and y 317 is past its bottom edge at 313.
    QTest::addColumn<QPoint>("at");
    QTest::newRow("top-left corner") << QPoint(2, 2);
    QTest::newRow("left margin") << QPoint(4, 150);
    QTest::newRow("right margin") << QPoint(396, 100);
    QTest::newRow("bottom margin") << QPoint(200, 317);
}

void AboutWindowTest::doubleClickOnMarginShowsCreationBoxWithoutOwner() {
    QFETCH(QPoint, at);
    // Collects the message boxes the code asks to show, so nothing appears on screen and the test
    // can inspect them afterwards.
    RecordingPrompts prompts;
    about_->show();
    QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
    QTest::mouseDClick(about_.get(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(prompts.messages.size(), 1);
    const auto& box = prompts.messages.first();
    QCOMPARE(box.text, QStringLiteral("Программа Orvelin создана в июле 2009 года."));
    QCOMPARE(box.caption, QStringLiteral("Information"));
    QCOMPARE(box.icon, Icon::Information);
    QCOMPARE(box.buttons, orvelin::platform::Buttons::Ok);
    // The box has no owner window and blocks none.
    QCOMPARE(box.owner, nullptr);
    QVERIFY(box.blocksNoWindow);
}

void AboutWindowTest::doubleClickInsideFrameShowsNothing_data() {
    QTest::addColumn<QString>("childName");
    QTest::addColumn<QPoint>("at");  // in the child's coordinates
    // One pixel inside the frame, which is x 9 in window coordinates: just past the margin where
    // double clicks do react.
    QTest::newRow("frame edge") << "Bevel1" << QPoint(1, 150);
    QTest::newRow("inside frame, off the labels") << "Bevel1" << QPoint(370, 20);
    QTest::newRow("line bevel") << "Bevel2" << QPoint(300, 24);
    QTest::newRow("bold label") << "Label1" << QPoint(5, 6);
    QTest::newRow("version label") << "Label2" << QPoint(5, 6);
    QTest::newRow("notice label") << "Label5" << QPoint(20, 20);
    QTest::newRow("memo") << "Memo1" << QPoint(50, 30);
}

void AboutWindowTest::doubleClickInsideFrameShowsNothing() {
    QFETCH(QString, childName);
    QFETCH(QPoint, at);
    RecordingPrompts prompts;
    about_->show();
    QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
    auto* child = about_->findChild<QWidget*>(childName);
    QVERIFY(child);
    // The memo's mouse events arrive at its viewport, so the double click is sent there.
    QWidget* target = child == descriptionMemo() ? descriptionMemo()->viewport() : child;
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(prompts.messages.size(), 0);
}

void AboutWindowTest::pressInMemoLeavesCaretAtEndUnselected_data() {
    // `at` is in the viewport's coordinates. `selectFirst` makes a selection before the press so
    // the test can see it cleared.
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("selectFirst");
    QTest::newRow("left, in a word") << QEvent::MouseButtonPress << Qt::LeftButton << QPoint(60, 5) << false;
    QTest::newRow("left, over a selection") << QEvent::MouseButtonPress << Qt::LeftButton << QPoint(60, 20) << true;
    QTest::newRow("right") << QEvent::MouseButtonPress << Qt::RightButton << QPoint(60, 20) << true;
    QTest::newRow("middle") << QEvent::MouseButtonPress << Qt::MiddleButton << QPoint(30, 40) << true;
    QTest::newRow("double, selects a word first") << QEvent::MouseButtonDblClick << Qt::LeftButton << QPoint(60, 5)
                                                  << false;
}

void AboutWindowTest::pressInMemoLeavesCaretAtEndUnselected() {
    QFETCH(QEvent::Type, type);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, at);
    QFETCH(bool, selectFirst);
    QPlainTextEdit* const memo = descriptionMemo();
    about_->show();
    QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
    if (selectFirst) {
        QTextCursor selection = memo->textCursor();
        // Anchor at 3, position at 40: a 37-character selection.
        selection.setPosition(3);
        selection.setPosition(40, QTextCursor::KeepAnchor);
        memo->setTextCursor(selection);
    }

    // The window system sends a plain press before a double-click event, so the double-click row
    // sends both.
    if (type == QEvent::MouseButtonDblClick) pressInMemo(memo, QEvent::MouseButtonPress, button, at);
    pressInMemo(memo, type, button, at);
    // Checked before the release: the caret moves as the press is handled.
    QCOMPARE(memo->textCursor().position(), memoLength(memo));
    QVERIFY(!memo->textCursor().hasSelection());
    releaseInMemo(memo, button, at);
    // The release must not move the caret back to where the mouse is.
    QCOMPARE(memo->textCursor().position(), memoLength(memo));
    QVERIFY(!memo->textCursor().hasSelection());
    // The presses must leave the read-only text unchanged.
    QCOMPARE(memo->toPlainText(), kDescription.join(QLatin1Char('\n')));
}

void AboutWindowTest::dragAfterPressStillSelects() {
    QPlainTextEdit* const memo = descriptionMemo();
    about_->show();
    QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
    // The press moves the caret to the end, yet a drag that follows must still select text.
    pressInMemo(memo, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(60, 5));
    QWidget* viewport = memo->viewport();
    const QPoint to(120, 30);
    // Moves carry NoButton as the button that changed and LeftButton as the one held.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    releaseInMemo(memo, Qt::LeftButton, to);
    QVERIFY(memo->textCursor().hasSelection());

    // And the keyboard selects from the caret.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End places the caret at the end; Shift+Home then selects back to the line's start. A
    // selection proves the keys act from the caret.
    QTest::keyClick(memo, Qt::Key_Home, Qt::ShiftModifier);
    QVERIFY(memo->textCursor().hasSelection());
}

void AboutWindowTest::firstShowingIsCentredOverMainForm() {
    // The main window is the active one; the main form decides the place.
    const QRect owner = mainForm_->frameGeometry();
    whileShownModally(about_.get(), [&] {
        QCOMPARE(about_->frameGeometry().topLeft(),
                 orvelin::platform::centredOver(owner, about_->frameGeometry().size()));
    });
}

void AboutWindowTest::laterShowingKeepsMovedPosition() {
    // Moved during the first run; the second run must show the window where it was left.
    whileShownModally(about_.get(), [&] { about_->move(37, 53); });
    QVERIFY(about_->isHidden());
    whileShownModally(about_.get(), [&] { QCOMPARE(about_->pos(), QPoint(37, 53)); });
}

void AboutWindowTest::isModalWithMemoFocusedAndEscapeIgnored() {
    int probeClicks = 0;
    connect(mainWindowButton_, &QPushButton::clicked, this, [&] { ++probeClicks; });
    whileShownModally(about_.get(), [&] {
        QCOMPARE(QApplication::activeModalWidget(), about_.get());
        QVERIFY(QTest::qWaitForWindowActive(about_.get()));
        QCOMPARE(QApplication::focusWidget(), descriptionMemo());

        // Goes through the window system, so the About window's modality can block the click; the
        // count staying at 0 shows it did.
        clickThroughWindow(mainWindowButton_);
        QCOMPARE(probeClicks, 0);

        QTest::keyClick(descriptionMemo(), Qt::Key_Escape);
        // Escape is sent both to the memo and to the window itself, and neither closes it.
        QTest::keyClick(about_.get(), Qt::Key_Escape);
        QVERIFY(about_->isVisible());
    });
    QVERIFY(about_->isHidden());
    // With the About window closed, the same click reaches the button.
    clickThroughWindow(mainWindowButton_);
    QCOMPARE(probeClicks, 1);
}

void AboutWindowTest::closingReactivatesPreviousWindow() {
    // Precondition: the main window, not the About window, is active before the run.
    QCOMPARE(QApplication::activeWindow(), mainWindow_.get());
    whileShownModally(about_.get(), [&] { QVERIFY(QTest::qWaitForWindowActive(about_.get())); });
    QVERIFY(QTest::qWaitForWindowActive(mainWindow_.get()));
}

void AboutWindowTest::savesScreenshot() {
    about_->show();
    QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
    // The folder comes from the build. mkpath also creates missing parents and succeeds when the
    // folder already exists.
    const QString folder = QStringLiteral(ORVELIN_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    // grab() renders the window into a pixmap; the ".png" suffix picks the file format.
    QVERIFY(about_->grab().save(folder + QStringLiteral("/about.png")));
}

int main(int argc, char** argv) {
    // The application must exist before the test object creates any widget.
    orvelin::platform::Application app(argc, argv);
    AboutWindowTest test;
    // qExec runs the slots in their declared order, with init() and cleanup() around each.
    return QTest::qExec(&test, argc, argv);
}

#include "test_about_window.moc"
