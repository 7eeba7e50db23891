/*
 * Fills one glyph, fitted to the given box, in the icon's fill colour.
 */
#include "controls/AccountIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

AccountIcon::AccountIcon(QWidget *parent) : VectorIcon(parent)
{
}

void AccountIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // Parsed on the first draw and shared by all instances. It keeps its own units, since the
    // fitting is done on a copy at each call.
    static const QPainterPath glyph = SvgPath::Parse(
        QStringLiteral("M21 18v1c0 1.1-.9 2-2 2H5c-1.11 0-2-.9-2-2V5c0-1.1.89-2 2-2h14c1.1 0 2 .9 2 "
                       "2v1h-9c-1.11 0-2 .9-2 2v8c0 1.1.89 2 2 2h9zm-9-2h10V8H12v8zm4-2.5c-.83 "
                       "0-1.5-.67-1.5-1.5s.67-1.5 1.5-1.5 1.5.67 1.5 1.5-.67 1.5-1.5 1.5z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
