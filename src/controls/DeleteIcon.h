/*
 * A VectorIcon that adds nothing but a Draw override for its glyph.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a waste bin.
class DeleteIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit DeleteIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
