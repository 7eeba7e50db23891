#include "controls/MoveDownIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

MoveDownIcon::MoveDownIcon(QWidget *parent) : VectorIcon(parent)
{
}

void MoveDownIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // Drawn at its own coordinates from the top-left corner, unscaled.
    static const QPainterPath triangle = SvgPath::Parse(QStringLiteral("M12 18 L4 6 L20 6 Z"));
    FillPath(painter, triangle.translated(box.topLeft()), Fill());
}
