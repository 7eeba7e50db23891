#include "controls/MoveUpIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

MoveUpIcon::MoveUpIcon(QWidget *parent) : VectorIcon(parent)
{
}

void MoveUpIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // Drawn at its own coordinates from the top-left corner, unscaled.
    static const QPainterPath triangle = SvgPath::Parse(QStringLiteral("M12 6 L4 18 L20 18 Z"));
    FillPath(painter, triangle.translated(box.topLeft()), Fill());
}
