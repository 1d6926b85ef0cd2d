#include "Code3.h"

#include "forms/FormLook.h"
#include "platform/ui/application.h"
#include "platform/ui/placement.h"
#include "platform/ui/prompts.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <functional>
#include <utility>

TFH* FH = nullptr;

namespace {

const QColor kCream(255, 251, 240);
constexpr int kLabelHeight = 13;
constexpr int kTextWidth = 369;  // inside Bevel1, with its 8-pixel margin on both sides

// A frame that draws only a lowered line along its bottom edge.
class BottomLineBevel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int bottom = height() - 1;
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, bottom - 1, width() - 1, bottom - 1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, bottom, width() - 1, bottom);
    }
};

// The description memo. It reports each press only after handling it itself,
// so the report's handler gets the last word on the caret and selection.
class PressReportingMemo : public QPlainTextEdit {
public:
    PressReportingMemo(QWidget* parent, std::function<void()> afterPress)
        : QPlainTextEdit(parent), afterPress_(std::move(afterPress)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QPlainTextEdit::mousePressEvent(event);
        afterPress_();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        afterPress_();
    }

private:
    std::function<void()> afterPress_;
};

QLabel* makeLabel(QWidget* parent, const char* name, int x, int y) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    return label;
}

// The window chooses its background, so it chooses every colour drawn on it
// too: a dark desktop scheme's light text would vanish on the cream. The
// bevels' shades come from the cream, the text is black in every state.
QPalette creamPalette() {
    QPalette cream(kCream, kCream);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        cream.setColor(group, QPalette::Base, kCream);
        for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            cream.setColor(group, text, Qt::black);
        cream.setColor(group, QPalette::Highlight, QColor(0, 0, 128));
        cream.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return cream;
}

// Labels size themselves to their text, as the form's labels do, within the
// frame's inner margin.
void fitSingleLine(QLabel* label) { orvelin::forms::fitLabel(label, kTextWidth, kLabelHeight); }

// The height the description takes in the memo, laid out as the memo lays it
// out: its font and width, its wrapping, its margin.
int descriptionHeight(const QPlainTextEdit& memo) {
    const qreal margin = memo.document()->documentMargin();
    const qreal width = memo.width() - 2 * margin;
    QTextOption option = memo.document()->defaultTextOption();
    option.setWrapMode(memo.wordWrapMode());
    qreal height = 2 * margin;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), memo.font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
            if (line.leading() < 0) height += qCeil(line.leading());
        }
        layout.endLayout();
    }
    // The memo counts its last line as shown only with a pixel to spare.
    return qCeil(height) + 1;
}

}  // namespace

TFH::TFH(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FH"));
    if (auto* app = orvelin::platform::application()) app->registerForm(this);
    BuildControls();
    RunFormCreate();
}

void TFH::BuildControls() {
    setWindowTitle(QStringLiteral("О программе"));
    // A dialog frame: no resizing, no minimise or maximise, only the close box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(401, 321);

    const QFont font = orvelin::forms::formFont();
    setFont(font);

    setPalette(creamPalette());
    setAutoFillBackground(true);

    // Created first so that it lies beneath everything drawn inside it.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setLineWidth(1);
    Bevel1->setGeometry(8, 8, 385, 305);

    Bevel2 = new BottomLineBevel(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setGeometry(16, 88, 366, 26);

    Label1 = makeLabel(this, "Label1", 16, 16);
    QFont bold = font;
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = makeLabel(this, "Label2", 16, 40);
    Label3 = makeLabel(this, "Label3", 16, 64);
    Label4 = makeLabel(this, "Label4", 16, 88);
    Label5 = makeLabel(this, "Label5", 16, 132);

    auto* memo = new PressReportingMemo(this, orvelin::platform::guarded(this, &TFH::Memo1MouseDown));
    Memo1 = memo;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(16, 192, 369, 113);
    Memo1->setReadOnly(true);
    // Read-only, yet the keyboard moves the caret and selects, as in any read-only edit box.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    Memo1->document()->setDocumentMargin(1);
    // The one control that takes the focus, so it holds it whenever the window is up.
    Memo1->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(Memo1);
}

// A failure while the texts are set is reported at once and start-up goes on
// with the window as far as it got.
void TFH::RunFormCreate() {
    orvelin::platform::runHandler([this] { FormCreate(); });
    FitDescription();
}

// The memo has no scroll bars, so a description taller than the memo would
// show only its end: where the face is wider than the one the window was laid
// out with, the memo, its frame and the window grow by what it lacks.
void TFH::FitDescription() {
    const int lacking = descriptionHeight(*Memo1) - Memo1->height();
    if (lacking <= 0) return;
    Memo1->resize(Memo1->width(), Memo1->height() + lacking);
    Bevel1->resize(Bevel1->width(), Bevel1->height() + lacking);
    setFixedSize(width(), height() + lacking);
}

void TFH::FormCreate() {
    Label1->setText(QStringLiteral("Orvelin"));
    fitSingleLine(Label1);
    Label2->setText(QStringLiteral("Версия: 2.1"));
    fitSingleLine(Label2);
    Label3->setText(QStringLiteral("Автор: команда Orvelin"));
    fitSingleLine(Label3);
    Label4->setText(QStringLiteral("E-mail: orvelin@example.org"));
    fitSingleLine(Label4);
    Label5->setText(QStringLiteral("Лицензия Orvelin Freeware: бесплатно для всех.\n"
                                   "Разрешается свободно использовать программу\n"
                                   "и передавать её другим целой и неизменной."));
    orvelin::forms::fitLabel(Label5, kTextWidth);

    Memo1->clear();
    Memo1->appendPlainText(QStringLiteral("     Orvelin - программа для кодирования (шифрования) текста."));
    Memo1->appendPlainText(QStringLiteral(
        "     Для кодирования (зашифровки), при запуске программы необходимо ввести код на основе, "
        "которого будет происходить кодирование текста. Затем копируете в окно программы текст, "
        "который необходимо закодировать и нажимаете кнопку кодировать."));
    Memo1->appendPlainText(QStringLiteral(
        "     Для декодирования (расшифровки), при запуске программы вводите код на основе, "
        "которого происходило кодирование. Затем загружаете в программу текст и нажимаете "
        "кнопку декодировать."));
}

void TFH::FormDblClick() {
    // No owner, and blocking nothing: the About window stays usable while the box is up.
    orvelin::platform::MessageBoxRequest box;
    box.text = QStringLiteral("Программа Orvelin создана в июле 2009 года.");
    box.caption = QStringLiteral("Information");
    box.icon = orvelin::platform::Icon::Information;
    box.blocksNoWindow = true;
    orvelin::platform::prompts().messageBox(box);
}

void TFH::Memo1MouseDown() {
    QTextCursor atEnd = Memo1->textCursor();
    atEnd.movePosition(QTextCursor::End);
    Memo1->setTextCursor(atEnd);
}

void TFH::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the window's own background reacts: the margin around Bevel1.
    // Presses that labels and frames let through arrive here too, so look at
    // what lies under the pointer rather than at who sent the event.
    if (childAt(event->position().toPoint()) == nullptr) {
        event->accept();
        orvelin::platform::runHandler([this] { FormDblClick(); });
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

void TFH::keyPressEvent(QKeyEvent* event) {
    // The window has no Cancel button, so Escape must not close it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFH::setVisible(bool visible) {
    if (visible == isVisible()) {
        QDialog::setVisible(visible);
        return;
    }
    if (visible) {
        activeBeforeShow_ = QApplication::activeWindow();
        PlaceAtFirstShow();
        orvelin::platform::relateToProgramOnWayland(this);
        QDialog::setVisible(true);
        return;
    }
    QDialog::setVisible(false);
    // Hand the activation back to the window the user came from.
    if (activeBeforeShow_ && activeBeforeShow_ != this && activeBeforeShow_->isVisible())
        activeBeforeShow_->activateWindow();
    activeBeforeShow_.clear();
}

void TFH::PlaceAtFirstShow() {
    if (shownBefore_) return;
    shownBefore_ = true;
    auto* app = orvelin::platform::application();
    QWidget* mainForm = app ? app->mainForm() : nullptr;
    if (mainForm == nullptr || mainForm == this) return;
    orvelin::platform::centreOverFormAtFirstShow(this, mainForm, QApplication::activeWindow());
}
