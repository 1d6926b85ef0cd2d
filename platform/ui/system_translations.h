#pragma once
// The toolkit's own texts (Yes, No, OK, the file dialogs, the editors'
// context menus) in the system's language, as the system's own boxes and
// dialogs speak it. The program's own texts are not translated.

class QCoreApplication;

namespace orvelin::platform {

// Loads Qt's translations for the system locale where they are installed
// (on Debian: qt6-translations-l10n). Returns whether one was loaded.
bool installSystemTranslations(QCoreApplication& application);

}  // namespace orvelin::platform
