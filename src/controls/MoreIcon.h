/*
 * Declares an icon whose drawing keeps its size whatever the box measures.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a bulleted list.
class MoreIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit MoreIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
