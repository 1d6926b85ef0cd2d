#include "Code1.h"

#include "Code.h"
#include "FormLook.h"
#include "codec/codec.h"
#include "platform/codepage/cp1251.h"
#include "platform/ui/application.h"
#include "platform/ui/placement.h"
#include "platform/ui/prompts.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTrivor* Trivor = nullptr;

namespace {

// The field takes the code lengths the codec accepts.
constexpr int kMinCodeLength = static_cast<int>(orvelin::codec::kMinCodeLength);
constexpr int kMaxCodeLength = static_cast<int>(orvelin::codec::kMaxCodeLength);

constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;

const QString& codeHint() {
    static const QString hint = QStringLiteral("Не менее 6 и не более 10 символов");
    return hint;
}

std::optional<char16_t> controlCharacterOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Escape: return kEscape;
    default: break;
    }
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ControlModifier && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return char16_t(event.key() - Qt::Key_A + 1);
    return std::nullopt;
}

}  // namespace

std::optional<char16_t> characterOfKeyPress(const QKeyEvent& event) {
    if (const auto control = controlCharacterOf(event)) return control;
    const QString text = event.text();
    if (text.isEmpty() || event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) return std::nullopt;
    const char16_t first = text.at(0).unicode();
    // Delete and friends carry a control character as text on some platforms,
    // yet a classic edit control never receives a character for them.
    if (first < 0x20 || first == 0x7f) return std::nullopt;
    return first;
}

TTrivor::TTrivor(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Trivor"));
    // The first form registered becomes the main form: closing it ends the run.
    if (auto* app = orvelin::platform::application()) app->registerForm(this);
    orvelin::platform::keepCaptionEmpty(this);
    setFixedSize(322, 116);
    setFont(orvelin::forms::formFont());
    setToolTip(codeHint());
    createControls();
    placeControls();
    connectHandlers();
    orvelin::platform::centreOnDesktopAtFirstShow(this);
}

TTrivor::~TTrivor() {
    if (Trivor == this) Trivor = nullptr;
}

void TTrivor::createControls() {
    Label1 = new QLabel(QStringLiteral("Введите код на текущий сеанс"), this);
    Label2 = new QLabel(QStringLiteral("он будет использован для кодирования \\ декодирования"), this);
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setMaxLength(kMaxCodeLength);
    MaskEdit1->setEchoMode(QLineEdit::Password);
    Button1 = new QPushButton(QStringLiteral("Принять"), this);
    Button1->setEnabled(false);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    Button1->setObjectName(QStringLiteral("Button1"));
    // The dialog's hint stands for every control; none has its own.
    for (QWidget* control : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                             static_cast<QWidget*>(MaskEdit1), static_cast<QWidget*>(Button1)})
        control->setToolTip(codeHint());
    setTabOrder(Button1, MaskEdit1);
}

void TTrivor::placeControls() {
    // The labels keep the dialog's left margin on the right too.
    const int labelWidth = width() - 2 * 16;
    Label1->move(16, 16);
    orvelin::forms::fitLabel(Label1, labelWidth);
    Label2->move(16, 32);
    orvelin::forms::fitLabel(Label2, labelWidth);
    MaskEdit1->setGeometry(24, 64, 113, 21);
    Button1->setGeometry(192, 63, 107, 25);
}

void TTrivor::connectHandlers() {
    connect(MaskEdit1, &QLineEdit::textChanged, this, orvelin::platform::guarded(this, &TTrivor::MaskEdit1Change));
    connect(Button1, &QPushButton::clicked, this, orvelin::platform::guarded(this, &TTrivor::Button1Click));
    MaskEdit1->installEventFilter(this);
    Button1->installEventFilter(this);
}

// The field keeps the code; every copy made on the way here is wiped.
orvelin::platform::SecretBytes TTrivor::SessionCode() const {
    std::u16string utf16 = MaskEdit1->text().toStdU16String();
    const orvelin::platform::WipedOnExit<std::u16string> wipedUtf16(utf16);
    std::string bytes = orvelin::cp1251::fromUtf16(utf16);
    const orvelin::platform::WipedOnExit<std::string> wipedBytes(bytes);
    return orvelin::platform::SecretBytes(bytes);
}

bool TTrivor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MaskEdit1) return filterFieldEvent(event);
    if (watched == Button1) return filterButtonEvent(event);
    return QWidget::eventFilter(watched, event);
}

// Enter, the keypad's included, presses the button that has the focus, as
// Space does: what users of every desktop expect of a focused button.
bool TTrivor::filterButtonEvent(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (!key->isAutoRepeat() && Button1->isEnabled()) Button1->click();
    return true;
}

bool TTrivor::filterFieldEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto character = characterOfKeyPress(*static_cast<QKeyEvent*>(event));
        return character && !MaskEdit1KeyPress(*character);
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) MaskEdit1KeyUp(key->key());
        return false;
    }
    case QEvent::InputMethod:
        // Text composed by an input method is typed text too.
        if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            return !MaskEdit1KeyPress(static_cast<QInputMethodEvent*>(event)->commitString().at(0).unicode());
        return false;
    default: return false;
    }
}

void TTrivor::MaskEdit1Change() {
    Button1->setEnabled(MaskEdit1->text().length() >= kMinCodeLength);
}

bool TTrivor::MaskEdit1KeyPress(char16_t key) {
    if (MaskEdit1->text().length() == kMaxCodeLength && key != kBackspace) {
        orvelin::platform::beep();
        return false;
    }
    return true;
}

void TTrivor::MaskEdit1KeyUp(int key) {
    if (Button1->isEnabled() && (key == Qt::Key_Return || key == Qt::Key_Enter)) Button1->click();
}

void TTrivor::Button1Click() {
    MaskEdit1->setEnabled(false);
    Button1->setEnabled(false);
    setEnabled(false);
    // The field's text, the code, no longer changes: its pages stay in memory.
    // Setting it again drops the field's undo history, which would otherwise
    // keep every character typed for the rest of the run.
    const QString code = MaskEdit1->text();
    MaskEdit1->setText(code);
    orvelin::platform::lockInMemory(code.constData(), static_cast<std::size_t>(code.size()) * sizeof(QChar));
    hide();
    Uwens->BeginSession();
}

void TTrivor::ShowInFront() {
    orvelin::forms::bringToFront(this);
    MaskEdit1->setFocus();
}

void TTrivor::ComeBackInFront() {
    // In front of the main window, which it belongs to, then at its place,
    // then active. Hiding and showing it again would hand the window manager
    // a new window to place and activate, racing the activation that brought
    // us here; in front and active is what that was for.
    raise();
    orvelin::platform::centreOnPrimaryScreen(this);
    ShowInFront();
}
