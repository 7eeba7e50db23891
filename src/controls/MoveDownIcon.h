#pragma once

#include "controls/VectorIcon.h"

// Icon: a triangle pointing down.
class MoveDownIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit MoveDownIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
