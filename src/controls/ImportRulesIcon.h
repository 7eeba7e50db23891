#pragma once

#include "controls/VectorIcon.h"

// Icon: a framed list of three rows.
class ImportRulesIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit ImportRulesIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
