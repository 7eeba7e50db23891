#pragma once

#include "controls/VectorIcon.h"

// Icon: a sheet with a folded corner and two opposite arrows.
class TransactionIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit TransactionIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
