/*
 * Paints the toolbar's colour fields into pixmaps and collects the program icon from the built-in
 * resources; no picture is cached between calls.
 */
#include "gui/app/app_images.h"

#include <array>

#include <QDir>
#include <QDirIterator>
#include <QPainter>

QColor toolbar_image_colour(int image)
{
    static const std::array<QColor, kToolbarImageCount> colours{
        QColor(0xFF, 0xFF, 0x00), QColor(0x00, 0xFF, 0xFF), QColor(0xFF, 0x00, 0xFF),
        QColor(0x00, 0x00, 0x00), QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x00),
        QColor(0x00, 0x80, 0x80), QColor(0x80, 0x00, 0x80), QColor(0xFF, 0x00, 0x00),
        QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x00, 0xFF), QColor(0x80, 0x00, 0x00)};
    // The remainder keeps the index inside the table for whatever number comes in: 12 gives yellow
    // again.
    return colours[static_cast<std::size_t>(image) % colours.size()];
}

QPixmap toolbar_image(int image)
{
    QPixmap pixmap(kToolbarImageWidth, kToolbarImageHeight);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    // Leaves one white pixel on each side: the field is 57 x 18.
    painter.fillRect(1, 1, kToolbarImageWidth - 2, kToolbarImageHeight - 2, toolbar_image_colour(image));
    return pixmap;
}

QIcon program_icon()
{
    // The sizes rendered from resources/tqz470nrv.svg at build time, the same files that
    // are installed in the icon theme.
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs | QDir::NoDotAndDotDot);
    // Without size folders the icon stays null.
    while (sizes.hasNext())
        icon.addFile(sizes.next() + QStringLiteral("/tqz470nrv.png"));
    return icon;
}
