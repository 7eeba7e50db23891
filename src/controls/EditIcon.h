/*
 * A vector icon that adds nothing to its base class but the drawing.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a pencil.
class EditIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit EditIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
