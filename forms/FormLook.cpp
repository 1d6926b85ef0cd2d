#include "FormLook.h"

#include "platform/ui/placement.h"

#include <QIcon>
#include <QLabel>
#include <QWidget>

namespace orvelin::forms {

QFont formFont() {
    QFont font;
    // Faces about as wide as the one the forms were laid out with come first:
    // a wider face would push the dialog's texts past its fixed edges.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void fitLabel(QLabel* label, int maxWidth, int lineHeight) {
    label->setWordWrap(false);
    const QSize oneLine = label->sizeHint();
    if (oneLine.width() <= maxWidth) {
        label->resize(oneLine.width(), lineHeight > 0 ? lineHeight : oneLine.height());
        return;
    }
    label->setWordWrap(true);
    label->resize(maxWidth, label->heightForWidth(maxWidth));
}

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    orvelin::platform::activate(window);
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/orvelin-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace orvelin::forms
