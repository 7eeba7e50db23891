#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The tool bar's and tab headers' icons by the name of their icon control, drawn in `fill`.
class ShellIcons
{
public:
    static QIcon Get(const QString &iconName, const QColor &fill, int size);
};
