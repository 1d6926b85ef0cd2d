#include "cli/diagnostics.h"

#include "cli/raw_io.h"

#include <unistd.h>

#include <cstring>

namespace orvelin::cli {

std::string withSystemReason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string rejectionMessage(codec::Outcome rejection) {
    switch (rejection) {
    case codec::Outcome::EmptyText:
        return "Нет данных, которые нужно кодировать";
    case codec::Outcome::BadCodeLength:
        return "Пароль должен быть по длине не меньше 6 и не больше 10";
    case codec::Outcome::NotEncoded:
    case codec::Outcome::Ok:  // not a rejection; answered rather than left undefined
        break;
    }
    return "Текст не является закодированным либо код испорчен.\nДекодирование не возможно!";
}

int report(int status, const std::string& message) {
    // One write, so that the line is not torn up by other writers.
    writeAll(STDERR_FILENO, "orvelin-codec: " + message + "\n");
    return status;
}

}  // namespace orvelin::cli
