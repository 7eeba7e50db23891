/*
 * Declares an icon widget that adds only its own drawing to VectorIcon.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a circular arrow.
class ResetIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit ResetIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
