/*
 * Drives an EightBitEdit with synthetic Qt events sent directly to the editor or its viewport, and
 * moves ClipboardContent into and out of the application clipboard. Clipboard writes and drops
 * share one conversion, which puts exact bytes, when present, under the editor's own MIME type
 * beside the plain text; reading the clipboard undoes it the same way.
 */
#include "editor_driver.h"

#include "forms/EightBitEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

namespace orvelin::editortest {

namespace {

// The caller owns the result: putOnClipboard hands it to the clipboard, the drop keeps it in a
// unique_ptr.
QMimeData* mimeDataOf(const ClipboardContent& content)
{
    auto* data = new QMimeData;
    if (content.bytes)
        data->setData(QString::fromLatin1(EightBitEdit::kBytesMimeType),
                      QByteArray(content.bytes->data(), static_cast<qsizetype>(content.bytes->size())));
    data->setText(content.text);
    return data;
}

}  // namespace

void EditorDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&editor_, key, modifiers);
}

void EditorDriver::typeCharacter(const QString& character, Qt::Key key)
{
    // Sent directly rather than through QTest so the event carries exactly `character` as its
    // text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
    QApplication::sendEvent(&editor_, &press);
    QApplication::sendEvent(&editor_, &release);
}

void EditorDriver::commit(const QString& text, int replacementStart, int replacementLength)
{
    QInputMethodEvent event;
    event.setCommitString(text, replacementStart, replacementLength);
    QApplication::sendEvent(&editor_, &event);
}

void EditorDriver::dropFromOtherProgram(std::size_t position, const ClipboardContent& content)
{
    // Freed when the function returns, after all three events have used it.
    const std::unique_ptr<QMimeData> data(mimeDataOf(content));
    const QPoint at = editor_.cursorRect8(position).center();
    QWidget* viewport = editor_.viewport();
    // Enter, move and drop in that order, all at the centre of the caret rectangle for byte
    // `position` and all with the same data.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

void EditorDriver::doubleClick(std::size_t position)
{
    const QPoint at = editor_.cursorRect8(position).center();
    QTest::mouseDClick(editor_.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void EditorDriver::putOnClipboard(const ClipboardContent& content)
{
    QGuiApplication::clipboard()->setMimeData(mimeDataOf(content));
}

ClipboardContent EditorDriver::clipboard()
{
    ClipboardContent content;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return content;
    const QString bytesType = QString::fromLatin1(EightBitEdit::kBytesMimeType);
    // Bytes are set only when the editor's own format is present; the text is read in every case
    // and may be empty.
    if (data->hasFormat(bytesType)) {
        const QByteArray bytes = data->data(bytesType);
        content.bytes = std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    content.text = data->text();
    return content;
}

}  // namespace orvelin::editortest
