#pragma once

#include <QString>

// The look the pages' grids share: white rows alternating with a light grey, a dark line between
// the columns and a light grey header.
class GridStyle
{
public:
    GridStyle() = delete;

    // The style sheet of the grid `grid` selects ("QTreeView#accounts"). Its selected rows are
    // light blue, or painted by the view in `viewSelection` when one is given.
    static QString Sheet(const QString &grid, const QString &cellPadding = QStringLiteral("4px 8px"),
                         const QString &viewSelection = QString());
};
