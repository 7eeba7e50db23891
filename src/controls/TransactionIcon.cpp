/*
 * Fills one sheet glyph, scaled to the box and parsed once.
 */
#include "controls/TransactionIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

TransactionIcon::TransactionIcon(QWidget *parent) : VectorIcon(parent)
{
}

void TransactionIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // The fold and both arrows lie inside the outline, so the even-odd rule leaves them unfilled.
    static const QPainterPath glyph =
        SvgPath::Parse(QStringLiteral("M6 2h8l4 4v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2z M14 "
                                      "2v4h4 M8 9h7v-2l3 3-3 3v-2H8z M16 17h-7v2l-3-3 3-3v2h7z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
