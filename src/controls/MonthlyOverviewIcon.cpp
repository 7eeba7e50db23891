/*
 * Fills one path, parsed once, that holds the frame and its bars.
 */
#include "controls/MonthlyOverviewIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

MonthlyOverviewIcon::MonthlyOverviewIcon(QWidget *parent) : VectorIcon(parent)
{
}

void MonthlyOverviewIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // The bars share the base line y 18 and start at y 9, 7 and 11, so they are 9, 11 and 7 high.
    static const QPainterPath glyph =
        SvgPath::Parse(QStringLiteral("M4 2h16a2 2 0 012 2v16a2 2 0 01-2 2H4a2 2 0 01-2-2V4a2 2 0 012-2zm0 "
                                      "4v14h16V6H4zm2 3h3v9H6V9zm5-2h3v11h-3V7zm5 4h3v7h-3v-7z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
