/*
 * Turns a codec refusal into the message box that reports it: the codec's rejection text, a fixed
 * caption and an icon chosen by the kind of refusal, then shown with a single Ok button.
 */
#include "forms/CodecRejectionBox.h"

#include "codec/rejection_text.h"

namespace orvelin::forms {

CodecRejectionBox codecRejectionBox(codec::Outcome rejection) {
    const std::string_view text = codec::rejectionText(rejection);
    // A damaged or foreign text is a warning; the other refusals are errors.
    const platform::Icon icon =
        rejection == codec::Outcome::EmptyText || rejection == codec::Outcome::BadCodeLength ? platform::Icon::Error
                                                                                            : platform::Icon::Warning;
    // The text is read as UTF-8 with its explicit length, so the view need not end in a zero byte.
    return {QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QStringLiteral("Ошибка"), icon};
}

void showCodecRejection(codec::Outcome rejection, QWidget* owner) {
    const CodecRejectionBox box = codecRejectionBox(rejection);
    platform::showMessage(box.text, box.caption, box.icon, platform::Buttons::Ok, owner);
}

}  // namespace orvelin::forms
