#pragma once

#include "controls/VectorIcon.h"

// Icon: the letters A over Z beside a circular arrow.
class ResetSortOrderIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit ResetSortOrderIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
