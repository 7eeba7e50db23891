/*
 * Keeps one icon per colour in a shared table and draws it on the first request, so account types
 * of equal colour share an icon.
 */
#include "controls/AccountTypeIcon.h"

#include <QHash>
#include <QPixmap>

#include "controls/VectorIcon.h"
#include "services/AccountViewModel.h"

const QIcon &AccountTypeIcon::ForType(AccountTyp type)
{
    return ForBrush(AccountViewModel::BrushOf(type));
}

const QIcon &AccountTypeIcon::ForBrush(const QColor &typeBrush)
{
    static QHash<QRgb, QIcon> icons;
    const QRgb key = typeBrush.rgba();
    auto it = icons.constFind(key);
    if (it != icons.constEnd()) return *it;
    VectorIcon glyph(QStringLiteral("AccountIcon"));
    glyph.SetFill(typeBrush);
    QIcon icon;
    // Both sizes are drawn from the glyph, so a request for 32 pixels need not use the 16-pixel
    // picture.
    for (int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(glyph.ToImage(QSize(size, size))));
    return *icons.insert(key, icon);
}
