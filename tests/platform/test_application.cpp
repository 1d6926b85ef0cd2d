/*
 * Checks the application object built in main in three ways. Exceptions escaping an event handler
 * or a guarded signal receiver must come out as one standard error box and leave the loop running.
 * Closing the main form, and no other, must end the loop. Activation handlers must fire once per
 * activation. Both forms are registered once, before the first test, and the first registered
 * becomes the main form; the loop tests reuse them and hide them again. Each loop is bounded by
 * runLoop, so an exit code of 7 means nothing ended it, and boxes are read from a
 * RecordingPrompts' messages.
 */
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/recording_prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace orvelin::platform;
using orvelin::testing::RecordingPrompts;

namespace {

// The loop ran to this exit code when nothing else ended it first.
constexpr int kLoopWentOn = 7;

// Runs the application's message loop until it ends, or ends it after a while.
int runLoop() {
    // Gone with this call: a loop that ended early must not leave its timer to
    // end the next test's loop.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(kLoopWentOn); });
    // After 300 ms the loop returns 7, which the tests take to mean no close or failure ended it.
    giveUp.start(300);
    return QCoreApplication::exec();
}

// Throws from its event handler whatever the test hands it.
class Thrower : public QObject {
public:
    std::function<void()> raise;

protected:
    bool event(QEvent* event) override {
        // Only the posted user event throws; other events go on to QObject so the object behaves
        // as usual.
        if (event->type() == QEvent::User) raise();
        return QObject::event(event);
    }
};

// A form's handler that throws whatever the test hands it.
class Handlers : public QObject {
public:
    std::function<void()> raise;
    void onTrigger() { raise(); }
};

// With refuseClose set, the close event is ignored and the window stays shown; otherwise the event
// keeps its default acceptance and the window closes.
class Form : public QWidget {
public:
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuseClose) event->ignore();
    }
};

void showAndWait(QWidget* window) {
    window->show();
    // A failing QVERIFY here returns from this helper only, and the calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

}  // namespace

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void escapedExceptionIsShownOnceAndLoopGoesOn_data();
    void escapedExceptionIsShownOnceAndLoopGoesOn();
    void guardedHandlerStopsTheFailureAtTheSignal_data();
    void guardedHandlerStopsTheFailureAtTheSignal();
    void onlyClosingMainFormEndsLoop_data();
    void onlyClosingMainFormEndsLoop();
    void mainFormClosedBeforeLoopEndsItAtOnce();
    void activationHandlerRunsOnlyWhenFormBecomesActive();
    void exceptionFromActivationHandlerReachesErrorBox();

private:
    Form mainForm_;
    Form secondForm_;
};

// Runs once before every test, so the registration and the main form hold for all of them.
void TestApplication::initTestCase() {
    QVERIFY(application());
    application()->registerForm(&mainForm_);
    application()->registerForm(&secondForm_);
    QCOMPARE(application()->mainForm(), &mainForm_);
}

void TestApplication::escapedExceptionIsShownOnceAndLoopGoesOn_data() {
    QTest::addColumn<std::function<void()>>("raise");
    QTest::addColumn<QString>("text");
    QTest::newRow("platform error: its message, full stop added")
        << std::function<void()>([] { throw PlatformError("Cannot open file /tmp/a"); })
        << "Cannot open file /tmp/a.";
    QTest::newRow("other standard exception: empty text")
        << std::function<void()>([] { throw std::runtime_error("internal detail"); }) << "";
    QTest::newRow("not an exception class: empty text")
        << std::function<void()>([] { throw 42; }) << "";
}

void TestApplication::escapedExceptionIsShownOnceAndLoopGoesOn() {
    QFETCH(std::function<void()>, raise);
    QFETCH(QString, text);
    RecordingPrompts prompts;
    Thrower thrower;
    thrower.raise = raise;
    bool laterEventHandled = false;

    // The event is posted before the 0 ms timer is queued, so the throwing handler runs first and
    // laterEventHandled shows the loop kept dispatching after it.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTimer::singleShot(0, qApp, [&] { laterEventHandled = true; });
    const int exitCode = runLoop();

    QCOMPARE(exitCode, kLoopWentOn);
    QVERIFY(laterEventHandled);
    QCOMPARE(prompts.messages.size(), 1);
    const MessageBoxRequest& box = prompts.messages.first();
    QCOMPARE(box.text, text);
    QCOMPARE(box.caption, QString("test_platform_application"));
    QCOMPARE(box.icon, Icon::Error);
    QCOMPARE(box.buttons, Buttons::Ok);
    // No owner and blocksNoWindow false make the box modal to the whole application.
    QCOMPARE(box.owner, nullptr);
    QVERIFY(!box.blocksNoWindow);
}

void TestApplication::guardedHandlerStopsTheFailureAtTheSignal_data() {
    escapedExceptionIsShownOnceAndLoopGoesOn_data();
}

// A handler connected through guarded() shows its failure in the standard
// error box itself: nothing unwinds through the signal, whose other receivers
// still run.
void TestApplication::guardedHandlerStopsTheFailureAtTheSignal() {
    QFETCH(std::function<void()>, raise);
    QFETCH(QString, text);
    RecordingPrompts prompts;
    Handlers handlers;
    handlers.raise = raise;
    QAction action;
    // The guarded receiver is connected first, so laterReceivers counts a receiver that runs after
    // the throw; emission is direct, so anything not stopped would leave trigger() here.
    connect(&action, &QAction::triggered, &handlers, guarded(&handlers, &Handlers::onTrigger));
    int laterReceivers = 0;
    connect(&action, &QAction::triggered, &handlers, [&] { ++laterReceivers; });

    bool escaped = false;
    try {
        action.trigger();
    } catch (...) {
        escaped = true;
    }

    QVERIFY(!escaped);
    QCOMPARE(laterReceivers, 1);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages.first().text, text);
    QCOMPARE(prompts.messages.first().icon, Icon::Error);
    QCOMPARE(prompts.messages.first().caption, QString("test_platform_application"));
}

void TestApplication::onlyClosingMainFormEndsLoop_data() {
    QTest::addColumn<bool>("closeMain");
    QTest::addColumn<bool>("mainRefuses");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("closedStaysVisible");
    QTest::newRow("another form: hidden, loop goes on") << false << false << kLoopWentOn << false;
    QTest::newRow("main form: hidden, loop ends") << true << false << 0 << false;
    QTest::newRow("main form refusing to close: loop goes on") << true << true << kLoopWentOn << true;
}

void TestApplication::onlyClosingMainFormEndsLoop() {
    QFETCH(bool, closeMain);
    QFETCH(bool, mainRefuses);
    QFETCH(int, exitCode);
    QFETCH(bool, closedStaysVisible);
    // Both forms are shown again for each row, since the row before hid them.
    showAndWait(&mainForm_);
    showAndWait(&secondForm_);
    mainForm_.refuseClose = mainRefuses;
    Form& closing = closeMain ? mainForm_ : secondForm_;
    Form& other = closeMain ? secondForm_ : mainForm_;

    // Closing through a 0 ms timer makes it happen inside runLoop's exec.
    QTimer::singleShot(0, &closing, [&closing] { closing.close(); });
    const int result = runLoop();
    // Reset at once, before any comparison can return early, so later rows and tests meet a main
    // form that closes.
    mainForm_.refuseClose = false;

    QCOMPARE(result, exitCode);
    QCOMPARE(closing.isVisible(), closedStaysVisible);
    QVERIFY(other.isVisible());
    mainForm_.hide();
    secondForm_.hide();
}

void TestApplication::mainFormClosedBeforeLoopEndsItAtOnce() {
    showAndWait(&mainForm_);
    mainForm_.close();
    QVERIFY(!mainForm_.isVisible());
    // Returning 0 rather than 7 shows that a close before exec is remembered and ends the loop as
    // soon as it starts.
    QCOMPARE(runLoop(), 0);
}

void TestApplication::activationHandlerRunsOnlyWhenFormBecomesActive() {
    QWidget watched;
    QWidget other;
    int activations = 0;
    onActivate(&watched, [&activations] { ++activations; });
    showAndWait(&other);
    showAndWait(&watched);
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Reset after setup, since showing and activating the windows may already have called the
    // handler.
    activations = 0;

    watched.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&watched));
    QCOMPARE(activations, 1);

    watched.activateWindow();
    // Activating a window that is already active is not a new activation; the 50 ms wait gives any
    // stray call time to arrive.
    QTest::qWait(50);
    QCOMPARE(activations, 1);

    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(activations, 1);
    watched.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&watched));
    QCOMPARE(activations, 2);
}

void TestApplication::exceptionFromActivationHandlerReachesErrorBox() {
    RecordingPrompts prompts;
    QWidget watched;
    QWidget other;
    onActivate(&watched, [] { throw PlatformError(QString::fromUtf8("Сбой")); });
    showAndWait(&watched);
    showAndWait(&other);
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Cleared after setup, which may already have activated the watched window and shown its box.
    prompts.clear();

    watched.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&watched));

    QCOMPARE(prompts.messages.size(), 1);
    // The message gets its full stop like any other PlatformError's.
    QCOMPARE(prompts.messages.first().text, QString::fromUtf8("Сбой."));
    QCOMPARE(prompts.messages.first().icon, Icon::Error);
}

int main(int argc, char** argv) {
    // The Application must exist before the test object, whose forms are widgets.
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"
