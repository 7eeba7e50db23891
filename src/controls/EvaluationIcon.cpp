/*
 * Fills five upright bars, held as one path, into the box passed to Draw.
 */
#include "controls/EvaluationIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

EvaluationIcon::EvaluationIcon(QWidget *parent) : VectorIcon(parent)
{
}

void EvaluationIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // Bars start at x = 3, 7, 11, 15 and 19, and all end at y = 20.
    static const QPainterPath glyph = SvgPath::Parse(
        QStringLiteral("M3 13h2v7H3v-7zm4-4h2v11H7V9zm4-4h2v15h-2V5zm4 8h2v7h-2v-7zm4-4h2v11h-2V9z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
