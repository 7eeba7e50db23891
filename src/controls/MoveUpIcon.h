#pragma once

#include "controls/VectorIcon.h"

// Icon: a triangle pointing up.
class MoveUpIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit MoveUpIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
