#pragma once

#include "controls/VectorIcon.h"

// Icon: an outlined circle with the letter i.
class InfoIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit InfoIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
