#pragma once
// The program's three windows, created in their fixed order and brought up as
// the program starts; the program's entry and the window tests share it, so
// the tests meet the windows exactly as a user does.

#include "EightBitEdit.h"

#include <cstddef>
#include <memory>

class TFH;
class TTrivor;
class TUwens;

namespace orvelin::app {

// The windows live until the end of the run and go before the application;
// the globals Trivor, Uwens and FH point at them meanwhile.
struct Forms {
    std::unique_ptr<TTrivor> trivor;
    std::unique_ptr<TUwens> uwens;
    std::unique_ptr<TFH> fh;

    Forms();
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;
};

// Creates the session code dialog first (the main form: closing it ends the
// program), then the main window, which shows itself, then the About window.
// A smaller editor capacity is for tests.
void createForms(Forms& forms, std::size_t editorCapacity = EightBitEdit::kCapacity);

// Brings the session code dialog up in front of the main window, active, with
// the focus in its field.
void showSessionCodeDialog();

}  // namespace orvelin::app
