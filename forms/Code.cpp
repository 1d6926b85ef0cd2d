#include "Code.h"

#include "Code1.h"
#include "Code3.h"
#include "CodecRejectionBox.h"
#include "EightBitEdit.h"
#include "FormLook.h"
#include "Geist.h"
#include "platform/codepage/cp1251.h"
#include "platform/ui/application.h"
#include "platform/ui/placement.h"
#include "platform/ui/windows_desktop.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

TUwens* Uwens = nullptr;

namespace {

namespace prompts = orvelin::platform;

constexpr QSize kClientSize(770, 524);
constexpr int kToolBarHeight = 27;
constexpr int kStatusBarHeight = 19;
constexpr int kStatusPanelWidth = 300;
constexpr QSize kToolButtonSize(23, 22);

const QString& charCountPrefix() {
    static const QString prefix = QStringLiteral("Количество символов: ");
    return prefix;
}

// Shown until a code is accepted; kept as three lines, the editor wraps them.
QString startNotice() {
    return QStringLiteral(
        "     ВАЖНО! При использовании программы не копируйте закодированный текст с окна, что бы сохранить его в "
        "файл, и на оборот не копируйте с \r\n"
        "текстового файла закодированный текст, что бы вставить его в окно программы (т.к. в некоторых "
        "операционных системах, у текста меняется \r\n"
        "кодировка), пользуйтесь при сохранении и загрузке закодированного текста, меню: Файл->Открыть или "
        "Файл->Сохранить.");
}


// The disabled editor holds the start notice, the one instruction that
// matters before a code is given: it keeps the colours of an enabled one
// (Qt's grey on grey would be barely legible) and still takes no input.
void keepTextReadableWhileDisabled(QWidget* editor) {
    QPalette palette = editor->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::Window, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    editor->setPalette(palette);
}

// Every control carries its member name as its object name, which is how
// Qt's tools (and the tests) find a window's controls.
template <class Control>
Control* named(Control* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

}  // namespace

struct TUwens::CodingCommand {
    std::size_t longTextThreshold;  // longer texts get the warning and "Готово"
    const char* longTextWarning;    // UTF-8
    orvelin::codec::CodingResult (*codec)(orvelin::codec::MessageOwner*, const std::string&, std::string_view, bool,
                                          const std::string* likely);
    // Whether the result would be longer than `capacity`, known before the
    // work; none where the result is never longer than the text.
    bool (*resultExceeds)(const std::string& text, std::string_view code, std::size_t capacity);
};

namespace {

// A result is at most 4 characters per character; nearer the limit its
// length is counted from the text without encoding it.
bool encodedTextExceeds(const std::string& text, std::string_view code, std::size_t capacity) {
    return orvelin::codec::maxEncodedSize(text.size()) > capacity &&
           orvelin::codec::encodedSize(text, code) > capacity;
}

}  // namespace

TUwens::TUwens(QWidget* parent, std::size_t editorCapacity) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Uwens"));
    if (auto* app = prompts::application()) app->registerForm(this);
    setWindowTitle(QStringLiteral("Orvelin 2.1"));
    setFont(orvelin::forms::formFont());
    geist = new TImageList(TImageList::geist());
    createMenu();
    createToolBar();
    createEditor(editorCapacity);
    createStatusBar();
    connectHandlers();
    fitFrameToWindowState();
    prompts::onActivate(this, [this] { FormActivate(); });
    // The form is visible from creation, centred on the desktop.
    prompts::centreOnDesktopAtFirstShow(this);
    show();
}

TUwens::~TUwens() {
    delete geist;
    if (Uwens == this) Uwens = nullptr;
}

void TUwens::createMenu() {
    aiu1 = named(new QMenuBar(this), "aiu1");
    setMenuBar(aiu1);

    N1 = named(aiu1->addMenu(QStringLiteral("Файл")), "N1");
    N4 = named(N1->addAction(geist->icon(TImageList::OpenFolder), QStringLiteral("Открыть")), "N4");
    N4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N5 = named(N1->addAction(geist->icon(TImageList::FloppyDisk), QStringLiteral("Сохранить")), "N5");
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N14 = named(N1->addAction(geist->icon(TImageList::FloppyDisk), QStringLiteral("Сохранить как...")), "N14");
    N1->addSeparator();
    N11 = named(N1->addAction(geist->icon(TImageList::Door), QStringLiteral("Выход")), "N11");

    Edit = named(aiu1->addMenu(QStringLiteral("Правка")), "Edit");
    N3 = named(Edit->addAction(geist->icon(TImageList::TwoSheets), QStringLiteral("Копировать")), "N3");
    Past_Menu = named(Edit->addAction(geist->icon(TImageList::Clipboard), QStringLiteral("Вставить")), "Past_Menu");
    Edit->addSeparator();
    N9 = named(Edit->addAction(geist->icon(TImageList::ClosedPadlock), QStringLiteral("Кодировать")), "N9");
    N10 = named(Edit->addAction(geist->icon(TImageList::OpenPadlock), QStringLiteral("Декодировать")), "N10");

    N2 = named(aiu1->addMenu(QStringLiteral("Language")), "N2");
    N6 = named(N2->addAction(geist->icon(TImageList::RussianFlag), QStringLiteral("Русский")), "N6");
    // The English translation never came; the item stays, out of sight.
    English2 = named(N2->addAction(geist->icon(TImageList::BritishFlag), QStringLiteral("English")), "English2");
    English2->setEnabled(false);
    English2->setVisible(false);

    // A command straight on the menu bar rather than a menu.
    N7 = named(aiu1->addAction(QStringLiteral("О программе")), "N7");
    prompts::reachMenusByKeyboard(this, aiu1);
}

QToolButton* TUwens::addToolButton(const char* name, const QString& hint, int imageIndex,
                                   void (TUwens::*handler)()) {
    auto* button = named(new QToolButton(ToolBar1), name);
    button->setIcon(geist->icon(imageIndex));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);  // the editor keeps the focus
    button->setFixedSize(kToolButtonSize);
    ToolBar1->addWidget(button);
    connect(button, &QToolButton::clicked, this, prompts::guarded(this, handler));
    return button;
}

void TUwens::createToolBar() {
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);  // no way to hide it
    ToolBar1->setIconSize(QSize(TImageList::kImageSize, TImageList::kImageSize));
    ToolBar1->setFixedHeight(kToolBarHeight);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    ToolButton1 = addToolButton("ToolButton1", QStringLiteral("Открыть"),
                                TImageList::OpenFolder, &TUwens::ToolButton1Click);
    ToolButton2 = addToolButton("ToolButton2", QStringLiteral("Сохранить"),
                                TImageList::FloppyDisk, &TUwens::ToolButton2Click);
    ToolBar1->addSeparator();
    ToolButton4 = addToolButton("ToolButton4", QStringLiteral("Копировать"),
                                TImageList::TwoSheets, &TUwens::ToolButton4Click);
    ToolButton5 = addToolButton("ToolButton5", QStringLiteral("Вставить"),
                                TImageList::Clipboard, &TUwens::ToolButton5Click);
    ToolBar1->addSeparator();
    ToolButton7 = addToolButton("ToolButton7", QStringLiteral("Кодировать"),
                                TImageList::ClosedPadlock, &TUwens::ToolButton7Click);
    ToolButton8 = addToolButton("ToolButton8", QStringLiteral("Декодировать"),
                                TImageList::OpenPadlock, &TUwens::ToolButton8Click);
    // Usable only once a session code has been accepted.
    ToolBar1->setEnabled(false);
}

void TUwens::createEditor(std::size_t capacity) {
    SMT = named(new EightBitEdit(this, capacity), "SMT");
    setCentralWidget(SMT);
    SMT->setText8(orvelin::cp1251::fromUtf16(startNotice().toStdU16String()));
    SMT->clearUndoHistory();  // the notice is not the user's to undo
    keepTextReadableWhileDisabled(SMT);
    SMT->setEnabled(false);
}

void TUwens::createStatusBar() {
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(kStatusBarHeight);
    StatusPanel0 = named(new QLabel(charCountPrefix() + QStringLiteral("0"), StatusBar1), "StatusPanel0");
    StatusPanel0->setFixedWidth(kStatusPanelWidth);
    StatusPanel0->setAlignment(Qt::AlignCenter);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanel0);
    setStatusBar(StatusBar1);
}

void TUwens::connectHandlers() {
    connect(N4, &QAction::triggered, this, prompts::guarded(this, &TUwens::N4Click));
    connect(N5, &QAction::triggered, this, prompts::guarded(this, &TUwens::N5Click));
    connect(N14, &QAction::triggered, this, prompts::guarded(this, &TUwens::N14Click));
    connect(N11, &QAction::triggered, this, prompts::guarded(this, &TUwens::N11Click));
    connect(N3, &QAction::triggered, this, prompts::guarded(this, &TUwens::N3Click));
    connect(Past_Menu, &QAction::triggered, this, prompts::guarded(this, &TUwens::Past_MenuClick));
    connect(N9, &QAction::triggered, this, prompts::guarded(this, &TUwens::N9Click));
    connect(N10, &QAction::triggered, this, prompts::guarded(this, &TUwens::N10Click));
    connect(N7, &QAction::triggered, this, prompts::guarded(this, &TUwens::N7Click));
    connect(SMT, &EightBitEdit::textChanged, this, prompts::guarded(this, &TUwens::SMTChange));
}

QSize TUwens::designedSize() const {
    // The menu bar lies outside the client area of the design.
    return {kClientSize.width(), kClientSize.height() + aiu1->heightForWidth(kClientSize.width())};
}

#if defined(Q_OS_WIN)
// The system's fixed border: no sizing frame, so the user cannot drag the
// window to another size, and no size limits, for Qt gives the maximise box
// only to a window it may grow; maximised, the editor takes the room.
void TUwens::fitFrameToWindowState() {
    resize(designedSize());
    prompts::keepBorderFixed(this);
}
#else
// X11 window managers offer maximise only to a window they may resize, so
// here the window grows from its designed size upward: designed at first,
// never smaller, the editor taking whatever room there is.
void TUwens::fitFrameToWindowState() {
    setMinimumSize(designedSize());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(designedSize());
}
#endif

void TUwens::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }

// --- Coding -----------------------------------------------------------------

void TUwens::N9Click() { EncodeCommand(); }
void TUwens::ToolButton7Click() { EncodeCommand(); }
void TUwens::N10Click() { DecodeCommand(); }
void TUwens::ToolButton8Click() { DecodeCommand(); }

void TUwens::EncodeCommand() {
    static const CodingCommand encode{
        50000, "Кодирование текста длиной более 50 тысяч символов может занять некоторое время!",
        &orvelin::codec::EncodeForEditor, &encodedTextExceeds};
    RunCodingCommand(encode);
}

void TUwens::DecodeCommand() {
    static const CodingCommand decode{
        100000, "Декодирование текста длиной более 100 тысяч символов может занять некоторое время!",
        &orvelin::codec::DecodeForEditor, nullptr};
    RunCodingCommand(decode);
}

void TUwens::RunCodingCommand(const CodingCommand& command) {
    if (SMT->length8() == 0 || LongTextRun) return;
    // The editor's own store, not a copy: a long text is held once.
    const std::shared_ptr<const std::string> text = SMT->sharedText8();
    const orvelin::platform::SecretBytes code = Trivor->SessionCode();
    // A result the editor could not take is refused at once, before the
    // long-text notice and the work.
    if (command.resultExceeds && command.resultExceeds(*text, code, SMT->capacity()))
        throw orvelin::platform::PlatformError(EightBitEdit::overCapacityMessage());
    try {
        if (SMT->length8() > command.longTextThreshold) {
            LongTextRun = true;
            prompts::showMessage(QString::fromUtf8(command.longTextWarning), QStringLiteral("Предупреждение"),
                                 prompts::Icon::Information, prompts::Buttons::Ok, this);
        }
        // The window takes no input until the call returns, whatever it does;
        // its controls keep their look and the focus stays where it is.
        const orvelin::platform::InputBlock blocked(this);
        // The text the last step replaced: after an Encode, what a Decode
        // gives back, taken then without a second copy.
        const orvelin::editor::HeldText before = SMT->textBeforeLastStep();
        orvelin::codec::CodingResult result = command.codec(this, *text, code, true, before.store.get());
        if (result.sameAsLikely)
            SMT->setText8(before);
        else if (!result.rejected && result.text != *text)
            SMT->setText8(std::move(result.text));
    } catch (...) {
        // A failed call must not leave every later coding command switched off.
        LongTextRun = false;
        throw;
    }
    if (LongTextRun) {
        LongTextRun = false;
        prompts::showMessage(QStringLiteral("Готово"), QStringLiteral("Information"), prompts::Icon::Information,
                             prompts::Buttons::Ok, this);
    }
}

void TUwens::showCodecMessage(orvelin::codec::Outcome rejection) {
    orvelin::forms::showCodecRejection(rejection, this);
}

// --- Clipboard and the character count ---------------------------------------

void TUwens::N3Click() { ToolButton4Click(); }

void TUwens::ToolButton4Click() {
    // With nothing selected the clipboard keeps what it holds.
    if (SMT->hasSelection()) SMT->copy();
}

void TUwens::Past_MenuClick() { ToolButton5Click(); }
void TUwens::ToolButton5Click() { SMT->paste(); }

void TUwens::SMTChange() {
    if (!charCountFrozen_) UpdateCharCount();
}

void TUwens::UpdateCharCount() {
    StatusPanel0->setText(charCountPrefix() + QString::number(SMT->length8()));
}

void TUwens::ClearEditorForSession() {
    QScopedValueRollback<bool> frozen(charCountFrozen_, true);
    SMT->clear();
}

// --- Files, About, Exit -------------------------------------------------------

void TUwens::N4Click() { OpenTextFile(); }
void TUwens::ToolButton1Click() { OpenTextFile(); }

void TUwens::N5Click() {
    if (CurrentFileName.isEmpty())
        SaveTextAs();
    else
        SaveToCurrentFile();
}

void TUwens::ToolButton2Click() { N5Click(); }
void TUwens::N14Click() { SaveTextAs(); }

void TUwens::N7Click() { FH->exec(); }

void TUwens::N11Click() { close(); }

void TUwens::closeEvent(QCloseEvent* event) {
    prompts::runHandler([this] { FormClose(); });
    event->accept();
}

// The dialog is the main form: closing it ends the run.
void TUwens::FormClose() {
    if (Trivor) Trivor->close();
    hide();
}

// --- Keeping the session code dialog in front ---------------------------------

void TUwens::FormActivate() {
    // The dialog's own hiding below re-activates this window; that nested run
    // must find nothing to do.
    if (keepingDialogInFront_ || !Trivor || !Trivor->isVisible()) return;
    QScopedValueRollback<bool> busy(keepingDialogInFront_, true);
    Trivor->ComeBackInFront();
}

void TUwens::BeginSession() {
    ToolBar1->setEnabled(true);
    ClearEditorForSession();
    SMT->setEnabled(true);
    orvelin::forms::bringToFront(this);
    SMT->setFocus();
}
