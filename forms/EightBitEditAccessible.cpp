// How assistive technology sees the editor: an editable text, as Qt's own
// plain text editor is seen, whose value is its text (up to a limit, so a
// screen reader asking never converts hundreds of megabytes).

#include "EightBitEdit.h"
#include "EightBitText.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

constexpr std::size_t kValueLimit = 64 * 1024;

class AccessibleEightBitEdit : public QAccessibleWidget {
public:
    explicit AccessibleEightBitEdit(EightBitEdit* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Value)
            return QAccessibleWidget::text(kind);
        const auto* editor = static_cast<const EightBitEdit*>(widget());
        const std::string bytes = editor->text8(0, kValueLimit);
        return eightbit::unicodeOf(bytes);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.readOnly = static_cast<const EightBitEdit*>(widget())->isReadOnly();
        return state;
    }
};

QAccessibleInterface* accessibleEditorFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("EightBitEdit") && object && object->isWidgetType())
        return new AccessibleEightBitEdit(static_cast<EightBitEdit*>(object));
    return nullptr;
}

}  // namespace

void EightBitEdit::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleEditorFor);
        return true;
    }();
    (void)installed;
}
