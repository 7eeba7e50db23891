/*
 * Declares an icon widget that adds only its own drawing to VectorIcon.
 */
#pragma once

#include "controls/VectorIcon.h"

// Icon: a gear.
class SettingsIcon : public VectorIcon
{
    Q_OBJECT

public:
    explicit SettingsIcon(QWidget *parent = nullptr);

protected:
    void Draw(QPainter &painter, const QRectF &box) const override;
};
