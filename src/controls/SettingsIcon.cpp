/*
 * Fills a single gear outline, scaled to the box, with the icon's brush. The path is parsed on the
 * first draw and shared by all instances after that.
 */
#include "controls/SettingsIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "controls/SvgPath.h"

SettingsIcon::SettingsIcon(QWidget *parent) : VectorIcon(parent)
{
}

void SettingsIcon::Draw(QPainter &painter, const QRectF &box) const
{
    // The last sub-path is a circle of radius 3.5 around 12,12. It lies inside the outline, so the
    // even-odd rule set by the parser leaves it as a hole.
    static const QPainterPath glyph = SvgPath::Parse(QStringLiteral(
        "M19.43 "
        "12.98c.04-.32.07-.64.07-.98s-.03-.66-.07-.98l2.11-1.65c.19-.15.24-.42.12-.64l-2-3.46c-.12-.22-.39-."
        "3-.61-.22l-2.49 1c-.52-.4-1.08-.73-1.69-.98l-.38-2.65C14.46 2.18 14.25 2 14 2h-4c-.25 "
        "0-.46.18-.49.42l-.38 2.65c-.61.25-1.17.59-1.69.98l-2.49-1c-.23-.09-.49 0-.61.22l-2 "
        "3.46c-.13.22-.07.49.12.64l2.11 1.65c-.04.32-.07.65-.07.98s.03.66.07.98l-2.11 "
        "1.65c-.19.15-.24.42-.12.64l2 3.46c.12.22.39.3.61.22l2.49-1c.52.4 1.08.73 1.69.98l.38 "
        "2.65c.03.24.24.42.49.42h4c.25 0 .46-.18.49-.42l.38-2.65c.61-.25 1.17-.59 1.69-.98l2.49 1c.23.09.49 "
        "0 .61-.22l2-3.46c.12-.22.07-.49-.12-.64l-2.11-1.65zM12 15.5c-1.93 0-3.5-1.57-3.5-3.5s1.57-3.5 "
        "3.5-3.5 3.5 1.57 3.5 3.5-1.57 3.5-3.5 3.5z"));
    FillPath(painter, Uniform(glyph, box), Fill());
}
