/*
 * Leaves everything but the drawing of its glyph to VectorIcon.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a plus sign.
class AddIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit AddIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
