/*
 * A vector icon that leaves all but its drawing to the base class.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a funnel.
class FilterIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit FilterIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
