#include "windows_desktop.h"

#include <QWidget>

#if defined(_WIN32)
#include <QRegularExpression>
#include <windows.h>
#include <commdlg.h>
#include <string>
#endif

namespace orvelin::platform {

#if defined(_WIN32)

namespace {

HWND nativeWindow(QWidget* widget) { return reinterpret_cast<HWND>(widget->window()->winId()); }

// "Name (*.a *.b);;Other (*)" becomes the system's list of pairs,
// "Name\0*.a;*.b\0Other\0*\0\0".
std::wstring systemFilter(const QString& filter) {
    std::wstring pairs;
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    for (const QString& entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = patterns.match(entry);
        const QString name = match.hasMatch() ? entry.left(match.capturedStart()).trimmed() : entry;
        QString spec = match.hasMatch() ? match.captured(1).simplified() : entry;
        spec.replace(QLatin1Char(' '), QLatin1Char(';'));
        pairs += name.toStdWString() + L'\0' + spec.toStdWString() + L'\0';
    }
    return pairs + L'\0';
}

}  // namespace

void keepBorderFixed(QWidget* window) {
    const HWND hwnd = nativeWindow(window);  // made now when not made yet
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    if (!(style & WS_THICKFRAME)) return;
    SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~LONG_PTR(WS_THICKFRAME));
    // The frame's new margins reach the toolkit through the recomputed frame.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void clearSystemCaption(QWidget* window) { SetWindowTextW(nativeWindow(window), L""); }

// The classic common dialogs: no prompt before overwriting, no insisting
// that the file exists (the program checks for itself), the read-only box
// hidden, resizable, and the process's current folder left alone.
std::optional<QString> systemFileDialog(const FileDialogRequest& request) {
    std::wstring buffer = request.initialFileName.toStdWString();
    buffer.resize(32768, L'\0');
    const std::wstring filter = systemFilter(request.filter);
    const std::wstring suffix = request.defaultSuffix.toStdWString();

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = request.owner ? nativeWindow(request.owner) : nullptr;
    dialog.lpstrFilter = request.filter.isEmpty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = DWORD(buffer.size());
    dialog.lpstrDefExt = suffix.empty() ? nullptr : suffix.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    const BOOL chosen = request.kind == FileDialogRequest::Kind::Save ? GetSaveFileNameW(&dialog)
                                                                      : GetOpenFileNameW(&dialog);
    if (!chosen) return std::nullopt;  // cancelled, or the dialog failed: nothing was chosen
    return QString::fromWCharArray(buffer.c_str());
}

#else

void keepBorderFixed(QWidget*) {}
void clearSystemCaption(QWidget*) {}

#endif

}  // namespace orvelin::platform
