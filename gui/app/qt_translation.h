// Qt's own texts (file dialogs, the overwrite question, Yes/No and Cancel buttons) in
// Japanese, as the program's own texts are, whatever the system locale says. The translation
// is Qt's "qtbase_ja", installed with Qt (Debian: qt6-translations-l10n).
#pragma once

class QCoreApplication;

// Loads and installs qtbase_ja from Qt's translation folder; false when it is not installed
// (Qt's texts then stay English).
bool install_qt_translation(QCoreApplication& application);
