// The names, roles and label links screen readers get for the windows'
// controls, as start-up creates the windows, read through Qt's accessibility
// interfaces (the AT-SPI test reads the same over D-Bus where it can run).

#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "forms/Code3.h"
#include "platform/ui/application.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using orvelin::testing::FormsTestCase;

namespace {

// Looks up a top-level widget by object name. qFatal ends the whole test run when none matches, so
// the return after it is never reached.
QWidget* windowNamed(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            return window;
    }
    qFatal("no window named %s", qPrintable(name));
    return nullptr;
}

}  // namespace

class ReaderNamesTest : public FormsTestCase {
    Q_OBJECT

private slots:
    void controlsAreNamed_data();
    void controlsAreNamed();
    void codeFieldIsLabelledByItsLabel();
};

void ReaderNamesTest::controlsAreNamed_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");  // empty: the window itself
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");

    // The role column is an int, so the enum value is stored converted.
    const int button = QAccessible::Button;
    QTest::newRow("Open button") << "Uwens" << "ToolButton1" << "Открыть" << button;
    QTest::newRow("Save button") << "Uwens" << "ToolButton2" << "Сохранить" << button;
    QTest::newRow("Copy button") << "Uwens" << "ToolButton4" << "Копировать" << button;
    QTest::newRow("Paste button") << "Uwens" << "ToolButton5" << "Вставить" << button;
    QTest::newRow("Encode button") << "Uwens" << "ToolButton7" << "Кодировать" << button;
    QTest::newRow("Decode button") << "Uwens" << "ToolButton8" << "Декодировать" << button;
    QTest::newRow("editor") << "Uwens" << "SMT" << "Orvelin 2.1" << int(QAccessible::EditableText);
    QTest::newRow("session code dialog") << "Trivor" << QString() << "Введите код на текущий сеанс"
                                         << int(QAccessible::Dialog);
    QTest::newRow("code field") << "Trivor" << "MaskEdit1" << "Введите код на текущий сеанс"
                                << int(QAccessible::EditableText);
    QTest::newRow("accept button") << "Trivor" << "Button1" << "Принять" << button;
    // The memo is named after the window's title rather than its text.
    QTest::newRow("About text") << "FH" << "Memo1" << "О программе" << int(QAccessible::EditableText);
}

void ReaderNamesTest::controlsAreNamed()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    QWidget* widget = windowNamed(window);
    if (!control.isEmpty())
        widget = orvelin::testing::control<QWidget>(widget, control.toLatin1().constData());
    // Null when Qt has no accessibility interface for the widget, which the next line rejects.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(int(accessible->role()), role);
}

// The field says whose it is: the dialog's first line, its label.
void ReaderNamesTest::codeFieldIsLabelledByItsLabel()
{
    QWidget* dialog = windowNamed(QStringLiteral("Trivor"));
    QAccessibleInterface* field =
        QAccessible::queryAccessibleInterface(orvelin::testing::control<QWidget>(dialog, "MaskEdit1"));
    QVERIFY(field);
    // Each relation pairs the related interface with its relation kind. Exactly one label must
    // point at the field.
    const auto labels = field->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.at(0).first->text(QAccessible::Name), QStringLiteral("Введите код на текущий сеанс"));
    // The backslash is escaped once in the literal, so the description holds a single backslash.
    QCOMPARE(dialog->accessibleDescription(), QStringLiteral("он будет использован для кодирования \\ декодирования"));
}

ORVELIN_FORMS_TEST_MAIN(ReaderNamesTest)
#include "test_reader_names.moc"
