#pragma once

#include "controls/VectorIcon.h"

// Icon: a sheet with a folded corner and a downward arrow.
class ImportIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit ImportIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
