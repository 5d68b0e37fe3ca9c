// Qt's own texts (file dialogs, the overwrite question, Yes/No and Cancel buttons, the serial
// port's errors) in Japanese, as the program's own texts are, whatever the system locale says.
// The translations are Qt's "qtbase_ja" and "qtserialport_ja", installed with Qt (Debian:
// qt6-translations-l10n).
#pragma once

class QCoreApplication;

// Loads and installs qtbase_ja and qtserialport_ja from Qt's translation folder; false when one
// is not installed (its texts then stay English).
bool install_qt_translation(QCoreApplication& application);
