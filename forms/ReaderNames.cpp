#include "ReaderNames.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>

namespace orvelin::forms {

namespace {

template <class T>
T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}

QAccessibleInterface* dialogFor(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("Trivor") &&
        static_cast<QWidget*>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

}  // namespace

void presentWindowsToReaders()
{
    static const bool installed = [] {
        QAccessible::installFactory(dialogFor);
        return true;
    }();
    (void)installed;
}

void nameControlsForReaders(QWidget* window)
{
    // A tool button shows only a picture; its hint says what it does.
    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        if (button->accessibleName().isEmpty() && !button->toolTip().isEmpty())
            button->setAccessibleName(button->toolTip());
    }
    const QString name = window->objectName();
    if (name == QLatin1String("Trivor")) {
        // The dialog has no caption: its first line says what it asks for,
        // the second what for. The field is the first line's, as its label.
        auto* label = child<QLabel>(window, "Label1");
        auto* purpose = child<QLabel>(window, "Label2");
        auto* field = child<QLineEdit>(window, "MaskEdit1");
        if (label && field) {
            label->setBuddy(field);
            field->setAccessibleName(label->text());
            window->setAccessibleName(label->text());
        }
        if (purpose)
            window->setAccessibleDescription(purpose->text());
    } else if (name == QLatin1String("Uwens")) {
        // The window's one text is its document.
        if (auto* editor = child<QWidget>(window, "SMT"))
            editor->setAccessibleName(window->windowTitle());
    } else if (name == QLatin1String("FH")) {
        if (auto* memo = child<QPlainTextEdit>(window, "Memo1"))
            memo->setAccessibleName(window->windowTitle());
    }
}

}  // namespace orvelin::forms
