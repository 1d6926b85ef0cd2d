#include "forms/CodecRejectionBox.h"

namespace orvelin::forms {

CodecRejectionBox codecRejectionBox(codec::Outcome rejection) {
    const QString caption = QStringLiteral("Ошибка");
    switch (rejection) {
    case codec::Outcome::EmptyText:
        return {QStringLiteral("Нет данных, которые нужно кодировать"), caption, platform::Icon::Error};
    case codec::Outcome::BadCodeLength:
        return {QStringLiteral("Пароль должен быть по длине не меньше 6 и не больше 10"), caption,
                platform::Icon::Error};
    case codec::Outcome::NotEncoded:
    case codec::Outcome::Ok:  // not a rejection; answered rather than left undefined
        break;
    }
    return {QStringLiteral("Текст не является закодированным либо код испорчен.\nДекодирование не возможно!"),
            caption, platform::Icon::Warning};
}

void showCodecRejection(codec::Outcome rejection, QWidget* owner) {
    const CodecRejectionBox box = codecRejectionBox(rejection);
    platform::showMessage(box.text, box.caption, box.icon, platform::Buttons::Ok, owner);
}

}  // namespace orvelin::forms
