#pragma once
// Qt's own buttons and dialogs ("Yes", the file dialog) in Polish, as the rest
// of both programs.

namespace kv {

// Loads Qt's Polish translations for the life of the application; false when
// they are not installed (the texts then stay English).
bool installQtTranslations();

} // namespace kv
