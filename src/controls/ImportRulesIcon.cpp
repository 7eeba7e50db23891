/*
 * Fills a single path that holds both the frame and its rows, so they scale together.
 */
#include "controls/ImportRulesIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

ImportRulesIcon::ImportRulesIcon(QWidget *parent) : VectorIcon(parent)
{
}

void ImportRulesIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // The frame is 2 units thick (3 to 5). Rows start at y 7, 11 and 15, each 2 high with a gap of
    // 2.
    static const QPainterPath glyph = SvgPath::Parse(
        QStringLiteral("M19,3 L5,3 C3.9,3 3,3.9 3,5 L3,19 C3,20.1 3.9,21 5,21 L19,21 C20.1,21 21,20.1 21,19 "
                       "L21,5 C21,3.9 20.1,3 19,3 Z M19,19 L5,19 L5,5 L19,5 L19,19 Z M7,7 L9,7 L9,9 L7,9 Z "
                       "M11,7 L17,7 L17,9 L11,9 Z M7,11 L9,11 L9,13 L7,13 Z M11,11 L17,11 L17,13 L11,13 Z "
                       "M7,15 L9,15 L9,17 L7,17 Z M11,15 L17,15 L17,17 L11,17 Z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
