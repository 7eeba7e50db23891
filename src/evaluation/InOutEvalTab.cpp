/*
 * Shows the monthly overview in a table view whose cells are painted entirely by a delegate.
 * SetDataContext connects the view to the page's model, and the page's FlatSource notices then
 * hide the grid or restore its first column widths. Widths follow from weights: a viewport resize
 * or a dragged header edge leads to LayOutColumns, and _layingOut keeps the tab's own resizing
 * from being taken for a drag. Show and hide events tell the page whether it is on screen, so that
 * it can put off refreshes. The context menus run the page's commands.
 */
#include "evaluation/InOutEvalTab.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "controls/GridStyle.h"
#include "core/General.h"
#include "mvvm/Bindings.h"

namespace {

const QColor IncomeColor(0x28, 0xC5, 0x42);
const QColor ExpenseColor(0xC5, 0x28, 0x28);
const QColor ReferenceColor(0xDA, 0xA5, 0x20);
const QColor SeparatorColor(0xD8, 0xCF, 0xB0);
// The alpha of 0x24, about 14 percent, only tints the cell and lets its background show through.
const QColor SummaryBackground(0xEA, 0xE2, 0xC6, 0x24);
const QColor GridLineColor(0x60, 0x60, 0x60);
// Kept free on both sides of a bar, so BarWidth subtracts it twice.
constexpr int BarHorizontalInset = 3;
constexpr int BarVerticalInset = 4;
constexpr int TopFontPixels = 11;
constexpr int TopLineHeight = 12;
constexpr int MonthColumnWidth = 120;
// The other columns share the remaining width in these proportions.
constexpr std::array<double, InOutEvalTableModel::ColumnCount> ColumnWeights{0, 1.55, 1.55, 1.55, 1.25, 1.25};

// Returns null for an invalid index too, since its data is an empty variant.
InOutEvalRowViewModel *RowOf(const QModelIndex &index)
{
    return qobject_cast<InOutEvalRowViewModel *>(index.data(InOutEvalTableModel::RowRole).value<QObject *>());
}

// Draws the summary background, the total row's top line, the bars with their reference
// frame, and the text of every cell.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const InOutEvalRowViewModel *row = RowOf(index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // Without a row there is nothing special to draw, so the standard painting takes over.
        if (!row) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        const QRect rect = option.rect;
        if (row->IsSummaryRow) painter->fillRect(rect, SummaryBackground);
        const int column = index.column();
        const bool bar = column >= InOutEvalTableModel::Balance && column <= InOutEvalTableModel::Expenses;
        // The total row's bars are all zero and it is never a reference, so it gets only its text
        // and lines.
        if (bar && !row->IsTotalRow) {
            double fraction = 0;
            bool reference = false;
            QColor color = IncomeColor;
            if (column == InOutEvalTableModel::Balance) {
                fraction = row->BalanceBarWidth();
                reference = row->IsBalanceReference();
                if (row->IsBalanceNegative()) color = ExpenseColor;
            } else if (column == InOutEvalTableModel::Income) {
                fraction = row->IncomeBarWidth();
                reference = row->IsIncomeReference();
            } else {
                fraction = row->ExpenseBarWidth();
                reference = row->IsExpenseReference();
                color = ExpenseColor;
            }
            const int width = InOutEvalTab::BarWidth(fraction, rect.width());
            if (width > 0) {
                QColor fill = color;
                // Keeps the bar faint enough for the amount drawn over it to stay readable.
                fill.setAlphaF(0.2f);
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(fill);
                painter->drawRoundedRect(QRectF(rect.left() + BarHorizontalInset,
                                                rect.top() + BarVerticalInset, width,
                                                rect.height() - 2 * BarVerticalInset),
                                         2, 2);
            }
            // Tested apart from the width, so the frame does not depend on a bar having been
            // drawn.
            if (reference) {
                painter->setPen(QPen(ReferenceColor, 2));
                painter->setBrush(Qt::NoBrush);
                // The pen is 2 pixels wide and centred on the path, so moving in by 1 keeps the
                // stroke inside the cell.
                painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 1, 1);
            }
        }
        if (row->IsTotalRow) {
            painter->setPen(SeparatorColor);
            // Each cell draws its own piece, and together they form one line above the total row.
            painter->drawLine(rect.topLeft(), rect.topRight());
        }
        // The delegate draws the whole cell, so the grid's line on the right of every cell but
        // the last is drawn here as well.
        if (column < InOutEvalTableModel::ColumnCount - 1)
            painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), GridLineColor);
        QFont font = option.font;
        if (column == InOutEvalTableModel::Month) {
            font.setWeight(row->IsSummaryRow ? QFont::Bold : QFont::DemiBold);
            font.setItalic(row->IsSummaryRow);
        } else if (row->IsSummaryRow) {
            font.setWeight(QFont::DemiBold);
        }
        // Relies on the two top account columns being the last in the Column enum.
        const bool top = column >= InOutEvalTableModel::TopIncome;
        if (top) font.setPixelSize(TopFontPixels);
        painter->setFont(font);
        painter->setPen(option.state & QStyle::State_Selected ? QColor(0x1F, 0x1F, 0x1F)
                                                              : option.palette.color(QPalette::Text));
        const QString text = index.data().toString();
        if (top) {
            // Up to three lines of 12 pixels, centred as a block, each cut with "…" when too long.
            const QRect area = rect.adjusted(12, 6, -12, -6);
            // Measured with the small font set above; the option's own font would cut the lines at
            // the wrong place.
            const QStringList lines = InOutEvalTab::TopAccountLines(text, QFontMetrics(font), area.width());
            const int height = static_cast<int>(lines.size()) * TopLineHeight;
            // In a 44-pixel row the area is 32 high: one line starts 10 pixels down, while three
            // lines need 36 and start at its top instead of above it, ending 2 pixels before the
            // cell does.
            int y = area.top() + std::max(0, (area.height() - height) / 2);
            for (const QString &line : lines) {
                painter->drawText(QRect(area.left(), y, area.width(), TopLineHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, line);
                y += TopLineHeight;
            }
        } else {
            // Amounts stay 8 pixels clear of the right edge, and the month has 12 on either side.
            const QRect textRect = bar ? rect.adjusted(4, 0, -8, 0) : rect.adjusted(12, 2, -12, -2);
            const Qt::Alignment align =
                bar ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
            painter->drawText(textRect, static_cast<int>(align),
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
        }
        painter->restore();
    }
};

} // namespace

InOutEvalTab::InOutEvalTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InOutEvalTab"));
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _grid = new QTableView(this);
    _grid->setObjectName(QStringLiteral("inOutEvalGrid"));
    _grid->setAlternatingRowColors(true);
    _grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    _grid->setSelectionMode(QAbstractItemView::SingleSelection);
    _grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's own grid is off because the delegate draws the vertical lines.
    _grid->setShowGrid(false);
    _grid->verticalHeader()->hide();
    _grid->verticalHeader()->setDefaultSectionSize(44);
    _grid->setItemDelegate(new CellDelegate(_grid));
    _grid->setContextMenuPolicy(Qt::CustomContextMenu);
    _grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Also the lower limit that LayOutColumns and OnSectionResized work with.
    _grid->horizontalHeader()->setMinimumSectionSize(30);
    // Filling the width is left to LayOutColumns; a stretching last section would compete with it.
    _grid->horizontalHeader()->setStretchLastSection(false);
    _grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    _grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport is watched, not the tab, because its width also changes when the vertical
    // scroll bar comes or goes.
    _grid->viewport()->installEventFilter(this);
    connect(_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { OnSectionResized(column, newSize); });
    _grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _grid->setStyleSheet(GridStyle::Sheet(QStringLiteral("QTableView#inOutEvalGrid"),
                                          QStringLiteral("2px 4px"), QStringLiteral("#DCEBFA")));
    layout->addWidget(_grid);

    connect(_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu has the tab as parent, so without the owning pointer every closed menu would
        // stay until the tab is destroyed. A click outside the amount columns gives null and shows
        // nothing.
        std::unique_ptr<QMenu> menu(CreateCellMenu(_grid->indexAt(pos)));
        if (menu) menu->exec(_grid->viewport()->mapToGlobal(pos));
    });
    connect(_grid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!_dataContext) return;
        QMenu menu(this);
        QAction *reset = menu.addAction(General::GetResource(QStringLiteral("ResetSort")));
        connect(reset, &QAction::triggered, this, [this] {
            // Checked again because the menu runs an event loop in which the context may have
            // changed.
            if (_dataContext) _dataContext->ResetSortCommand()->Execute();
        });
        menu.exec(_grid->horizontalHeader()->mapToGlobal(pos));
    });
}

void InOutEvalTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_dataContext) _dataContext->SetShown(true);
}

void InOutEvalTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (_dataContext) _dataContext->SetShown(false);
}

void InOutEvalTab::SetDataContext(InOutEvalPageViewModel *viewModel)
{
    if (_dataContext == viewModel) return;
    if (_dataContext) {
        _dataContext->disconnect(this);
        // A page that loses this tab gets no more show events from it, so it is marked as shown
        // and does not keep deferring.
        _dataContext->SetShown(true);
    }
    _dataContext = viewModel;
    if (!viewModel) {
        _grid->setModel(nullptr);
        return;
    }
    // A page not on screen refreshes when it is shown.
    viewModel->SetShown(isVisible());
    InOutEvalTableModel *model = viewModel->Model();
    // Cleared before sorting is enabled, because enabling it sorts at once by the header's
    // indicator. With -1 the grid starts in default order.
    _grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    _grid->setModel(model);
    _grid->setSortingEnabled(true);
    connect(model, &InOutEvalTableModel::SortChanged, this, [this, model] {
        // Brings the header's arrow in line when the page drops the sort. The header then asks for
        // a sort by -1, which the model ignores as it already has none. Sorts by a column start at
        // the header and need no update.
        if (model->SortColumn() < 0) _grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    // A new source (file opened, language changed, sort reset) starts with the first widths; a
    // reload of the rows keeps what the user set.
    Bind::Property(viewModel, {QStringLiteral("FlatSource")}, this, [this] {
        const bool attached = _dataContext && _dataContext->FlatSource();
        _grid->setVisible(attached);
        if (attached) ResetColumnWidths();
    });
    // Has to follow setModel, since the header has no sections to size before that.
    ResetColumnWidths();
}

// Builds the menu for an amount cell and leaves deleting it to the caller. The result is null
// without a page, off the rows and in the month and top account columns.
QMenu *InOutEvalTab::CreateCellMenu(const QModelIndex &index)
{
    InOutEvalRowViewModel *row = RowOf(index);
    if (!_dataContext || !row) return nullptr;
    Command *set = nullptr;
    switch (index.column()) {
    case InOutEvalTableModel::Balance:
        set = _dataContext->SetReferenceFromBalanceCommand();
        break;
    case InOutEvalTableModel::Income:
        set = _dataContext->SetReferenceFromIncomeCommand();
        break;
    case InOutEvalTableModel::Expenses:
        set = _dataContext->SetReferenceFromExpenseCommand();
        break;
    default:
        return nullptr;
    }
    auto *menu = new QMenu(this);
    QAction *setAction = menu->addAction(General::GetResource(QStringLiteral("InOutSetReferenceValue")));
    // The total row is no candidate for a reference: offer the item disabled.
    setAction->setEnabled(InOutEvalPageViewModel::CanSetReference(row));
    // A reload replaces the row objects and may happen while the menu is open. The guarded pointer
    // then turns null and the click does nothing.
    const QPointer<InOutEvalRowViewModel> target(row);
    connect(setAction, &QAction::triggered, menu, [set, target] {
        if (target) set->Execute(QVariant::fromValue(static_cast<QObject *>(target.data())));
    });
    QAction *resetAction = menu->addAction(General::GetResource(QStringLiteral("InOutResetReferenceValue")));
    Command *reset = _dataContext->ResetReferenceValueCommand();
    connect(resetAction, &QAction::triggered, menu, [reset] { reset->Execute(); });
    return menu;
}

int InOutEvalTab::BarWidth(double fraction, int cellWidth)
{
    const int available = std::max(0, cellWidth - 2 * BarHorizontalInset);
    return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * available);
}

QStringList InOutEvalTab::TopAccountLines(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    // Splitting an empty text would give one empty line, so it is answered here with none.
    if (text.isEmpty()) return lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (lines.size() == 3) break;
        lines << metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
    }
    return lines;
}

bool InOutEvalTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _grid->viewport() && event->type() == QEvent::Resize) LayOutColumns();
    // Passes the event on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void InOutEvalTab::ResetColumnWidths()
{
    // Month has weight 0, which marks it as a column of fixed width; the others share what it
    // leaves.
    _weights = ColumnWeights;
    // Resizing a section reports back through OnSectionResized, which would otherwise treat this
    // as a drag.
    _layingOut = true;
    // Set before the layout, which subtracts the current month width from the space to share.
    _grid->horizontalHeader()->resizeSection(InOutEvalTableModel::Month, MonthColumnWidth);
    _layingOut = false;
    LayOutColumns();
}

// Shares the viewport's width among the weighted columns, leaving out the one passed as fixed.
// With 835 pixels and a month column of 120, 715 remain for weights that sum to 7.15, so the
// amounts get 155 each and the top account columns 125.
void InOutEvalTab::LayOutColumns(int fixed)
{
    QHeaderView *header = _grid->horizontalHeader();
    // Without a model the header has no sections, and resizing them would be out of range.
    if (header->count() != InOutEvalTableModel::ColumnCount) return;
    const int minimum = header->minimumSectionSize();
    int available = _grid->viewport()->width();
    double weights = 0;
    int last = -1;
    for (int column = 0; column < InOutEvalTableModel::ColumnCount; ++column) {
        // Columns without a weight and the fixed one keep their size, which comes off the space to
        // share.
        if (_weights[static_cast<std::size_t>(column)] <= 0 || column == fixed) {
            available -= header->sectionSize(column);
        } else {
            weights += _weights[static_cast<std::size_t>(column)];
            last = column;
        }
    }
    if (last < 0) return;
    _layingOut = true;
    int left = available;
    for (int column = 0; column < InOutEvalTableModel::ColumnCount; ++column) {
        const double weight = _weights[static_cast<std::size_t>(column)];
        if (weight <= 0 || column == fixed) continue;
        // The last one takes what rounding left over, so the columns end at the grid's edge.
        const int width = column == last ? left : static_cast<int>(available * weight / weights + 0.5);
        // In a narrow grid the columns stop at the minimum, even if nothing is left for the last
        // one, and the horizontal scroll bar covers the rest.
        header->resizeSection(column, std::max(minimum, width));
        left -= width;
    }
    _layingOut = false;
}

void InOutEvalTab::OnSectionResized(int column, int newSize)
{
    if (_layingOut || column < 0 || column >= InOutEvalTableModel::ColumnCount) return;
    const auto slot = static_cast<std::size_t>(column);
    if (_weights[slot] > 0) {
        // The dragged column keeps its share of the width from now on, so a later change of
        // the window's width scales it with the others.
        QHeaderView *header = _grid->horizontalHeader();
        int available = _grid->viewport()->width();
        double others = 0;
        int otherCount = 0;
        for (int c = 0; c < InOutEvalTableModel::ColumnCount; ++c) {
            const double weight = _weights[static_cast<std::size_t>(c)];
            if (weight <= 0)
                available -= header->sectionSize(c);
            else if (c != column) {
                others += weight;
                ++otherCount;
            }
        }
        const int rest = available - newSize;
        // Solves for the weight that gives the column its new share. Of 715 shared pixels,
        // dragging Balance from 155 to 435 leaves 280 for others weighing 5.6, so its weight
        // becomes 435 * 5.6 / 280 = 8.7. If the others would fall below their minimum width, the
        // old weight stays; this also rules out a division by zero.
        if (others > 0 && rest >= otherCount * header->minimumSectionSize())
            _weights[slot] = newSize * others / rest;
    }
    // The dragged column is passed as fixed, so it keeps the user's exact width while the others
    // fill the rest. For the month column this is the only step, as it has no weight to adjust.
    LayOutColumns(column);
}
