#include "shell/ShellIcons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "controls/VectorIcon.h"

QIcon ShellIcons::Get(const QString &iconName, const QColor &fill, int size)
{
    VectorIcon icon(iconName);
    if (!icon.IsKnown()) return QIcon();
    icon.SetFill(fill);
    // Drawn in a box of the size asked for (icons on a 24-unit canvas fill it like the others),
    // at twice the pixels so that it stays sharp on scaled screens.
    QImage image(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(2, 2);
        icon.Render(painter, QRectF(0, 0, size, size));
    }
    return VectorIcon::IconOf(image);
}
