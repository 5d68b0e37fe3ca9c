/*
 * Loads two of Qt's translation catalogues from Qt's own translations folder and installs each one
 * that loads into the application.
 */
#include "gui/app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool install(QCoreApplication& application, const QString& name)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace

bool install_qt_translation(QCoreApplication& application)
{
    // Both installs run before their results are combined, so a missing first catalogue does not
    // keep the second out.
    const bool base = install(application, QStringLiteral("qtbase_ja"));
    const bool serial = install(application, QStringLiteral("qtserialport_ja"));
    return base && serial;
}
