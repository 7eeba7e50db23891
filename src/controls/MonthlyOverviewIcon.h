#pragma once

#include "controls/VectorIcon.h"

// Icon: a framed chart of three bars.
class MonthlyOverviewIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit MonthlyOverviewIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
