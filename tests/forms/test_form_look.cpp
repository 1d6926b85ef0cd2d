// The three windows in whatever look the desktop gives them. With a dark
// colour scheme (Fusion and a dark palette, as qt6ct sets them) every text
// stays readable: a form that sets a background also sets the text drawn on
// it. With whatever fonts the system has, no text is cut or runs out of its
// place. Run with ORVELIN_TEST_FONTS set, the process sees only those fonts
// (CTest runs it so with DejaVu alone, as a system without Liberation has).

#include "forms_fixture.h"
#include "support/contrast.h"

#include "forms/Code.h"
#include "forms/Code1.h"
#include "forms/Code3.h"
#include "forms/FormLook.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <memory>

using namespace orvelin::testing;

namespace {

QList<QWidget*> forms() { return {Trivor, Uwens, FH}; }

// A dark scheme like the ones qt6ct offers: light text on dark grey.
QPalette darkPalette() {
    const QColor window(53, 53, 53), base(42, 42, 42), text(Qt::white), disabledText(127, 127, 127);
    QPalette dark;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor& fore = group == QPalette::Disabled ? disabledText : text;
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, fore);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, fore);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, fore);
        dark.setColor(group, QPalette::ToolTipBase, base);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::Light, QColor(90, 90, 90));
        dark.setColor(group, QPalette::Midlight, QColor(70, 70, 70));
        dark.setColor(group, QPalette::Mid, QColor(45, 45, 45));
        dark.setColor(group, QPalette::Dark, QColor(35, 35, 35));
        dark.setColor(group, QPalette::Shadow, QColor(20, 20, 20));
        dark.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(group, QPalette::HighlightedText, text);
        dark.setColor(group, QPalette::PlaceholderText, disabledText);
    }
    return dark;
}

struct ColourPair {
    QPalette::ColorRole background;
    QPalette::ColorRole text;
    const char* name;
};

const ColourPair kPairs[] = {{QPalette::Window, QPalette::WindowText, "Window/WindowText"},
                             {QPalette::Base, QPalette::Text, "Base/Text"},
                             {QPalette::Button, QPalette::ButtonText, "Button/ButtonText"},
                             {QPalette::Highlight, QPalette::HighlightedText, "Highlight/HighlightedText"}};

// Whether the form chose this colour rather than leaving it to the desktop.
bool setByForm(const QWidget* widget, QPalette::ColorGroup group, QPalette::ColorRole role) {
    return widget->palette().color(group, role) != QApplication::palette().color(group, role);
}

// The texts a window draws, each with the rectangle it must stay in.
struct PlacedText {
    QString where;
    QRect room;
    QRect needed;
};

QRect roomInParent(const QWidget* widget) { return widget->parentWidget()->rect(); }

QList<PlacedText> labelTexts(QWidget* window) {
    QList<PlacedText> texts;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QFontMetrics metrics(label->font());
        QRect needed = metrics.boundingRect(room, flags, label->text());
        if (needed.height() > room.height() && !label->wordWrap() && !label->text().contains(QLatin1Char('\n'))) {
            // One line in a room lower than the font's line: what counts is
            // the ink, set on the line as the label sets it.
            const QRect ink = metrics.tightBoundingRect(label->text());
            const int baseline = needed.y() + metrics.ascent();
            needed.setTop(baseline + ink.top());
            needed.setBottom(baseline + ink.bottom());
        }
        texts.append({window->objectName() + QLatin1Char('.') + label->objectName(), room, needed});
        // The label itself lies inside its parent.
        texts.append({label->objectName() + QStringLiteral(" in its parent"), roomInParent(label), label->geometry()});
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const QRect room = button->rect().adjusted(margin / 2, 0, -margin / 2, 0);
        const QRect needed = QFontMetrics(button->font()).boundingRect(room, Qt::AlignCenter, button->text());
        texts.append({window->objectName() + QLatin1Char('.') + button->objectName(), room, needed});
    }
    return texts;
}

bool isBevel(const QWidget* widget) {
    return widget->metaObject() == &QFrame::staticMetaObject || widget->objectName().startsWith(QLatin1String("Bevel"));
}

}  // namespace

class FormLookTest : public FormsTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void darkSchemeLeavesEveryTextReadable();
    void noTextIsCut();
    void labelsKeepClearOfOtherControls();
    void aboutDescriptionShowsWhole();
    void charCountFitsItsPanel();
};

void FormLookTest::initTestCase() {
    const QString onlyFonts = QString::fromLocal8Bit(qgetenv("ORVELIN_TEST_FONTS"));
    const QString family = QFontInfo(orvelin::forms::formFont()).family();
    qInfo("the forms' face here: %s", qPrintable(family));
    // Not a silent pass on the system's usual fonts.
    if (onlyFonts.contains(QStringLiteral("dejavu"), Qt::CaseInsensitive))
        QVERIFY2(family.startsWith(QStringLiteral("DejaVu")), qPrintable(family));
}

void FormLookTest::darkSchemeLeavesEveryTextReadable() {
    QStyle* const style = QApplication::style();
    const QString styleName = style->name();
    const QPalette palette = QApplication::palette();
    const auto restore = qScopeGuard([&] {
        forms_.reset();
        QApplication::setStyle(styleName);
        QApplication::setPalette(palette);
    });
    forms_.reset();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    forms_ = std::make_unique<FormsFixture>();

    for (QWidget* window : forms()) {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* widget : widgets) {
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                for (const ColourPair& pair : kPairs) {
                    // The desktop's own pairs are its business.
                    if (!setByForm(widget, group, pair.background) && !setByForm(widget, group, pair.text))
                        continue;
                    const QColor background = widget->palette().color(group, pair.background);
                    const QColor text = widget->palette().color(group, pair.text);
                    const double contrast = contrastRatio(background, text);
                    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 %2 (group %3): %4 on %5, %6:1")
                                                             .arg(widget->objectName(), QLatin1String(pair.name))
                                                             .arg(int(group))
                                                             .arg(text.name(), background.name())
                                                             .arg(contrast, 0, 'f', 2)));
                }
            }
        }
    }
}

void FormLookTest::noTextIsCut() {
    for (QWidget* window : forms()) {
        for (const PlacedText& text : labelTexts(window)) {
            QVERIFY2(text.room.contains(text.needed),
                     qPrintable(QStringLiteral("%1 needs %2x%3 at (%4, %5), has %6x%7 at (%8, %9)")
                                    .arg(text.where)
                                    .arg(text.needed.width())
                                    .arg(text.needed.height())
                                    .arg(text.needed.x())
                                    .arg(text.needed.y())
                                    .arg(text.room.width())
                                    .arg(text.room.height())
                                    .arg(text.room.x())
                                    .arg(text.room.y())));
        }
    }
}

// A label grown to hold its text must not run over a field, a button, the
// memo or another label.
void FormLookTest::labelsKeepClearOfOtherControls() {
    for (QWidget* window : {static_cast<QWidget*>(Trivor), static_cast<QWidget*>(FH)}) {
        for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            for (QWidget* other : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (other == label || isBevel(other)) continue;
                QVERIFY2(!label->geometry().intersects(other->geometry()),
                         qPrintable(label->objectName() + QStringLiteral(" runs over ") + other->objectName()));
            }
        }
    }
}

// The memo has no scroll bars: a description taller than the memo would show
// only its end, starting mid-sentence.
void FormLookTest::aboutDescriptionShowsWhole() {
    auto* memo = control<QPlainTextEdit>(FH, "Memo1");
    FH->show();
    QVERIFY(QTest::qWaitForWindowExposed(FH));
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    QCOMPARE(memo->verticalScrollBar()->value(), 0);
    QCOMPARE(memo->cursorForPosition(QPoint(1, 1)).position(), 0);
    FH->hide();
}

// The count can reach nine digits (256 MiB).
void FormLookTest::charCountFitsItsPanel() {
    auto* panel = control<QLabel>(Uwens, "StatusPanel0");
    const QString widest = charCountText(999999999);
    QVERIFY2(QFontMetrics(panel->font()).horizontalAdvance(widest) <= panel->contentsRect().width(),
             qPrintable(widest));
}

// Fontconfig is read once per process, so the fonts are chosen before the
// application starts: ORVELIN_TEST_FONTS lists folders and single font files
// (colon-separated), the only fonts the process then sees. The system's rules
// (aliases, hinting) still apply.
bool exposeOnlyTestFonts(const QTemporaryDir& scratch) {
    const QString only = QString::fromLocal8Bit(qgetenv("ORVELIN_TEST_FONTS"));
    if (only.isEmpty()) return true;
    QDir files(scratch.filePath(QStringLiteral("fonts")));
    if (!files.mkpath(QStringLiteral("."))) return false;
    QByteArray dirs = "  <dir>" + files.path().toUtf8() + "</dir>\n";
    for (const QString& entry : only.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo info(entry);
        if (info.isDir())
            dirs += "  <dir>" + entry.toUtf8() + "</dir>\n";
        else if (!QFile::link(entry, files.filePath(info.fileName())))
            return false;
    }
    QFile config(scratch.filePath(QStringLiteral("fonts.conf")));
    if (!config.open(QIODevice::WriteOnly)) return false;
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n" + dirs +
                 "  <cachedir>" + scratch.filePath(QStringLiteral("cache")).toUtf8() +
                 "</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n");
    config.close();
    qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
    return true;
}

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    if (!exposeOnlyTestFonts(scratch)) {
        qCritical("cannot set up the fonts of ORVELIN_TEST_FONTS");
        return 2;
    }
    orvelin::platform::Application application(argc, argv);
    FormLookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_form_look.moc"
