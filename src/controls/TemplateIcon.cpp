/*
 * Fills one sheet glyph, scaled to the box and parsed once.
 */
#include "controls/TemplateIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

TemplateIcon::TemplateIcon(QWidget *parent) : VectorIcon(parent)
{
}

void TemplateIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // The fold and the text bars lie inside the outline, so the even-odd rule leaves them
    // unfilled.
    static const QPainterPath glyph =
        SvgPath::Parse(QStringLiteral("M6 2h8l4 4v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2z M14 "
                                      "2v4h4 M7 8h10v2H7z M7 12h7v2H7z M15 12h2v2h-2z M7 16h10v2H7z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
