/*
 * Maps each codec rejection to the message a person sees, in Russian.
 */
#include "codec/rejection_text.h"

namespace orvelin::codec {

std::string_view rejectionText(Outcome rejection) {
    switch (rejection) {
    case Outcome::EmptyText:
        return "Нет данных, которые нужно кодировать";
    case Outcome::BadCodeLength:
        return "Пароль должен быть по длине не меньше 6 и не больше 10";
    case Outcome::NotEncoded:
    case Outcome::Ok:  // not a rejection; answered rather than left undefined
        break;
    }
    // NotEncoded, Ok and any value outside the enum all fall through to the not-encoded message.
    return "Текст не является закодированным либо код испорчен.\nДекодирование не возможно!";
}

}  // namespace orvelin::codec
