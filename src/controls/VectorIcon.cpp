/*
 * Paints named icons from a fixed table of glyphs: on a widget, into a caller's painter or into an
 * image. The constructor looks the name up once and keeps a pointer into the table, which is built
 * on first use and left unchanged after that, so the pointer stays valid. Render is the shared
 * drawing path: it saves the painter, then either calls the glyph's own function or scales its
 * path to the box, and restores the painter. The drawing functions rely on that restore, as
 * several leave a changed transform, pen or brush behind.
 */
#include "controls/VectorIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <functional>
#include <vector>

#include "controls/SvgPath.h"

// A glyph is either one path filled to fit the box, or drawn by its own function.
struct IconGlyph
{
    using DrawFunction = std::function<void(QPainter &, const QRectF &, const QBrush &)>;

    QString Name;
    QPainterPath Path;
    // Empty for a glyph that is just a filled path. Render tests this to choose, and ignores Path
    // when a function is set.
    DrawFunction Draw;
    // The fill a new icon starts with. A default-built QBrush has the style NoBrush, so FillPath
    // and StrokePath skip their work until SetFill supplies a real one.
    QBrush DefaultFill;
};

namespace {

QPainterPath Parse(const char *data)
{
    return SvgPath::Parse(QString::fromLatin1(data));
}

// The path's own bounds scaled by one factor to fit `box`, placed by `alignment`.
QPainterPath Uniform(const QPainterPath &path, const QRectF &box, Qt::Alignment alignment = Qt::AlignCenter)
{
    const QRectF bounds = path.boundingRect();
    // A path without extent either way, such as an empty one, gives no usable factor and comes
    // back as it is.
    if (bounds.width() <= 0 && bounds.height() <= 0) return path;
    // A flat path has no width or no height. The huge factor for that axis makes std::min pick the
    // other one and avoids a division by zero.
    const double sx = bounds.width() > 0 ? box.width() / bounds.width() : 1e300;
    const double sy = bounds.height() > 0 ? box.height() / bounds.height() : 1e300;
    // The smaller factor keeps the path inside the box on both axes. Bounds of 18 by 12 in a 24 by
    // 24 box give 1.33 and 2, so the result is 24 by 16 and, centred, starts 4 units below the
    // top.
    const double scale = std::min(sx, sy);
    const QSizeF scaled(bounds.width() * scale, bounds.height() * scale);
    double x = box.left() + (box.width() - scaled.width()) / 2;
    double y = box.top() + (box.height() - scaled.height()) / 2;
    if (alignment & Qt::AlignLeft) x = box.left();
    if (alignment & Qt::AlignTop) y = box.top();
    // QTransform applies the last call first: the bounds move to the origin, are scaled there and
    // then go to x, y. In the reverse order the target position would be scaled as well.
    QTransform t;
    t.translate(x, y);
    t.scale(scale, scale);
    t.translate(-bounds.left(), -bounds.top());
    return t.map(path);
}

void FillPath(QPainter &painter, const QPainterPath &path, const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush) return;
    painter.fillPath(path, brush);
}

// The pen takes its paint from the brush, so a gradient works for outlines too. The width is in
// the painter's current units: it grows under a scaled painter, as in DrawInfo, but not when only
// the path was scaled, as in DrawMenu.
void StrokePath(QPainter &painter, const QPainterPath &path, const QBrush &brush, double width,
                Qt::PenCapStyle cap)
{
    if (brush.style() == Qt::NoBrush) return;
    painter.strokePath(path, QPen(brush, width, Qt::SolidLine, cap, Qt::MiterJoin));
}

// The 24-unit drawing box centred in `box`, unscaled.
QRectF Canvas24(const QRectF &box)
{
    // Half the spare room goes on each side, so in a 32-unit box the canvas starts 4 units in. A
    // box smaller than 24 gives a negative offset and the canvas overhangs it evenly.
    return QRectF(box.left() + (box.width() - 24) / 2, box.top() + (box.height() - 24) / 2, 24, 24);
}

IconGlyph Filled(const char *name, const char *pathData)
{
    return {QString::fromLatin1(name), Parse(pathData), {}, {}};
}

IconGlyph Drawn(const char *name, IconGlyph::DrawFunction draw, const QBrush &defaultFill = QBrush())
{
    return {QString::fromLatin1(name), {}, std::move(draw), defaultFill};
}

// Two rows: the persons in 14 units at the top, the 8-unit plus below with a margin of 1.
void DrawDeltaTotal(QPainter &painter, const QRectF &box, const QBrush &fill)
{
    // Parsed on the first call and reused by later ones, like the other static paths below.
    static const QPainterPath persons =
        Parse("M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 "
              "0 2.99-1.34 2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 "
              "3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 "
              "1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z");
    static const QPainterPath plus = Parse("M4 0v4H0v2h4v4h2V6h4V4H6V0H4z");
    // The persons measure 22 by 14, so in a box 24 wide the height decides and they are drawn at
    // scale 1. A box lower than 14 shrinks them, while the plus keeps its size and its distance
    // from the top.
    const QRectF top(box.left(), box.top(), box.width(), std::min(14.0, box.height()));
    FillPath(painter, Uniform(persons, top, Qt::AlignHCenter | Qt::AlignTop), fill);
    // Starts at 15, one unit below the persons' row, and ends at 23, which leaves one unit in a
    // 24-unit box. The plus is 10 units wide in its own path, so it is drawn at 0.8.
    const QRectF plusBox(box.left() + (box.width() - 8) / 2, box.top() + 15, 8, 8);
    FillPath(painter, Uniform(plus, plusBox), fill);
}

// The whole 24-unit drawing, margins included, scales with the box.
void DrawInfo(QPainter &painter, const QRectF &box, const QBrush &fill)
{
    static const QPainterPath stem = Parse("M11 10H13V17H11z");
    static const QPainterPath dot = Parse("M11 7H13V9H11z");
    const double scale = std::min(box.width(), box.height()) / 24.0;
    // Scaling the painter instead of the paths makes the outline grow too: a 48-unit box gives
    // scale 2 and a ring 4 units thick. The translation must come first, because after the scale
    // its distances would be multiplied as well.
    painter.translate(box.left() + (box.width() - 24 * scale) / 2,
                      box.top() + (box.height() - 24 * scale) / 2);
    painter.scale(scale, scale);
    QPainterPath ring;
    ring.addEllipse(QRectF(3, 3, 18, 18));
    StrokePath(painter, ring, fill, 2, Qt::FlatCap);
    FillPath(painter, stem, fill);
    FillPath(painter, dot, fill);
}

// Stretched like a filled glyph, but kept clear of the box edge by half the outline.
void DrawMenu(QPainter &painter, const QRectF &box, const QBrush &fill)
{
    static const QPainterPath lines = Parse("M3,6 L21,6 M3,12 L21,12 M3,18 L21,18");
    // The lines span 18 by 12. A 24-unit box shrinks to 22, so they become 22 wide, and the round
    // caps add 1 unit at each end to reach the box edge.
    StrokePath(painter, Uniform(lines, box.adjusted(1, 1, -1, -1)), fill, 2, Qt::RoundCap);
}

// A 24-unit canvas, centred and unscaled: three bullets with a line each.
void DrawMore(QPainter &painter, const QRectF &box, const QBrush &fill)
{
    const QPointF o = Canvas24(box).topLeft();
    // Each y is the top of a 3-unit bullet. Adding 1.5 runs the line through the bullet's middle,
    // at 6.5, 12 and 17.5.
    for (double y : {5.0, 10.5, 16.0}) {
        QPainterPath bullet;
        bullet.addEllipse(QRectF(o + QPointF(3, y), QSizeF(3, 3)));
        FillPath(painter, bullet, fill);
        QPainterPath line;
        line.moveTo(o + QPointF(8, y + 1.5));
        line.lineTo(o + QPointF(21, y + 1.5));
        StrokePath(painter, line, fill, 2, Qt::FlatCap);
    }
}

// Drawn at its own coordinates from the top-left corner, unscaled.
IconGlyph::DrawFunction AtOwnCoordinates(const char *pathData)
{
    // The path is parsed when the glyph table is built and lives in the closure, so each glyph has
    // its own. translated returns a moved copy and leaves the captured path as it was for the next
    // paint.
    return [triangle = Parse(pathData)](QPainter &painter, const QRectF &box, const QBrush &fill) {
        FillPath(painter, triangle.translated(box.topLeft()), fill);
    };
}

void DrawOwnBalance(QPainter &painter, const QRectF &box, const QBrush &fill)
{
    static const QPainterPath person =
        Parse("M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 "
              "0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z");
    // This inner save limits the 0.9 to the person; the dot is drawn at the opacity the painter
    // had before.
    painter.save();
    painter.setOpacity(0.9);
    FillPath(painter, Uniform(person, box), fill);
    painter.restore();
    // The dot's white ring does not follow Fill.
    const QRectF dot(box.right() - 8, box.bottom() - 8, 8, 8);
    // The person scales with the box, but the dot stays 8 units wide. With an empty brush the ring
    // is still painted, since its pen does not depend on the fill.
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1));
    // Pulled in by half the pen width, so that the ring's outer edge stays inside the 8-unit
    // square.
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
}

// A 24-unit canvas, centred and unscaled.
void DrawReset(QPainter &painter, const QRectF &box, const QBrush &fill)
{
    // With the large-arc flag 1 and the sweep flag 0, the arc runs from the right over the top and
    // round the left to the bottom, leaving a gap at the lower right. Its end, 14.5,19.5, is also
    // the corner of the open arrowhead, so the two paths must change together.
    static const QPainterPath arc = Parse("M 20,12 A 8,8 0 1 0 14.5,19.5");
    static const QPainterPath head = Parse("M 12,17 L 14.5,19.5 L 11.5,21");
    const QPointF o = Canvas24(box).topLeft();
    StrokePath(painter, arc.translated(o), fill, 2.5, Qt::RoundCap);
    StrokePath(painter, head.translated(o), fill, 2.5, Qt::RoundCap);
}

// A 24-unit canvas, centred and unscaled.
void DrawResetSortOrder(QPainter &painter, const QRectF &box, const QBrush &fill)
{
    static const QPainterPath letterA = Parse("M2,11 L5,3 L8,11 M3,9 L7,9");
    static const QPainterPath letterZ = Parse("M2,14 L8,14 L2,21 L8,21");
    // Three quarters of a circle around 17,12. It ends at 17,18, the middle of the filled
    // triangle's left edge, so moving one without the other would detach the arrowhead.
    static const QPainterPath arc = Parse("M 23,12 A 6,6 0 1 0 17,18");
    static const QPainterPath head = Parse("M 17,14 L 23.5,18 L 17,22 Z");
    const QPointF o = Canvas24(box).topLeft();
    StrokePath(painter, letterA.translated(o), fill, 2, Qt::RoundCap);
    StrokePath(painter, letterZ.translated(o), fill, 2, Qt::RoundCap);
    StrokePath(painter, arc.translated(o), fill, 2.5, Qt::RoundCap);
    FillPath(painter, head.translated(o), fill);
}

// A function-local static, built on the first call, so it does not depend on the order in which
// globals are initialised. FindGlyph hands out pointers into this vector, so it must not grow or
// be reordered afterwards.
const std::vector<IconGlyph> &Glyphs()
{
    static const std::vector<IconGlyph> glyphs = {
        Filled("AccountIcon", "M21 18v1c0 1.1-.9 2-2 2H5c-1.11 0-2-.9-2-2V5c0-1.1.89-2 2-2h14c1.1 0 2 .9 2 "
                              "2v1h-9c-1.11 0-2 .9-2 2v8c0 1.1.89 2 2 2h9zm-9-2h10V8H12v8zm4-2.5c-.83 "
                              "0-1.5-.67-1.5-1.5s.67-1.5 1.5-1.5 1.5.67 1.5 1.5-.67 1.5-1.5 1.5z"),
        Filled("AddIcon", "M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z"),
        Filled("ApplyTemplateIcon", "M18.41,16.59L13.82,12L18.41,7.41L17,6L11,12L17,18L18.41,16.59M12.41,"
                                    "16.59L7.82,12L12.41,7.41L11,6L5,12L11,18L12.41,16.59Z"),
        Filled("DeleteIcon", "M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z"),
        Drawn("DeltaTotalIcon", DrawDeltaTotal),
        Filled("EditIcon", "M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04c.39-.39.39-1.02 "
                           "0-1.41l-2.34-2.34a.9959.9959 0 0 0-1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z"),
        Filled("EvaluationIcon",
               "M3 13h2v7H3v-7zm4-4h2v11H7V9zm4-4h2v15h-2V5zm4 8h2v7h-2v-7zm4-4h2v11h-2V9z"),
        Filled("FilterIcon", "M3,4 L21,4 L21,6 L14,13 L14,20 L10,22 L10,13 L3,6 Z"),
        Filled(
            "ImportIcon",
            "M14,2 L20,8 L20,20 C20,21.1 19.1,22 18,22 L6,22 C4.9,22 4,21.1 4,20 L4,4 C4,2.9 4.9,2 6,2 L14,2 "
            "Z "
            "M13,3.5 L6,3.5 C5.72,3.5 5.5,3.72 5.5,4 L5.5,20 C5.5,20.28 5.72,20.5 6,20.5 L18,20.5 "
            "C18.28,20.5 "
            "18.5,20.28 18.5,20 L18.5,9 L13,9 L13,3.5 Z M14.5,4.62 L17.38,7.5 L14.5,7.5 L14.5,4.62 Z M12,11 "
            "L12,14.17 L13.59,12.58 L15,14 L12,17 L9,14 L10.41,12.58 L12,14.17 L12,11 Z"),
        Filled("ImportRulesIcon",
               "M19,3 L5,3 C3.9,3 3,3.9 3,5 L3,19 C3,20.1 3.9,21 5,21 L19,21 C20.1,21 21,20.1 21,19 "
               "L21,5 C21,3.9 20.1,3 19,3 Z M19,19 L5,19 L5,5 L19,5 L19,19 Z M7,7 L9,7 L9,9 L7,9 Z "
               "M11,7 L17,7 L17,9 L11,9 Z M7,11 L9,11 L9,13 L7,13 Z M11,11 L17,11 L17,13 L11,13 Z "
               "M7,15 L9,15 L9,17 L7,17 Z M11,15 L17,15 L17,17 L11,17 Z"),
        Filled("InfoCircleIcon", "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 "
                                 "15h-2v-6h2v6zm0-8h-2V7h2v2z"),
        Drawn("InfoIcon", DrawInfo),
        Drawn("MenuIcon", DrawMenu),
        Filled("MonthlyOverviewIcon", "M4 2h16a2 2 0 012 2v16a2 2 0 01-2 2H4a2 2 0 01-2-2V4a2 2 0 012-2zm0 "
                                      "4v14h16V6H4zm2 3h3v9H6V9zm5-2h3v11h-3V7zm5 4h3v7h-3v-7z"),
        Drawn("MoreIcon", DrawMore),
        Drawn("MoveDownIcon", AtOwnCoordinates("M12 18 L4 6 L20 6 Z")),
        Drawn("MoveUpIcon", AtOwnCoordinates("M12 6 L4 18 L20 18 Z")),
        Drawn("OwnBalanceIcon", DrawOwnBalance),
        Drawn("ResetIcon", DrawReset, QBrush(QColor(0, 0, 0))),
        Drawn("ResetSortOrderIcon", DrawResetSortOrder),
        Filled(
            "SettingsIcon",
            "M19.43 "
            "12.98c.04-.32.07-.64.07-.98s-.03-.66-.07-.98l2.11-1.65c.19-.15.24-.42.12-.64l-2-3.46c-.12-.22-."
            "39-."
            "3-.61-.22l-2.49 1c-.52-.4-1.08-.73-1.69-.98l-.38-2.65C14.46 2.18 14.25 2 14 2h-4c-.25 "
            "0-.46.18-.49.42l-.38 2.65c-.61.25-1.17.59-1.69.98l-2.49-1c-.23-.09-.49 0-.61.22l-2 "
            "3.46c-.13.22-.07.49.12.64l2.11 1.65c-.04.32-.07.65-.07.98s.03.66.07.98l-2.11 "
            "1.65c-.19.15-.24.42-.12.64l2 3.46c.12.22.39.3.61.22l2.49-1c.52.4 1.08.73 1.69.98l.38 "
            "2.65c.03.24.24.42.49.42h4c.25 0 .46-.18.49-.42l.38-2.65c.61-.25 1.17-.59 1.69-.98l2.49 "
            "1c.23.09.49 "
            "0 .61-.22l2-3.46c.12-.22.07-.49-.12-.64l-2.11-1.65zM12 15.5c-1.93 0-3.5-1.57-3.5-3.5s1.57-3.5 "
            "3.5-3.5 3.5 1.57 3.5 3.5-1.57 3.5-3.5 3.5z"),
        Filled("TemplateIcon", "M6 2h8l4 4v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2z M14 "
                               "2v4h4 M7 8h10v2H7z M7 12h7v2H7z M15 12h2v2h-2z M7 16h10v2H7z"),
        Filled("TransactionIcon", "M6 2h8l4 4v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2z M14 "
                                  "2v4h4 M8 9h7v-2l3 3-3 3v-2H8z M16 17h-7v2l-3-3 3-3v2h7z"),
    };
    return glyphs;
}

// Compares names exactly, case included, and returns the first match. Null means an unknown name,
// which the constructor and Render both check for.
const IconGlyph *FindGlyph(const QString &name)
{
    const auto &glyphs = Glyphs();
    const auto it =
        std::find_if(glyphs.begin(), glyphs.end(), [&name](const IconGlyph &g) { return g.Name == name; });
    return it == glyphs.end() ? nullptr : &*it;
}

} // namespace

// The class declares _glyph before _fill, so the pointer is set by the time the default fill is
// read through it. Swapping the two members would read it uninitialised.
VectorIcon::VectorIcon(const QString &name, QWidget *parent)
    : QWidget(parent), _name(name), _glyph(FindGlyph(name)), _fill(_glyph ? _glyph->DefaultFill : QBrush())
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFocusPolicy(Qt::NoFocus);
}

QStringList VectorIcon::Names()
{
    QStringList names;
    for (const IconGlyph &glyph : Glyphs())
        names << glyph.Name;
    return names;
}

void VectorIcon::SetFill(const QBrush &fill)
{
    // An equal brush causes neither a repaint nor a signal, so a handler that sets the same fill
    // again cannot loop.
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
    if (!_glyph) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (_glyph->Draw)
        _glyph->Draw(painter, box, _fill);
    else
        FillPath(painter, Uniform(_glyph->Path, box), _fill);
    painter.restore();
}

QImage VectorIcon::ToImage(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the glyph does not paint.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QIcon VectorIcon::IconOf(const QImage &image)
{
    QIcon icon(QPixmap::fromImage(image));
    QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
    // Must be set before painting. At ratio 2 a 48-pixel image covers 24 units; drawn onto a copy
    // left at ratio 1 it would fill only a quarter of it.
    faded.setDevicePixelRatio(image.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is converted to a pixmap, so that the
        // drawing is finished when it is read.
        QPainter painter(&faded);
        painter.setOpacity(0.3);
        painter.drawImage(QPointF(0, 0), image);
    }
    icon.addPixmap(QPixmap::fromImage(faded), QIcon::Disabled);
    return icon;
}
