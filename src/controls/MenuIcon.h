/*
 * Declares an icon that is drawn with stroked lines, not a filled shape.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: three horizontal lines.
class MenuIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit MenuIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
