// On a Russian desktop the toolkit's own texts speak Russian: the buttons of
// the message boxes and the file dialog's labels, as the program shows them.

#include "platform/ui/application.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using orvelin::platform::Application;

class SystemTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxButtonsSpeakTheDesktopsLanguage_data();
    void messageBoxButtonsSpeakTheDesktopsLanguage();
    void fileDialogSpeaksTheDesktopsLanguage();
};

void SystemTranslationsTest::messageBoxButtonsSpeakTheDesktopsLanguage_data() {
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Yes") << QMessageBox::Yes << QStringLiteral("&Да");
    QTest::newRow("No") << QMessageBox::No << QStringLiteral("&Нет");
}

void SystemTranslationsTest::messageBoxButtonsSpeakTheDesktopsLanguage() {
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Информация"), QStringLiteral("?"), button);
    QCOMPARE(box.button(button)->text(), text);
}

void SystemTranslationsTest::fileDialogSpeaksTheDesktopsLanguage() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Перейти к:"));
    QCOMPARE(dialog.labelText(QFileDialog::FileName), QStringLiteral("&Имя файла:"));
    QCOMPARE(dialog.labelText(QFileDialog::Accept), QStringLiteral("&Открыть"));
}

int main(int argc, char** argv) {
    // A Russian desktop, whatever the machine running the test is set to.
    qputenv("LANGUAGE", "ru");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    qputenv("LANG", "ru_RU.UTF-8");
    Application application(argc, argv);
    SystemTranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_translations.moc"
