#pragma once
// Runs steps on the editor and on the model side by side, and after each
// checks that the editor's bytes, count, caret, selection, clipboard and
// undo state are the model's. A difference throws Mismatch.

#include "editor_driver.h"
#include "editor_model.h"
#include "editor_ops.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class EightBitEdit;

namespace orvelin::editortest {

struct Mismatch : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class EditorSession {
public:
    // `editor` is fresh: empty, with no undo history.
    EditorSession(EightBitEdit& editor, std::size_t capacity);

    // False when the model declines the step (it would glue a CR and an LF
    // into a new break); nothing is sent then.
    bool apply(const Op& op);
    // Undo until nothing is left to undo: the first text; redo until
    // nothing is left: the last.
    void undoAndRedoEverything();

    const TextModel& model() const { return model_; }
    const ClipboardContent& clipboard() const { return clipboard_; }
    // The session met a state the model does not cover; it should end.
    bool outOfModel() const { return outOfModel_; }
    const std::string& log() const { return log_; }

private:
    bool applyKey(const Op& op);
    bool applyMove(Qt::Key key, Qt::KeyboardModifiers modifiers);
    bool applyInsertion(std::size_t from, std::size_t to, const std::string& bytes, const std::function<void()>& send);
    bool applyRemoval(std::size_t from, std::size_t to, const std::function<void()>& send);
    bool applyWordRemoval(bool backward, Qt::KeyboardModifiers modifiers);
    bool applyType(const Op& op);
    bool applyCommit(const Op& op);
    bool applySetText(const Op& op);
    void applyUndo();
    void applyRedo();
    void applyDoubleClick(std::size_t position);
    void applyLayoutMove(Qt::Key key, Qt::KeyboardModifiers modifiers);

    void note(const std::string& line);
    void recordEdit();
    void readCaretBack();
    void expectText(const std::string& what) const;
    void checkAll(bool afterEdit) const;
    void checkClipboard() const;
    [[noreturn]] void fail(const std::string& what) const;

    EightBitEdit& editor_;
    EditorDriver driver_;
    std::size_t capacity_;
    TextModel model_;
    ClipboardContent clipboard_;
    UndoHistory history_{std::string()};
    bool outOfModel_ = false;
    std::string log_;
};

}  // namespace orvelin::editortest
