/*
 * Joins rules into one style sheet text, the given selector heading the grid's own rules; the
 * header rule carries no selector, so it is not tied to that grid.
 */
#include "controls/GridStyle.h"

QString GridStyle::Sheet(const QString &grid, const QString &cellPadding, const QString &viewSelection)
{
    QString sheet =
        grid + QStringLiteral(" { background: white; alternate-background-color: #F8F8F8; border: none;");
    if (!viewSelection.isEmpty())
        sheet += QStringLiteral(" selection-background-color: ") + viewSelection + u';';
    sheet += QStringLiteral(" }") + grid +
             QStringLiteral("::item { border-right: 1px solid #606060; padding: ") + cellPadding +
             QStringLiteral("; }");
    // Exactly one selection style is written: this rule, or the colour property above when
    // `viewSelection` is given.
    if (viewSelection.isEmpty())
        sheet += grid + QStringLiteral("::item:selected { background: #CCE0FF; color: black; }");
    return sheet +
           QStringLiteral("QHeaderView::section { background: #F0F0F0; padding: 4px 8px; border: none;"
                          " border-right: 1px solid #D0D0D0; border-bottom: 1px solid #D0D0D0; }");
}
