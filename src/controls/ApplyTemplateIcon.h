#pragma once

#include "controls/VectorIcon.h"

// Icon: a double chevron pointing left.
class ApplyTemplateIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit ApplyTemplateIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
