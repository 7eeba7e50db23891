#include "controls/VectorIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

VectorIcon::VectorIcon(QWidget *parent, const QBrush &defaultFill) : QWidget(parent), _fill(defaultFill)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

void VectorIcon::SetFill(const QBrush &fill)
{
    if (fill == _fill) return;
    _fill = fill;
    update();
    emit FillChanged();
}

void VectorIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Render(painter, QRectF(rect()));
}

void VectorIcon::Render(QPainter &painter, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    Draw(painter, box);
    painter.restore();
}

QImage VectorIcon::ToImage(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QIcon VectorIcon::IconOf(const QImage &image)
{
    QIcon icon(QPixmap::fromImage(image));
    QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
    faded.setDevicePixelRatio(image.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        QPainter painter(&faded);
        painter.setOpacity(0.3);
        painter.drawImage(QPointF(0, 0), image);
    }
    icon.addPixmap(QPixmap::fromImage(faded), QIcon::Disabled);
    return icon;
}

QPainterPath VectorIcon::Uniform(const QPainterPath &path, const QRectF &box, Qt::Alignment alignment)
{
    const QRectF bounds = path.boundingRect();
    if (bounds.width() <= 0 && bounds.height() <= 0) return path;
    const double sx = bounds.width() > 0 ? box.width() / bounds.width() : 1e300;
    const double sy = bounds.height() > 0 ? box.height() / bounds.height() : 1e300;
    const double scale = std::min(sx, sy);
    const QSizeF scaled(bounds.width() * scale, bounds.height() * scale);
    double x = box.left() + (box.width() - scaled.width()) / 2;
    double y = box.top() + (box.height() - scaled.height()) / 2;
    if (alignment & Qt::AlignLeft) x = box.left();
    if (alignment & Qt::AlignTop) y = box.top();
    QTransform t;
    t.translate(x, y);
    t.scale(scale, scale);
    t.translate(-bounds.left(), -bounds.top());
    return t.map(path);
}

void VectorIcon::FillPath(QPainter &painter, const QPainterPath &path, const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush) return;
    painter.fillPath(path, brush);
}

void VectorIcon::StrokePath(QPainter &painter, const QPainterPath &path, const QBrush &brush, double width,
                            Qt::PenCapStyle cap)
{
    if (brush.style() == Qt::NoBrush) return;
    painter.strokePath(path, QPen(brush, width, Qt::SolidLine, cap, Qt::MiterJoin));
}

QRectF VectorIcon::Canvas24(const QRectF &box)
{
    return QRectF(box.left() + (box.width() - 24) / 2, box.top() + (box.height() - 24) / 2, 24, 24);
}
