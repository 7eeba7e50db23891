#pragma once

#include "controls/VectorIcon.h"

// Icon: a filled circle with the letter i cut out.
class InfoCircleIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit InfoCircleIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
