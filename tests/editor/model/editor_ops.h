#pragma once
// One step of a session with the editor, and how it reads in a log.

#include "editor_model.h"

#include <QString>
#include <Qt>
#include <cstddef>
#include <string>

namespace orvelin::editortest {

struct Op {
    enum class Kind {
        SetText,         // setText8(bytes)
        Select,          // setSelection8(a, b)
        Key,             // key with modifiers: edits, moves, Ctrl+A/Z/Y/X/C/V
        Type,            // a key carrying `text`
        Commit,          // input method commits `text` over [caret + a, caret + a + b)
        PutOnClipboard,  // another program puts `clip` on the clipboard
        Drop,            // another program drops `clip` at byte a
        DoubleClick,     // at byte a
    };
    Kind kind = Kind::Key;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::string bytes;
    QString text;
    ClipboardContent clip;
    long long a = 0;
    long long b = 0;
};

std::string describe(const Op& op);

// Short forms for hand-written sessions.
Op setText(std::string bytes);
Op select(std::size_t anchor, std::size_t caret);
Op key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
Op type(const QString& character);
Op commit(const QString& text, int replacementStart = 0, int replacementLength = 0);
Op putOnClipboard(ClipboardContent content);
Op drop(std::size_t position, ClipboardContent content);
Op doubleClick(std::size_t position);

// The key a keyboard sends with `character`.
Qt::Key keyOf(const QString& character);

}  // namespace orvelin::editortest
