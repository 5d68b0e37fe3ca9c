/*
 * Switches the whole application to kApplicationFontFamily when it is installed, keeping the
 * current size and weight; otherwise the default font stays.
 */
#include "gui/app/app_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

bool apply_application_font()
{
    const QString family = QString::fromLatin1(kApplicationFontFamily);
    if (!QFontDatabase::families().contains(family))
        return false;
    QFont font = QApplication::font();
    font.setFamilies({family});
    QApplication::setFont(font);
    return true;
}
