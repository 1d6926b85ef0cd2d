#pragma once
// Real Qt events on the real editor: keys and input-method commits to the
// editor, mouse and drops to its viewport, the application's clipboard.
// Uses only what every editor of the program offers (the byte-offset API),
// so the same test judges any way the editor holds its text.

#include "editor_model.h"

#include <QString>
#include <Qt>
#include <cstddef>

class EightBitEdit;

namespace orvelin::editortest {

class EditorDriver {
public:
    explicit EditorDriver(EightBitEdit& editor) : editor_(editor) {}

    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // One key press and release carrying `character` as its text.
    void typeCharacter(const QString& character, Qt::Key key);
    void commit(const QString& text, int replacementStart, int replacementLength);
    // Drag enter, move and drop of `content` from another program, at the
    // place of byte `position`.
    void dropFromOtherProgram(std::size_t position, const ClipboardContent& content);
    void doubleClick(std::size_t position);

    static void putOnClipboard(const ClipboardContent& content);
    static ClipboardContent clipboard();

private:
    EightBitEdit& editor_;
};

}  // namespace orvelin::editortest
