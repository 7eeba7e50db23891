#pragma once

#include "controls/VectorIcon.h"

// Icon: two persons above a small plus.
class DeltaTotalIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit DeltaTotalIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
