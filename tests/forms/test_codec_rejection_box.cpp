// The box the main window shows for each refusal of the codec: its text,
// caption, icon, one OK button, over the window that asked.

#include "forms/CodecRejectionBox.h"
#include "support/recording_prompts.h"

#include <QTest>
#include <QWidget>

using orvelin::codec::Outcome;
using orvelin::platform::Buttons;
using orvelin::platform::Icon;
using orvelin::testing::RecordingPrompts;

// Registers the codec outcome and the icon type with Qt's meta-type system, which QTest::addColumn
// and QFETCH need before they can hold them in data rows.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Icon)

class CodecRejectionBoxTest : public QObject {
    Q_OBJECT
private slots:
    void showsOneBoxWordedForTheRejection_data();
    void showsOneBoxWordedForTheRejection();
};

// One row per codec refusal: empty text and a bad code length expect the error icon, and text that
// is not encoded expects the warning icon; the caption is checked apart, being the same for every
// row.
void CodecRejectionBoxTest::showsOneBoxWordedForTheRejection_data() {
    QTest::addColumn<Outcome>("rejection");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Icon>("icon");
    QTest::newRow("empty text") << Outcome::EmptyText << QStringLiteral("Нет данных, которые нужно кодировать")
                                << Icon::Error;
    QTest::newRow("code length") << Outcome::BadCodeLength
                                 << QStringLiteral("Пароль должен быть по длине не меньше 6 и не больше 10")
                                 << Icon::Error;
    QTest::newRow("not encoded")
        << Outcome::NotEncoded
        << QStringLiteral("Текст не является закодированным либо код испорчен.\nДекодирование не возможно!")
        << Icon::Warning;
}

void CodecRejectionBoxTest::showsOneBoxWordedForTheRejection() {
    QFETCH(Outcome, rejection);
    QFETCH(QString, text);
    QFETCH(Icon, icon);
    // The recorder is made before the call so the box the call asks for is captured in its
    // messages, and exactly one request must arrive.
    RecordingPrompts prompts;
    QWidget owner;

    orvelin::forms::showCodecRejection(rejection, &owner);

    QCOMPARE(prompts.messages.size(), 1);
    const auto& box = prompts.messages.first();
    QCOMPARE(box.text, text);
    QCOMPARE(box.caption, QStringLiteral("Ошибка"));
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, Buttons::Ok);
    // The box must be owned by the very widget passed in, compared by address.
    QCOMPARE(box.owner, &owner);
}

QTEST_MAIN(CodecRejectionBoxTest)
#include "test_codec_rejection_box.moc"
