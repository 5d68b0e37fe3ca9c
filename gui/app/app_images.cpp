#include "app/app_images.h"

#include <array>

#include <QFont>
#include <QPainter>

QColor toolbar_image_colour(int image)
{
    static const std::array<QColor, kToolbarImageCount> colours{
        QColor(0xFF, 0xFF, 0x00), QColor(0x00, 0xFF, 0xFF), QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0x00, 0x00),
        QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x00), QColor(0x00, 0x80, 0x80), QColor(0x80, 0x00, 0x80),
        QColor(0xFF, 0x00, 0x00), QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x00, 0xFF), QColor(0x80, 0x00, 0x00)};
    return colours[static_cast<std::size_t>(image) % colours.size()];
}

QPixmap toolbar_image(int image)
{
    QPixmap pixmap(kToolbarImageWidth, kToolbarImageHeight);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, kToolbarImageWidth - 2, kToolbarImageHeight - 2, toolbar_image_colour(image));
    return pixmap;
}

QIcon program_icon()
{
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x00, 0x00, 0x80));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        // Three colour bars, as on a character superimposer's screen.
        const std::array<int, 3> bars{0, 1, 8};
        for (std::size_t i = 0; i < bars.size(); ++i)
            painter.fillRect(QRectF(size * 0.15, size * (0.22 + 0.22 * static_cast<double>(i)), size * 0.7, size * 0.13),
                             toolbar_image_colour(bars[i]));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
