/*
 * Builds the program's windows for one test and offers the means to drive them. The constructor
 * creates the forms at a given editor capacity, shows the session code dialog and waits for it to
 * become the active window. Typing sends one synthetic key event per character, and controls are
 * found by object name in the window that holds them.
 */
#include "forms_fixture.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "platform/codepage/cp1251.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace orvelin::testing {

namespace {

Qt::Key keyOf(QChar character) {
    const char16_t c = character.toUpper().unicode();
    // Qt's key codes for A to Z, 0 to 9 and space equal those characters' codes, hence the
    // upper-casing; any other character, Cyrillic or punctuation included, goes as Key_unknown and
    // is carried only by the text sent with the event.
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ') return Qt::Key(c);
    return Qt::Key_unknown;
}

}  // namespace

FormsFixture::FormsFixture(std::size_t editorCapacity) {
    app::createForms(forms_, editorCapacity);
    app::showSessionCodeDialog();
    // Asked of the application, not the window: a window whose owner is
    // active counts itself active before its own activation has arrived.
    if (!QTest::qWaitFor([] { return QApplication::activeWindow() == Trivor; }))
        qWarning("the session code dialog did not become active");
}

FormsFixture::~FormsFixture() = default;

void FormsFixture::typeCode(const QString& text) { typeText(codeField(), text); }

void FormsFixture::acceptCode(const QString& code) {
    typeCode(code);
    QTest::mouseClick(acceptButton(), Qt::LeftButton);
}

void FormsFixture::putText(std::string_view bytes) {
    mainEditor()->setText8(bytes);
    mainEditor()->setFocus();
}

QString FormsFixture::statusText() const { return control<QLabel>(Uwens, "StatusPanel0")->text(); }

QLineEdit* codeField() { return control<QLineEdit>(Trivor, "MaskEdit1"); }
QPushButton* acceptButton() { return control<QPushButton>(Trivor, "Button1"); }
EightBitEdit* mainEditor() { return control<EightBitEdit>(Uwens, "SMT"); }

void typeText(QWidget* target, const QString& text) {
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, target, keyOf(character), QString(character), Qt::NoModifier);
}

std::string bytes1251(const QString& text) { return cp1251::fromUtf16(text.toStdU16String()); }

QString charCountText(std::size_t length) {
    return QStringLiteral("Количество символов: %1").arg(length);
}

}  // namespace orvelin::testing
