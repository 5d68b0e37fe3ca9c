/*
 * Joins the user's configuration directory and the fixed file name into the path of the
 * preferences file.
 */
#include "gui/app/preferences_location.h"

#include <QFile>
#include <QStandardPaths>

#include "core/model/preferences.h"

namespace {

QString config_directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

}  // namespace

std::filesystem::path preferences_file_path()
{
    // encodeName gives the bytes the file system expects.
    const QByteArray directory = QFile::encodeName(config_directory());
    return std::filesystem::path(directory.toStdString()) / std::string(tqz::kPreferencesFileName);
}
