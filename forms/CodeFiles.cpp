// The main window's file commands: Open, Save and Save as. Files hold the
// editor's bytes exactly, which is why encoded texts travel through them
// rather than through the clipboard.
#include "Code.h"
#include "EightBitText.h"
#include "CrLfBreaks.h"

#include "platform/files/text_file.h"
#include "platform/ui/prompts.h"

#include <QFile>
#include <string_view>
#include <vector>

namespace {

namespace files = orvelin::platform::files;
namespace ui = orvelin::platform;

const QString& errorCaption() {
    static const QString caption = QStringLiteral("Ошибка");
    return caption;
}

const QString& questionCaption() {
    static const QString caption = QStringLiteral("Информация");
    return caption;
}

// Paths go to the system in its own file name encoding; the file layer takes
// UTF-8 on Windows, where it calls the wide functions.
std::string nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// The system's error texts come in the locale's encoding (UTF-8 on Windows).
QString fromSystemText(const std::string& text) {
#ifdef Q_OS_WIN
    return QString::fromStdString(text);
#else
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
#endif
}

// The second line of a refusal: the system's reason, and the folder when the
// folder is what refused ("Folder /srv/share: Permission denied").
QString reasonLine(const files::WriteFailure& failure) {
    if (failure.reason.empty()) return QString();
    const QString reason = fromSystemText(failure.reason);
    if (failure.folder.empty()) return QStringLiteral("\n") + reason;
    return QStringLiteral("\nFolder %1: %2").arg(QFile::decodeName(failure.folder.c_str()), reason);
}

void showError(QWidget* owner, const QString& text) {
    ui::showMessage(text, errorCaption(), ui::Icon::Error, ui::Buttons::Ok, owner);
}

bool userAgrees(QWidget* owner, const QString& question) {
    return ui::showMessage(question, questionCaption(), ui::Icon::Question, ui::Buttons::YesNo, owner) ==
           ui::Answer::Yes;
}

// Both dialogs show only text files; the name starts as a pattern and then
// stays the path last chosen.
void prepareTextFileDialog(ui::FileDialog& dialog) {
    dialog.Filter = QStringLiteral("TXT - Текстовые файлы|*.txt");
    dialog.DefaultExt = QStringLiteral("*.txt");
    if (dialog.FileName.isEmpty()) dialog.FileName = QStringLiteral("*.txt");
}

}  // namespace

void TUwens::OpenTextFile() {
    if (SMT->length8() != 0) {
        if (!userAgrees(this, QStringLiteral("Не сохраненые данные будут потеряны!\nПродолжить?"))) return;
        SMT->clear();
        UpdateCharCount();
    }
    prepareTextFileDialog(OpenDialog1);
    if (!OpenDialog1.Execute(this)) return;
    const QString path = OpenDialog1.FileName;
    if (!files::exists(nativePath(path))) {
        showError(this, QStringLiteral("Файл: \"%1\" не существует.").arg(path));
        return;
    }
    if (!files::mayRead(nativePath(path))) {
        showError(this, QStringLiteral("Нет доступа для четения."));
        return;
    }
    // Only a file the editor now shows whole becomes the one Save writes to:
    // a load that fails keeps the previous file, and a text cut at a zero
    // byte has none, so Save asks where to write rather than cutting the file.
    if (LoadTextFile(path))
        CurrentFileName = path;
    else
        CurrentFileName.clear();
}

void TUwens::SaveToCurrentFile() {
    if (!files::mayWrite(nativePath(CurrentFileName))) {
        showError(this, QStringLiteral("Нет доступа для записи."));
        return;
    }
    WriteTextFile(CurrentFileName);
}

void TUwens::SaveTextAs() {
    prepareTextFileDialog(SaveDialog1);
    if (!SaveDialog1.Execute(this)) return;
    const QString path = SaveDialog1.FileName;
    if (files::exists(nativePath(path)) && !userAgrees(this, QStringLiteral("Файл уже существует заменить его?")))
        return;
    // Set before the write, so that after a failure Save goes on trying the
    // file the user chose (and agreed to replace) rather than writing over
    // the previous one, which the user meant to leave as it is.
    CurrentFileName = path;
    WriteTextFile(path);
}

// Failures are thrown; the handler's guard shows them in the standard error
// box. True when the editor shows the whole file, false when the file held a
// zero byte and the text ends before it.
bool TUwens::LoadTextFile(const QString& path) {
    std::string bytes;
    // Room to grow: line ends made CR LF in place, not in a second copy.
    switch (files::readRegularFile(nativePath(path), SMT->capacity(), bytes, files::ReadRoom::Double)) {
    case files::ReadStatus::Ok:
        break;
    case files::ReadStatus::CannotOpen:
        throw ui::PlatformError(QStringLiteral("Cannot open file %1").arg(path));
    case files::ReadStatus::TooLarge:
        throw ui::PlatformError(EightBitEdit::overCapacityMessage());
    }
    const std::size_t kept = eightbit::beforeFirstZero(bytes).size();
    const bool whole = kept == bytes.size();
    bytes.resize(kept);
    auto text = orvelin::editor::withCrLfBreaksCounted(std::move(bytes));
    // An unchanged text keeps the editor's caret, scroll position and undo history.
    if (text.bytes.size() != SMT->length8() || text.bytes != *SMT->sharedText8())
        SMT->setText8(std::move(text));  // SMTChange updates the count
    return whole;
}

void TUwens::WriteTextFile(const QString& path) {
    files::WriteFailure failure;
    std::vector<std::string> notices;
    const files::WriteStatus status = files::replaceFileContents(nativePath(path), *SMT->sharedText8(), &failure, &notices);
    // An earlier save of this file that was cut short (a crash, a kill) was
    // found and dealt with first: the user hears of it, whatever came next.
    for (const std::string& notice : notices)
        ui::showMessage(fromSystemText(notice), QStringLiteral("Information"), ui::Icon::Information, ui::Buttons::Ok,
                        this);
    switch (status) {
    case files::WriteStatus::Ok:
        return;
    case files::WriteStatus::CannotCreate:
        throw ui::PlatformError(QStringLiteral("Cannot create file %1").arg(path) + reasonLine(failure));
    case files::WriteStatus::WriteError:
        // Nothing of the file was changed.
        throw ui::PlatformError(QStringLiteral("Stream write error"));
    case files::WriteStatus::PartlyWritten:
        throw ui::PlatformError(QStringLiteral("Stream write error\n%1 is left partly written: %2")
                                    .arg(path, fromSystemText(failure.reason)) +
                                (failure.keptCopy.empty() ? QString()
                                                          : QStringLiteral("\nIts old text is kept in %1")
                                                                .arg(QFile::decodeName(failure.keptCopy.c_str()))));
    }
}
