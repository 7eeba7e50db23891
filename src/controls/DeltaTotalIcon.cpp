/*
 * Paints two separately parsed glyphs, one above the other, both in the icon's Fill(). The upper
 * row shrinks with a low box, while the plus keeps its size and its distance from the top.
 */
#include "controls/DeltaTotalIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

DeltaTotalIcon::DeltaTotalIcon(QWidget *parent) : VectorIcon(parent)
{
}

void DeltaTotalIcon::Draw(QPainter &painter, const QRectF &box) const
{
    static const QPainterPath persons = SvgPath::Parse(
        QStringLiteral("M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 "
                       "0 2.99-1.34 2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 "
                       "3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 "
                       "1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z"));
    static const QPainterPath plus = SvgPath::Parse(QStringLiteral("M4 0v4H0v2h4v4h2V6h4V4H6V0H4z"));
    // Two rows: the persons in 14 units at the top, the 8-unit plus below with a margin of 1.
    const QRectF top(box.left(), box.top(), box.width(), std::min(14.0, box.height()));
    FillPath(painter, Uniform(persons, top, Qt::AlignHCenter | Qt::AlignTop), Fill());
    // In a box 24 wide and 24 high at the origin, the plus starts at x = (24 - 8) / 2 = 8 and y =
    // 15, and ends at 23.
    const QRectF plusBox(box.left() + (box.width() - 8) / 2, box.top() + 15, 8, 8);
    FillPath(painter, Uniform(plus, plusBox), Fill());
}
