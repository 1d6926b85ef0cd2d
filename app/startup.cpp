#include "startup.h"

#include "Code.h"
#include "Code1.h"
#include "Code3.h"
#include "ReaderNames.h"
#include "platform/ui/placement.h"

#include <QLineEdit>

namespace orvelin::app {

namespace {
// A window manager that activates the main window does so at once; one that
// is slower gets the dialog back in front through the activation handler.
constexpr int kActivationTimeoutMs = 150;
}

Forms::Forms() = default;

Forms::~Forms() {
    fh.reset();
    FH = nullptr;
    uwens.reset();
    trivor.reset();
}

void createForms(Forms& forms, std::size_t editorCapacity) {
    orvelin::forms::presentWindowsToReaders();
    forms.trivor = std::make_unique<TTrivor>();
    Trivor = forms.trivor.get();
    // Shown while it is being created, before the About window exists.
    forms.uwens = std::make_unique<TUwens>(nullptr, editorCapacity);
    Uwens = forms.uwens.get();
    forms.fh = std::make_unique<TFH>();
    FH = forms.fh.get();
    for (QWidget* window : {static_cast<QWidget*>(Trivor), static_cast<QWidget*>(Uwens), static_cast<QWidget*>(FH)})
        orvelin::forms::nameControlsForReaders(window);
}

void showSessionCodeDialog() {
    // The dialog belongs to the main window: every window manager and
    // compositor keeps it above and routes the owner's dialog to the user.
    orvelin::platform::keepOver(Trivor, Uwens);
    // The main window, shown while it was created, is active before the
    // dialog comes up, as it would be at once on other platforms; a window
    // manager that activates it later would otherwise make it take the
    // dialog's place in front.
    orvelin::platform::waitUntilActive(Uwens, kActivationTimeoutMs);
    Trivor->ShowInFront();
}

}  // namespace orvelin::app
