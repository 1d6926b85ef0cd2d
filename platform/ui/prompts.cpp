/*
 * Every prompt goes through one replaceable Prompts object: prompts() returns the one the latest
 * live ScopedPrompts installed, else a DesktopPrompts built on first use. showMessage, beep and
 * FileDialog::Execute fill a request struct and hand it there, and Execute first turns the
 * form-style filter and default extension into Qt's forms. The standard error box takes its
 * caption from the executable's file name and its text from the message, and
 * showStandardErrorBoxFor takes that message only from a PlatformError.
 */
#include "prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace orvelin::platform {
namespace {

// Null while no ScopedPrompts is alive; each ScopedPrompts keeps the value it replaced and puts it
// back, so nested ones unwind in reverse order.
Prompts* installed = nullptr;

Prompts& desktopPrompts() {
    static DesktopPrompts desktop;
    return desktop;
}

// "Text files|*.txt|All|*.txt;*.log" -> "Text files (*.txt);;All (*.txt *.log)".
// A description left without its pattern matches every file.
QString toQtFilter(const QString& formFilter) {
    const QStringList parts = formFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        // A description with no pattern after it gets "*", so "Any" becomes "Any (*)".
        QString patterns = i + 1 < parts.size() ? parts.at(i + 1).trimmed() : QString();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns.isEmpty()) patterns = QStringLiteral("*");
        // Drops an empty description that has no pattern after it. An empty filter splits into one
        // empty piece and so yields "", and "Text|*.txt|" ends as "Text (*.txt)".
        if (description.isEmpty() && i + 1 >= parts.size()) continue;
        filters.append(QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

// "*.txt", ".txt" and "txt" all name the suffix "txt".
QString bareSuffix(QString defaultExt) {
    defaultExt = defaultExt.trimmed();
    // Only one leading '*' and then one leading '.' are removed, in that order.
    if (defaultExt.startsWith(QLatin1Char('*'))) defaultExt.remove(0, 1);
    if (defaultExt.startsWith(QLatin1Char('.'))) defaultExt.remove(0, 1);
    return defaultExt;
}

}  // namespace

Prompts& prompts() { return installed ? *installed : desktopPrompts(); }

// Installs at once and restores on destruction, so the replacement must outlive this object.
ScopedPrompts::ScopedPrompts(Prompts& replacement) : previous_(installed) { installed = &replacement; }

ScopedPrompts::~ScopedPrompts() { installed = previous_; }

Answer showMessage(const QString& text, const QString& caption, Icon icon, Buttons buttons,
                   QWidget* owner) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = buttons;
    request.owner = owner;
    return prompts().messageBox(request);
}

void beep() { prompts().beep(); }

bool FileDialog::Execute(QWidget* owner) {
    FileDialogRequest request;
    request.kind = kind_;
    request.owner = owner;
    request.filter = toQtFilter(Filter);
    request.initialFileName = FileName;
    request.defaultSuffix = bareSuffix(DefaultExt);
    // No value means the user cancelled; FileName then keeps its earlier contents.
    const std::optional<QString> chosen = prompts().fileDialog(request);
    // An empty answer names no file: treat it as a cancel so nothing downstream
    // works on a blank path.
    if (!chosen || chosen->isEmpty()) return false;
    FileName = *chosen;
    return true;
}

// The text is kept as UTF-8 in the std::runtime_error, and message() decodes it back.
PlatformError::PlatformError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString PlatformError::message() const { return QString::fromUtf8(what()); }

QString standardErrorText(const QString& message) {
    // Compares the last UTF-16 unit: "Disk full" becomes "Disk full.", while "Done." and "Done!"
    // ('!' comes before '.') stay as they are.
    if (message.isEmpty() || message.back().unicode() <= u'.') return message;
    return message + QLatin1Char('.');
}

QString applicationTitle(const QString& executablePath) {
    const QString path = QDir::fromNativeSeparators(executablePath);
    // With no '/' lastIndexOf gives -1, so the whole string is kept; "/usr/bin/EDITOR.bin" gives
    // "EDITOR.bin", then "EDITOR", then "Editor".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype stop = name.indexOf(QLatin1Char('.'));
    if (stop >= 0) name.truncate(stop);
    if (name.isEmpty()) return name;
    return name.front() + name.mid(1).toLower();
}

void showStandardErrorBox(const QString& message) {
    // With no application object yet, the box has an empty caption.
    const QString title = QCoreApplication::instance()
                              ? applicationTitle(QCoreApplication::applicationFilePath())
                              : QString();
    showMessage(standardErrorText(message), title, Icon::Error, Buttons::Ok, nullptr);
}

void showStandardErrorBoxFor(const std::exception* caught) {
    // A null pointer or an exception of another type gives an empty message.
    const auto* platformError = dynamic_cast<const PlatformError*>(caught);
    showStandardErrorBox(platformError ? platformError->message() : QString());
}

}  // namespace orvelin::platform
