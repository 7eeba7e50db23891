#pragma once

#include "controls/VectorIcon.h"

// Icon: a sheet with a folded corner and text lines.
class TemplateIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit TemplateIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
