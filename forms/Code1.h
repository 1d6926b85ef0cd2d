#pragma once
// The session code dialog: asks for the code every coding command of this run
// uses, then hands over to the main window. The code stays in MaskEdit1.

#include "platform/hardening/secret_memory.h"

#include <QWidget>
#include <optional>
#include <string>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class TTrivor : public QWidget {
    Q_OBJECT
public:
    explicit TTrivor(QWidget* parent = nullptr);
    ~TTrivor() override;

    // The session code as the codec takes it: MaskEdit1's text in Windows-1251,
    // in locked memory that is wiped when it is dropped.
    orvelin::platform::SecretBytes SessionCode() const;

    // In front and active, with the focus in the code field.
    void ShowInFront();
    // Back in front of the main window, centred on the primary screen, while
    // the code is still awaited (the main window's activation asks for it).
    void ComeBackInFront();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls, named as the form describes them; each carries its name as
    // its object name.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QPushButton* Button1 = nullptr;

    // Handlers.
    void MaskEdit1Change();
    // Returns false when the character must not reach the field.
    bool MaskEdit1KeyPress(char16_t key);
    void MaskEdit1KeyUp(int key);
    void Button1Click();

    void createControls();
    void placeControls();
    void connectHandlers();
    bool filterFieldEvent(QEvent* event);
    bool filterButtonEvent(QEvent* event);
};

// The character a key press delivers to a text field, as a classic edit
// control sees it: Backspace 8, Enter 13, Escape 27, Ctrl+letter its control
// character, otherwise the typed text. Nothing for keys that only move or
// delete (arrows, Delete, Home, ...), for Tab and for bare modifiers.
std::optional<char16_t> characterOfKeyPress(const QKeyEvent& event);

extern TTrivor* Trivor;
