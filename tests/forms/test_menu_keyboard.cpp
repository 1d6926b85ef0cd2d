// The main window's menus from the keyboard: however the user leaves them
// (Escape, a command, a window the command opened and the user closed), the
// focus is back in the editor, so the next key typed lands in the text.

#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code3.h"
#include "platform/ui/application.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

using namespace orvelin::testing;

namespace {

QMenuBar* menuBar() { return control<QMenuBar>(Uwens, "aiu1"); }

// Where a window delivers a key: to the open menu, else to its focus.
QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void press(const QString& name) {
    if (name == QLatin1String("Alt")) {
        // Alt pressed and released alone.
        QTest::keyPress(keyTarget(), Qt::Key_Alt);
        QTest::keyRelease(keyTarget(), Qt::Key_Alt);
        return;
    }
    static const QHash<QString, Qt::Key> keys{{QStringLiteral("F10"), Qt::Key_F10},
                                              {QStringLiteral("Escape"), Qt::Key_Escape},
                                              {QStringLiteral("Return"), Qt::Key_Return},
                                              {QStringLiteral("Enter"), Qt::Key_Enter},
                                              {QStringLiteral("Space"), Qt::Key_Space},
                                              {QStringLiteral("Left"), Qt::Key_Left},
                                              {QStringLiteral("Right"), Qt::Key_Right},
                                              {QStringLiteral("Down"), Qt::Key_Down}};
    QVERIFY2(keys.contains(name), qPrintable(name));
    const Qt::KeyboardModifiers modifiers = name == QLatin1String("Enter") ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(keyTarget(), keys.value(name), modifiers);
}

}  // namespace

class MenuKeyboardTest : public FormsTestCase {
    Q_OBJECT

private slots:
    void typingReachesEditorAfterMenus_data();
    void typingReachesEditorAfterMenus();
};

void MenuKeyboardTest::typingReachesEditorAfterMenus_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("opensAbout");
    // F10 opens the first menu; Alt alone only highlights it.
    QTest::newRow("F10, Escape twice") << QStringLiteral("F10 Escape Escape") << false;
    QTest::newRow("Alt, Escape") << QStringLiteral("Alt Escape") << false;
    QTest::newRow("Alt, Alt again") << QStringLiteral("Alt Alt") << false;
    QTest::newRow("F10, to the next menu, Escape twice") << QStringLiteral("F10 Right Escape Escape") << false;
    QTest::newRow("Alt, into a menu, Escape twice") << QStringLiteral("Alt Down Escape Escape") << false;
    QTest::newRow("F10, command with Enter") << QStringLiteral("F10 Right Right Return") << false;
    QTest::newRow("F10, command with keypad Enter") << QStringLiteral("F10 Right Right Enter") << false;
    QTest::newRow("Alt, command") << QStringLiteral("Alt Right Right Down Return") << false;
    QTest::newRow("F10, About, closed") << QStringLiteral("F10 Left Return") << true;
    QTest::newRow("Alt, About, closed") << QStringLiteral("Alt Left Return") << true;
    QTest::newRow("Alt, About with Space, closed") << QStringLiteral("Alt Left Space") << true;
    QTest::newRow("Alt, into a menu, About, closed") << QStringLiteral("Alt Down Left Return") << true;
}

void MenuKeyboardTest::typingReachesEditorAfterMenus() {
    QFETCH(QString, keys);
    QFETCH(bool, opensAbout);
    forms_->acceptCode();
    QTRY_VERIFY(mainEditor()->hasFocus());
    typeText(QApplication::focusWidget(), QStringLiteral("ab"));
    QCOMPARE(mainEditor()->text8(), std::string("ab"));

    // The About window runs modally; the user closes it with its close box.
    bool aboutShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, FH, [&aboutShown] {
        if (!FH->isVisible()) return;
        aboutShown = true;
        FH->close();
    });
    closer.start(10);
    for (const QString& key : keys.split(QLatin1Char(' '))) {
        press(key);
        if (QTest::currentTestFailed()) return;
        // The event loop turns between two keys, as it does for a user.
        QCoreApplication::processEvents();
    }
    QCOMPARE(aboutShown, opensAbout);

    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(!menuBar()->activeAction());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Uwens));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mainEditor()));
    typeText(QApplication::focusWidget(), QStringLiteral("c"));
    QCOMPARE(mainEditor()->text8(), std::string("abc"));
}

ORVELIN_FORMS_TEST_MAIN(MenuKeyboardTest)
#include "test_menu_keyboard.moc"
