/*
 * Declares a vector icon that supplies only its own drawing step.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a wallet.
class AccountIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit AccountIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
