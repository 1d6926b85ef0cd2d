#pragma once
// How the main window words the codec's refusals: one box for each rejection
// code, with its text, caption and icon.

#include "codec/codec.h"
#include "platform/ui/prompts.h"

#include <QString>

class QWidget;

namespace orvelin::forms {

struct CodecRejectionBox {
    QString text;
    QString caption;
    platform::Icon icon;
};

// For a rejection (anything but Outcome::Ok).
CodecRejectionBox codecRejectionBox(codec::Outcome rejection);

// The box, with its one OK button, over `owner`.
void showCodecRejection(codec::Outcome rejection, QWidget* owner);

}  // namespace orvelin::forms
