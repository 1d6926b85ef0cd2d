// The real message box, run headless: a timer inspects the box while it is up
// and presses one of its buttons, so no one has to.
#include "platform/ui/prompts.h"

#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

using namespace orvelin::platform;

namespace {

// A copy of what the live box showed, taken while it was up, since the box is gone once messageBox
// returns; found stays false if it never appeared.
struct SeenBox {
    bool found = false;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    int width = 0;
};

// Returns the first visible message box among the top-level widgets, or null while none is up; a
// hidden box still among them is passed over.
QMessageBox* visibleMessageBox() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return box;
    return nullptr;
}

// Looks at the box once it is up, then presses `press`.
void inspectThenPress(SeenBox& seen, QMessageBox::StandardButton press, int triesLeft = 100) {
    // The timer is started before messageBox blocks in its own loop, which then runs this
    // callback. While no box is up, it tries again every 10 ms, 100 times, and then stops with
    // found still false. seen is held by reference, so the caller's SeenBox must live until the
    // box is pressed.
    QTimer::singleShot(10, qApp, [&seen, press, triesLeft] {
        QMessageBox* box = visibleMessageBox();
        if (!box) {
            if (triesLeft > 0) inspectThenPress(seen, press, triesLeft - 1);
            return;
        }
        seen.found = true;
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.format = box->textFormat();
        seen.modality = box->windowModality();
        seen.parent = box->parentWidget();
        seen.width = box->width();
        // Clicking answers the box and ends its loop, so messageBox returns with the mapped
        // answer.
        box->button(press)->click();
    });
}

}  // namespace

class TestDesktopPrompts : public QObject {
    Q_OBJECT
private slots:
    void boxShowsRequestAndReturnsAnswer_data();
    void boxShowsRequestAndReturnsAnswer();
    void boxIsWideEnoughForItsCaption();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void boxModalityFollowsOwner_data();
    void boxModalityFollowsOwner();
};

void TestDesktopPrompts::boxShowsRequestAndReturnsAnswer_data() {
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("press");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
    QTest::addColumn<Answer>("answer");
    // With Yes and No the expected default button is No; with OK alone it is OK.
    QTest::newRow("error, OK") << Icon::Error << Buttons::Ok << QMessageBox::Ok << QMessageBox::Critical
                               << QMessageBox::Ok << Answer::Ok;
    QTest::newRow("warning, OK") << Icon::Warning << Buttons::Ok << QMessageBox::Ok << QMessageBox::Warning
                                 << QMessageBox::Ok << Answer::Ok;
    QTest::newRow("information, OK") << Icon::Information << Buttons::Ok << QMessageBox::Ok
                                     << QMessageBox::Information << QMessageBox::Ok << Answer::Ok;
    QTest::newRow("question, Yes") << Icon::Question << Buttons::YesNo << QMessageBox::Yes
                                   << QMessageBox::Question << QMessageBox::No << Answer::Yes;
    QTest::newRow("question, No") << Icon::Question << Buttons::YesNo << QMessageBox::No
                                  << QMessageBox::Question << QMessageBox::No << Answer::No;
}

void TestDesktopPrompts::boxShowsRequestAndReturnsAnswer() {
    QFETCH(Icon, icon);
    QFETCH(Buttons, buttons);
    QFETCH(QMessageBox::StandardButton, press);
    QFETCH(QMessageBox::Icon, qtIcon);
    QFETCH(QMessageBox::StandardButton, defaultButton);
    QFETCH(Answer, answer);
    MessageBoxRequest request;
    // Markup in a message (a path, say) must show as typed.
    request.text = QString::fromUtf8("Файл: \"<b>/tmp/a&b</b>\" не существует.");
    request.caption = QString::fromUtf8("Ошибка");
    request.icon = icon;
    request.buttons = buttons;
    SeenBox seen;
    inspectThenPress(seen, press);

    // Blocks until the timer has read the box and pressed the row's button.
    const Answer given = DesktopPrompts().messageBox(request);

    QVERIFY(seen.found);
    QCOMPARE(given, answer);
    QCOMPARE(seen.text, request.text);
    // Plain text format makes the <b> tags and the & of the path show as typed.
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.caption, request.caption);
    QCOMPARE(seen.icon, qtIcon);
    // Buttons::Ok must give the OK button only, Buttons::YesNo exactly Yes and No.
    QCOMPARE(seen.buttons, buttons == Buttons::Ok ? QMessageBox::StandardButtons(QMessageBox::Ok)
                                                  : QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.defaultButton, defaultButton);
}

// A short text under a longer caption: the title bar, with the window
// manager's bold face and its buttons, must show the whole caption.
void TestDesktopPrompts::boxIsWideEnoughForItsCaption() {
    MessageBoxRequest request;
    request.text = QString::fromUtf8("Готово");
    request.caption = QStringLiteral("Information");
    SeenBox seen;
    inspectThenPress(seen, QMessageBox::Ok);
    DesktopPrompts().messageBox(request);
    QVERIFY(seen.found);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // For a caption 80 pixels wide in bold, the box must be at least 220 pixels wide.
    const int captionRoom = QFontMetrics(bold).horizontalAdvance(request.caption) + 140;
    QVERIFY2(seen.width >= captionRoom, qPrintable(QStringLiteral("%1 < %2").arg(seen.width).arg(captionRoom)));
}

void TestDesktopPrompts::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QMessageBox::StandardButton>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<Answer>("answer");
    // Key_Enter is the keypad's key, so it is sent with the keypad modifier, as a real keypad
    // would send it.
    QTest::newRow("Enter on Yes") << QMessageBox::Yes << int(Qt::Key_Return) << Answer::Yes;
    QTest::newRow("keypad Enter on Yes") << QMessageBox::Yes << int(Qt::Key_Enter) << Answer::Yes;
    QTest::newRow("Enter on No") << QMessageBox::No << int(Qt::Key_Return) << Answer::No;
}

// The user tabs to a button and presses Enter: that button answers, not the
// box's default one.
void TestDesktopPrompts::enterPressesTheFocusedButton() {
    QFETCH(QMessageBox::StandardButton, focused);
    QFETCH(int, key);
    QFETCH(Answer, answer);
    MessageBoxRequest request;
    request.text = QStringLiteral("?");
    request.caption = QString::fromUtf8("Информация");
    request.icon = Icon::Question;
    request.buttons = Buttons::YesNo;
    bool pressed = false;
    // A repeating timer is used instead of inspectThenPress because the test focuses a button and
    // types rather than clicking; pressed keeps it to one key press while the box closes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&pressed, focused, key] {
        QMessageBox* box = visibleMessageBox();
        if (pressed || !box) return;
        pressed = true;
        QAbstractButton* button = box->button(focused);
        // The tab focus reason makes it look as if the user had tabbed to the button.
        button->setFocus(Qt::TabFocusReason);
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        // No is the box's default, so the Yes rows answering Yes show that the focused button wins
        // over the default.
        QTest::keyClick(button, Qt::Key(key), modifiers);
    });
    poll.start(10);
    QCOMPARE(DesktopPrompts().messageBox(request), answer);
    QVERIFY(pressed);
}

void TestDesktopPrompts::boxModalityFollowsOwner_data() {
    QTest::addColumn<bool>("owned");
    QTest::addColumn<bool>("blocksNoWindow");
    QTest::addColumn<Qt::WindowModality>("modality");
    QTest::newRow("owned: modal to its window") << true << false << Qt::WindowModal;
    // Without an owner the box blocks every window, unless blocksNoWindow is set, in which case it
    // is window modal with no window to block.
    QTest::newRow("no owner: modal to every window") << false << false << Qt::ApplicationModal;
    QTest::newRow("no owner, blocking nothing") << false << true << Qt::WindowModal;
}

void TestDesktopPrompts::boxModalityFollowsOwner() {
    QFETCH(bool, owned);
    QFETCH(bool, blocksNoWindow);
    QFETCH(Qt::WindowModality, modality);
    QWidget owner;
    QWidget control(&owner);
    // The owner is shown so that a real window exists for the box to be modal to.
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    MessageBoxRequest request;
    request.owner = owned ? &control : nullptr;  // a control stands for its window
    request.blocksNoWindow = blocksNoWindow;
    SeenBox seen;
    inspectThenPress(seen, QMessageBox::Ok);

    DesktopPrompts().messageBox(request);

    QVERIFY(seen.found);
    QCOMPARE(seen.modality, modality);
    // The box's parent is the control's window, not the control itself.
    QCOMPARE(seen.parent, owned ? &owner : nullptr);
}

QTEST_MAIN(TestDesktopPrompts)
#include "test_desktop_prompts.moc"
