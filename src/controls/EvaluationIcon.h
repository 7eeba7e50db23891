#pragma once

#include "controls/VectorIcon.h"

// Icon: a bar chart of five bars.
class EvaluationIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit EvaluationIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
