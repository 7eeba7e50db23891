/*
 * Draws the logo with one routine in fixed 64-unit coordinates, to which the callers scale their
 * painter. The widget paints directly, while the bitmap goes from RenderWindowImage through
 * CreatePng into an icon or a file. A failure travels along that path as an empty image or byte
 * array, which the next step turns into its own empty or false result.
 */
#include "controls/AppIcon.h"

#include <QBuffer>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSaveFile>

#include <algorithm>

#include "core/General.h"

namespace {

const QColor Blue(0x28, 0x50, 0xDC);
const QColor Yellow(0xFF, 0xE5, 0x00);
const QColor Red(0xE5, 0x20, 0x20);
const QColor LightYellow(0xFF, 0xF1, 0x76);
const QColor Gold(0xDA, 0xA5, 0x20);
const QColor DarkRed(0xB0, 0x18, 0x18);

QPainterPath Triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

struct Line
{
    QPointF From, To;
    QColor Colour;
    double Thickness;
    Qt::PenCapStyle Cap;
    double Opacity;
};

// The picture in 64-unit coordinates. `window` selects the window icon's variant: round caps on
// every line and all four ribs 0.6 thick.
void DrawLogo(QPainter &painter, bool window)
{
    // Without a pen the square gets no outline. The shapes are painted from back to front, so this
    // order keeps the kite on the square and the lines on top.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Blue);
    painter.drawRoundedRect(QRectF(0, 0, 64, 64), 8, 8);
    painter.fillPath(Triangle({32, 8}, {10, 52}, {32, 60}), Yellow);
    painter.fillPath(Triangle({32, 8}, {54, 52}, {32, 60}), Red);

    // Applies to the five lines after the first, which has round caps in both variants.
    const Qt::PenCapStyle flat = window ? Qt::RoundCap : Qt::FlatCap;
    const double upperRib = window ? 0.6 : 0.5;
    const Line lines[] = {
        {{32, 8}, {10, 52}, LightYellow, 1, Qt::RoundCap, 1},
        {{32, 8}, {32, 60}, Blue, 1, flat, 0.5},
        {{16, 40}, {32, 48}, Gold, 0.6, flat, 0.5},
        {{22, 28}, {32, 34}, Gold, upperRib, flat, 0.4},
        {{48, 40}, {32, 48}, DarkRed, 0.6, flat, 0.5},
        {{42, 28}, {32, 34}, DarkRed, upperRib, flat, 0.4},
    };
    for (const Line &line : lines) {
        // Saving and restoring keeps one line's opacity and pen from reaching the next line or the
        // caller.
        painter.save();
        painter.setOpacity(line.Opacity);
        QPen pen(line.Colour, line.Thickness, Qt::SolidLine, line.Cap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawLine(line.From, line.To);
        painter.restore();
    }
}

} // namespace

AppIcon::AppIcon(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void AppIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double side = std::min(width(), height());
    // The shift comes before the scaling, so it is in widget pixels. A box of 100 x 60 gives a
    // side of 60, a shift of 20 to the right and a scale of 0.9375.
    painter.translate((width() - side) / 2, (height() - side) / 2);
    painter.scale(side / 64.0, side / 64.0);
    DrawLogo(painter, false);
}

QImage AppIcon::RenderWindowImage(int n)
{
    if (n <= 0) return QImage();
    QImage image(n, n, QImage::Format_ARGB32);
    if (image.isNull()) return QImage();
    // A new QImage has undefined pixels, so it is cleared first; the corners outside the rounded
    // square keep this transparency.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // 0.015625 is 1/64, so a size of 256 gives a scale of 4.
    const double s = n * 0.015625;
    painter.scale(s, s);
    DrawLogo(painter, true);
    // Painting ends here so that the image has no active painter when it is handed out.
    painter.end();
    return image;
}

QByteArray AppIcon::CreatePng(int n)
{
    const QImage image = RenderWindowImage(n);
    if (image.isNull()) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return QByteArray();
    return bytes;
}

QIcon AppIcon::CreateWindowIcon(int n)
{
    try {
        // The icon is decoded from the same PNG bytes that WritePng stores, and an exception on
        // the way gives a null icon as well.
        const QByteArray png = CreatePng(n);
        QPixmap pixmap;
        if (png.isEmpty() || !pixmap.loadFromData(png, "PNG")) return QIcon();
        return QIcon(pixmap);
    } catch (...) {
        return QIcon();
    }
}

bool AppIcon::WritePng(const QString &path, int n)
{
    const QByteArray png = CreatePng(n);
    if (png.isEmpty()) return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return false;
    return file.commit();
}

void AppIcon::RegisterWithCore()
{
    // Rendering happens when the provider is called, not at registration.
    General::SetAppIconProvider([] { return CreateWindowIcon(256); });
}
