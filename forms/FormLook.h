#pragma once
// What the program's windows share in look and manner.

#include <QFont>
#include <QIcon>

class QLabel;
class QWidget;

namespace orvelin::forms {

// The forms' face: a plain sans-serif at 11 pixels.
QFont formFont();

// Sizes a label to its text: on one line, as the forms were designed, when
// the line fits within `maxWidth` (its height then `lineHeight`, or the
// text's own when 0); otherwise wrapped at word boundaries within that width,
// as many lines high as it takes. A face wider than the one the forms were
// laid out with (DejaVu Sans where Liberation is missing) would otherwise cut
// the text at the window's edge.
void fitLabel(QLabel* label, int maxWidth, int lineHeight = 0);

// Shows `window`, puts it in front of the program's other windows and makes
// it the active one.
void bringToFront(QWidget* window);

// The application icon in all its sizes.
QIcon applicationIcon();

}  // namespace orvelin::forms
