#pragma once

#include <QStyledItemDelegate>

// Draws a cell's check state as a centred check box the user cannot change in the cell.
// `drawEnabled` false draws it greyed, for a flag that is only changed in its dialog.
class CenteredCheckDelegate : public QStyledItemDelegate
{
public:
    explicit CenteredCheckDelegate(QObject *parent = nullptr, bool drawEnabled = true)
        : QStyledItemDelegate(parent), _drawEnabled(drawEnabled)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    bool _drawEnabled;
};
