#include "startup.h"

#include "Code.h"
#include "Code1.h"
#include "Code3.h"
#include "ReaderNames.h"
#include "platform/ui/placement.h"

#include <QLineEdit>

namespace orvelin::app {

namespace {
constexpr int kActivationTimeoutMs = 3000;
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
    // The main window, shown while it was created, is active before the
    // dialog comes up, as it would be at once on other platforms; a window
    // manager that activates it later would otherwise make it take the
    // dialog's place in front.
    orvelin::platform::waitUntilActive(Uwens, kActivationTimeoutMs);
    Trivor->ShowInFront();
}

}  // namespace orvelin::app
