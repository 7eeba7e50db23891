#pragma once

#include "controls/VectorIcon.h"

// Icon: one person with a dot at the lower right.
class OwnBalanceIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit OwnBalanceIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
