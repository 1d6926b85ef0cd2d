// The desktop's real message boxes and Open and Save dialogs. The dialogs
// leave no traces: the desktop's own dialogs add every chosen file to a
// recently-used list, and Qt's dialog stores its history in the user's
// settings when destroyed; this program writes nothing but the files the
// user saves.
#include "prompts.h"
#include "placement.h"
#include "windows_desktop.h"

#include "platform/hardening/terminal_text.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSettings>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QWidget>
#include <cstdio>

namespace orvelin::platform {
namespace {

constexpr int kTitleBarButtonsRoom = 140;  // icon, minimise, maximise, close and margins

QMessageBox::Icon toQtIcon(Icon icon) {
    switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

Qt::WindowModality modalityFor(const MessageBoxRequest& request) {
    if (request.owner) return Qt::WindowModal;
    // Window-modal to no window blocks nothing, yet still runs its own loop.
    return request.blocksNoWindow ? Qt::WindowModal : Qt::ApplicationModal;
}

// With no QApplication there is no way to show a window; the message still
// has to reach someone, and the safe answer is the default one.
Answer reportWithoutWindows(const MessageBoxRequest& request) {
    // The text may name a file: its control characters are shown, not sent.
    const std::string caption = withControlsEscaped(request.caption.toLocal8Bit().toStdString());
    const std::string text = withControlsEscaped(request.text.toLocal8Bit().toStdString());
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return request.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

// A box sizes itself to its text alone; under a short text ("Готово") the
// window manager would cut a longer caption ("Information") to "…". Room is
// kept for the caption in a bold title face beside the title bar's icon and
// buttons.
void keepCaptionVisible(QMessageBox& box) {
    QFont title = box.font();
    title.setBold(true);
    const int room = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarButtonsRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// A message box made modal to its owner turns itself into a sheet, macOS's
// box that slides out of its owner's title bar. Elsewhere a sheet is a dialog
// at best, and on Wayland, where Qt draws the title bars itself when the
// compositor does not (weston), a sheet gets none: the caption would not
// show. A plain dialog keeps its title bar and stays its owner's own.
void keepDialogType(QMessageBox& box) {
    if (box.windowType() != Qt::Sheet) return;
    box.setWindowFlags((box.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
}

#if !defined(_WIN32)
// Qt's own dialog, the Linux desktop's stand-in for the system's dialogs.

// A folder no file can be made in: a device node cannot hold entries.
constexpr const char* kNowhere = "/dev/null/orvelin-keeps-no-settings";

void pointUserSettingsAt(const QString& path) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

// While it lives, Qt's user settings are neither read (the dialog would show
// other programs' history) nor written; afterwards they point where Qt keeps
// them by default.
class UserSettingsKeptAway {
public:
    UserSettingsKeptAway() { pointUserSettingsAt(QString::fromLatin1(kNowhere)); }
    ~UserSettingsKeptAway() {
        pointUserSettingsAt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    UserSettingsKeptAway(const UserSettingsKeptAway&) = delete;
    UserSettingsKeptAway& operator=(const UserSettingsKeptAway&) = delete;
};

// A pattern such as "*.txt" goes into the name field over the current folder;
// a path opens its folder with its name in the field.
void showInitialName(QFileDialog& dialog, const QString& initialFileName) {
    if (initialFileName.isEmpty()) return;
    const QFileInfo info(initialFileName);
    if (info.isAbsolute() && info.dir().exists()) dialog.setDirectory(info.dir());
    dialog.selectFile(info.isAbsolute() ? info.fileName() : initialFileName);
}

void configure(QFileDialog& dialog, const FileDialogRequest& request) {
    // Set first: the options below apply to the dialog this one builds.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The program makes its own checks: it asks before replacing a file and
    // reports a missing one itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(request.kind == FileDialogRequest::Kind::Save ? QFileDialog::AcceptSave
                                                                       : QFileDialog::AcceptOpen);
    if (!request.filter.isEmpty()) dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setSizeGripEnabled(true);
    // Room for the list's name, size, type and date columns side by side.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(800, 540)));
    dialog.setWindowModality(request.owner ? Qt::WindowModal : Qt::ApplicationModal);
    showInitialName(dialog, request.initialFileName);
}

#endif

bool desktopRuns() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

Answer DesktopPrompts::messageBox(const MessageBoxRequest& request) {
    if (!desktopRuns()) return reportWithoutWindows(request);

    const bool yesNo = request.buttons == Buttons::YesNo;
    QWidget* parent = request.owner ? request.owner->window() : nullptr;
    QMessageBox box(toQtIcon(request.icon), request.caption, request.text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    // Messages carry file paths and user text: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(yesNo ? QMessageBox::No : QMessageBox::Ok);
    box.setWindowModality(modalityFor(request));
    keepDialogType(box);
    keepCaptionVisible(box);
    relateToProgramOnWayland(&box);
    const int pressed = box.exec();
    if (!yesNo) return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<QString> DesktopPrompts::fileDialog(const FileDialogRequest& request) {
    // Without a desktop application there is no one to ask.
    if (!desktopRuns()) return std::nullopt;

#if defined(_WIN32)
    // Qt's dialog would keep its history in the registry; the system's keeps none of ours.
    return systemFileDialog(request);
#else
    const UserSettingsKeptAway keptAway;  // outlives the dialog, whose destructor writes
    QFileDialog dialog(request.owner ? request.owner->window() : nullptr);
    configure(dialog, request);
    relateToProgramOnWayland(&dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen.constFirst());
#endif
}

void DesktopPrompts::beep() { QApplication::beep(); }

}  // namespace orvelin::platform
