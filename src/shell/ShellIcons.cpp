#include "shell/ShellIcons.h"

QIcon ShellIcons::Get(const QString &, const QColor &, int)
{
    return QIcon();
}
