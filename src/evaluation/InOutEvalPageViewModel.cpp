/*
 * Turns the open file's monthly figures into grid rows, orders them through an index vector and
 * scales their bars to a reference amount. LoadData builds the month rows plus a total and an
 * average, hands them to the model and ends with UpdateBarWidths, so bars are recomputed on every
 * reload. Opening a file rebuilds at once, while table, figures and culture changes can be
 * deferred as long as the page is hidden. The sort lives in the model and survives a plain reload.
 * The custom reference lives in the page and lasts until it is reset or the file closes.
 */
#include "evaluation/InOutEvalPageViewModel.h"

#include <QCollator>

#include <algorithm>

#include "core/Events.h"
#include "core/General.h"
#include "core/Guarded.h"
#include "core/LabelValue.h"
#include "core/LocalizedException.h"
#include "database/Defs.h"
#include "services/FileFigures.h"

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Builds a three-way result from operator< alone, so the caller can negate it for a descending
// sort.
int CompareMoney(Money a, Money b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The default case stands for TopExpenses; headerData checks the section's range before calling.
const char *HeaderKey(int column)
{
    switch (column) {
    case InOutEvalTableModel::Month:
        return "MonthColumnHeader";
    case InOutEvalTableModel::Balance:
        return "Balance";
    case InOutEvalTableModel::Income:
        return "InOutIncomeHeader";
    case InOutEvalTableModel::Expenses:
        return "InOutExpensesHeader";
    case InOutEvalTableModel::TopIncome:
        return "InOutTopIncomeHeader";
    default:
        return "InOutTopExpensesHeader";
    }
}

// The reference must not be zero, which UpdateBarWidths ensures. The result may exceed 1: a figure
// of 300 against a picked reference of 200 gives 1.5, which the tab clamps when drawing.
double Fraction(Money value, Money reference)
{
    return value.ToDouble() / reference.ToDouble();
}

} // namespace

void InOutEvalTableModel::SetRows(std::vector<std::unique_ptr<InOutEvalRowViewModel>> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    // Runs inside the reset so that _order fits the new rows before a view asks for them. The sort
    // column is untouched, so a reload appears in the current sort.
    Arrange();
    endResetModel();
}

// Takes a shown position, not a position in _rows: with _order {2, 0, 1}, row 0 is _rows[2]. The
// model keeps ownership, so the pointer is good only until the next SetRows.
InOutEvalRowViewModel *InOutEvalTableModel::RowAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(_order.size())) return nullptr;
    return _rows[static_cast<std::size_t>(_order[static_cast<std::size_t>(row)])].get();
}

void InOutEvalTableModel::ResetColumns()
{
    beginResetModel();
    // Read before the sort is cleared, so that SortChanged goes out only when there was a sort to
    // drop.
    const bool wasSorted = _sortColumn >= 0;
    _sortColumn = -1;
    Arrange();
    endResetModel();
    if (wasSorted) emit SortChanged();
}

// Compares the year first, then the month, and applies the direction itself. The total carries
// year 9998 and the average 9999, so they close an ascending sort and lead a descending one.
int InOutEvalTableModel::CompareMonth(const InOutEvalRowViewModel &a, const InOutEvalRowViewModel &b,
                                      bool ascending)
{
    int result = Sign(a.Year - b.Year);
    if (result == 0) result = Sign(a.Month - b.Month);
    return ascending ? result : -result;
}

int InOutEvalTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_order.size());
}

int InOutEvalTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InOutEvalTableModel::data(const QModelIndex &index, int role) const
{
    const InOutEvalRowViewModel *row = index.isValid() ? RowAt(index.row()) : nullptr;
    if (!row) return {};
    // Stored as a plain QObject pointer, the type that the tab's RowOf and the page's row commands
    // unpack before their qobject_cast.
    if (role == RowRole)
        return QVariant::fromValue(static_cast<QObject *>(const_cast<InOutEvalRowViewModel *>(row)));
    if (role == Qt::TextAlignmentRole) {
        // Relies on Balance, Income and Expenses being neighbours in the Column enum.
        const bool amount = index.column() >= Balance && index.column() <= Expenses;
        return QVariant::fromValue(amount ? (Qt::AlignRight | Qt::AlignVCenter)
                                          : (Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Month:
        return row->MonthDisplay();
    case Balance:
        return row->BalanceFormatted();
    case Income:
        return row->TotalIncomeFormatted();
    case Expenses:
        return row->TotalExpensesFormatted();
    case TopIncome:
        return row->TopIncomeText;
    case TopExpenses:
        return row->TopExpenseText;
    default:
        return {};
    }
}

QVariant InOutEvalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return General::GetResource(QString::fromLatin1(HeaderKey(section)));
}

void InOutEvalTableModel::sort(int column, Qt::SortOrder order)
{
    if (column >= ColumnCount) column = -1;
    // Without a sort column the direction has no meaning, so a repeated request for -1 is ignored
    // whatever its order.
    if (column == _sortColumn && (column < 0 || order == _sortOrder)) return;
    // Must come before the persistent indexes are read, because a selection model saves its
    // selection as persistent indexes on this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (the selection) stay on their month.
    const QModelIndexList before = persistentIndexList();
    // Holds each index's position in _rows, which sorting does not change. It has to be collected
    // before Arrange overwrites _order.
    std::vector<int> months;
    months.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex &index : before)
        months.push_back(_order[static_cast<std::size_t>(index.row())]);
    _sortColumn = column;
    _sortOrder = order;
    Arrange();
    // The inverse of _order, from row position to shown position: _order {2, 0, 1} gives rowOf {1,
    // 2, 0}.
    std::vector<int> rowOf(_order.size());
    for (std::size_t row = 0; row < _order.size(); ++row)
        rowOf[static_cast<std::size_t>(_order[row])] = static_cast<int>(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf[static_cast<std::size_t>(months[static_cast<std::size_t>(i)])],
                       before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit SortChanged();
}

void InOutEvalTableModel::Arrange()
{
    // Starts from collection order each time, so the result does not depend on the previous sort,
    // and with no sort column the total and average stay last.
    _order.resize(_rows.size());
    for (std::size_t i = 0; i < _order.size(); ++i)
        _order[i] = static_cast<int>(i);
    if (_sortColumn < 0) return;
    const bool ascending = _sortOrder == Qt::AscendingOrder;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so rows with equal keys keep their collection order.
    std::stable_sort(_order.begin(), _order.end(), [&](int ia, int ib) {
        const InOutEvalRowViewModel &a = *_rows[static_cast<std::size_t>(ia)];
        const InOutEvalRowViewModel &b = *_rows[static_cast<std::size_t>(ib)];
        int key = 0;
        switch (_sortColumn) {
        case Month:
            // Returns directly because CompareMonth has already applied the direction; the other
            // columns are negated below.
            return CompareMonth(a, b, ascending) < 0;
        case Balance:
            key = CompareMoney(a.Balance, b.Balance);
            break;
        case Income:
            key = CompareMoney(a.TotalIncome, b.TotalIncome);
            break;
        case Expenses:
            key = CompareMoney(a.TotalExpenses, b.TotalExpenses);
            break;
        case TopIncome:
            // Compares the whole joined text of up to three lines, ignoring case.
            key = collator.compare(a.TopIncomeText, b.TopIncomeText);
            break;
        default:
            key = collator.compare(a.TopExpenseText, b.TopExpenseText);
            break;
        }
        // Negating the key instead of reversing the list keeps ties in collection order for
        // descending sorts too.
        return (ascending ? key : -key) < 0;
    });
}

InOutEvalPageViewModel::InOutEvalPageViewModel(QObject *parent)
    : FilePageViewModel(FiguresUse::Shared, parent)
{
    _model = new InOutEvalTableModel(this);
    connect(_model, &InOutEvalTableModel::SortChanged, this,
            [this] { SetIsInDefaultSortOrder(_model->SortColumn() < 0); });
    _resetSortCommand = Command::Create(this, [this] { Guarded([this] { RebuildColumnsAndRefresh(); }); });
    _resetReferenceValueCommand = Command::Create(this, [this] { ResetReferenceValue(); });
    // These lambdas capture nothing, so they convert to the plain function pointer that RowCommand
    // takes.
    _setFromBalance = RowCommand([](const InOutEvalRowViewModel &row) { return row.Balance; });
    _setFromIncome = RowCommand([](const InOutEvalRowViewModel &row) { return row.TotalIncome; });
    _setFromExpense = RowCommand([](const InOutEvalRowViewModel &row) { return row.TotalExpenses; });
}

InOutEvalPageViewModel::~InOutEvalPageViewModel()
{
    // Ends the subscriptions while virtual calls still reach this class's overrides, which is no
    // longer so in the base destructor.
    Dispose();
}

Command *InOutEvalPageViewModel::RowCommand(Money (*pick)(const InOutEvalRowViewModel &))
{
    return new Command(
        [this, pick](const QVariant &parameter) {
            // A parameter that holds no row of this type becomes null here, and CanSetReference
            // turns null away along with the total row.
            const auto *row = qobject_cast<InOutEvalRowViewModel *>(parameter.value<QObject *>());
            if (CanSetReference(row)) SetReferenceValue(pick(*row));
        },
        {}, this);
}

void InOutEvalPageViewModel::OnDatabaseOpened(SQLiteDatabaseInterface *db)
{
    AttachFile(db);
    // The full rebuild below runs even while the page is hidden and covers whatever was waiting.
    DropDeferred();
    Guarded([this] { RebuildColumnsAndRefresh(); });
}

void InOutEvalPageViewModel::OnDatabaseClosed()
{
    AttachFile(nullptr);
    DropDeferred();
    if (_attached) {
        // Cleared before the notice, so that listeners reading FlatSource already get null.
        _attached = false;
        Raise(QStringLiteral("FlatSource"));
    }
    _model->SetRows({});
    // The picked reference does not carry over to the next file.
    _customReferenceValue.reset();
    SetHasCustomReferenceValue(false);
}

void InOutEvalPageViewModel::OnFileTableChanged(const TableChangedEvent &e)
{
    // Changes to these two tables do not reload the rows.
    if (e.TableName() == Defs::TableGeneral || e.TableName() == Defs::TableTemplates) return;
    // Journal changes arrive once per burst through the shared figures.
    if (Figures() && e.IsTable(Defs::TableTransactions)) return;
    if (DeferWhileHidden(Refresh::Rows)) return;
    Guarded([this] { LoadData(); });
}

void InOutEvalPageViewModel::OnFiguresChanged()
{
    if (DeferWhileHidden(Refresh::Rows)) return;
    Guarded([this] { LoadData(); });
}

void InOutEvalPageViewModel::OnCultureChanged()
{
    // Asks for more than the rows, since headers are translated too and the sort is dropped with
    // the rebuild.
    if (DeferWhileHidden(Refresh::ColumnsAndRows)) return;
    Guarded([this] { RebuildColumnsAndRefresh(); });
}

void InOutEvalPageViewModel::RebuildColumnsAndRefresh()
{
    // Set before the FlatSource notice so that listeners find the model. The notice is raised even
    // if the model was attached already, because the tab restores its first column widths on it.
    _attached = true;
    _model->ResetColumns();
    Raise(QStringLiteral("FlatSource"));
    // ResetColumns signals only when a sort was active, so the flag is also set here.
    SetIsInDefaultSortOrder(true);
    LoadData();
}

void InOutEvalPageViewModel::LoadData()
{
    if (!DbInterface()) return;
    const std::vector<MonthlyInOutData> months = InOutEvalLogic(DbInterface()).CalculateMonthlyData();
    const InOutSummary summary = InOutEvalLogic::Summarize(months);
    // Filled completely before the model is touched, so an exception while building leaves the
    // shown rows alone.
    std::vector<std::unique_ptr<InOutEvalRowViewModel>> rows;
    for (const MonthlyInOutData &month : months) {
        auto row = std::make_unique<InOutEvalRowViewModel>();
        row->Year = month.Year;
        row->Month = month.Month;
        row->TotalIncome = month.TotalIncome;
        row->TotalExpenses = month.TotalExpenses;
        row->Balance = month.Balance();
        row->TopIncomeText = FormatTopAccounts(month.TopIncomeAccounts);
        row->TopExpenseText = FormatTopAccounts(month.TopExpenseAccounts);
        rows.push_back(std::move(row));
    }
    auto total = std::make_unique<InOutEvalRowViewModel>();
    // Year and month only place the row in a month sort; the custom label is what gets displayed.
    total->Year = 9998;
    total->Month = 13;
    total->SetCustomMonthDisplay(General::GetResource(QStringLiteral("InOutEvalTotal")));
    total->TotalIncome = summary.TotalIncome;
    total->TotalExpenses = summary.TotalExpenses;
    total->Balance = summary.Balance;
    total->IsSummaryRow = true;
    total->IsTotalRow = true;
    rows.push_back(std::move(total));
    auto average = std::make_unique<InOutEvalRowViewModel>();
    average->Year = 9999;
    average->Month = 14;
    average->SetCustomMonthDisplay(General::GetResource(QStringLiteral("InOutEvalAverage")));
    average->TotalIncome = summary.AverageIncome;
    average->TotalExpenses = summary.AverageExpenses;
    average->Balance = summary.AverageBalance;
    // Marked as a summary but not as the total, so the average row has bars and can be picked as
    // the reference.
    average->IsSummaryRow = true;
    rows.push_back(std::move(average));
    _model->SetRows(std::move(rows));
    // Comes after SetRows because it works on the model's rows, and new rows start with empty
    // bars.
    UpdateBarWidths();
}

void InOutEvalPageViewModel::UpdateBarWidths()
{
    const auto &rows = _model->Rows();
    if (rows.empty()) return;
    Money reference;
    // A picked value of zero cannot scale anything, so the largest figure is used instead.
    if (_customReferenceValue && *_customReferenceValue > Money()) {
        reference = *_customReferenceValue;
    } else {
        for (const auto &row : rows) {
            // The total is left out because it sums up the months and would shrink their bars.
            // With months of 3000/2500 and 2800/3500 the reference is 3500: the first income bar
            // gets about 0.86, and the 3500 gets 1 and the frame.
            if (row->IsTotalRow) continue;
            reference = std::max({reference, row->TotalIncome, row->TotalExpenses});
        }
    }
    // With all figures at zero, one unit avoids a division by zero; the bars stay empty and no
    // cell equals the reference.
    if (reference == Money()) reference = Money::FromUnits(1);
    for (const auto &row : rows) {
        // The bar shows the size of the balance; its sign travels separately through
        // SetIsBalanceNegative.
        const Money balance = row->Balance < Money() ? -row->Balance : row->Balance;
        if (row->IsTotalRow)
            row->SetBars(0, 0, 0, false, false, false);
        else
            row->SetBars(Fraction(row->TotalIncome, reference), Fraction(row->TotalExpenses, reference),
                         Fraction(balance, reference), row->TotalIncome == reference,
                         row->TotalExpenses == reference, balance == reference);
        row->SetIsBalanceNegative(row->Balance < Money());
    }
    if (!rows.empty())
        emit _model->dataChanged(_model->index(0, 0),
                                 _model->index(_model->rowCount() - 1, InOutEvalTableModel::ColumnCount - 1));
}

void InOutEvalPageViewModel::SetReferenceValue(Money value)
{
    // A negative balance can be picked as well, and its size counts: -250 becomes 250.
    _customReferenceValue = value < Money() ? -value : value;
    SetHasCustomReferenceValue(true);
    UpdateBarWidths();
}

void InOutEvalPageViewModel::ResetReferenceValue()
{
    _customReferenceValue.reset();
    SetHasCustomReferenceValue(false);
    UpdateBarWidths();
}

QString InOutEvalPageViewModel::FormatTopAccounts(const std::vector<AccountAmount> &accounts)
{
    QStringList lines;
    // Takes the first three in the order given. An empty list yields an empty text, and the tab
    // splits the lines again at the same newline.
    for (std::size_t i = 0; i < accounts.size() && i < 3; ++i)
        lines << LabelValue::Join(accounts[i].AccountName, accounts[i].Amount.ToString());
    return lines.join(QLatin1Char('\n'));
}

void InOutEvalPageViewModel::Dispose()
{
    EndSubscriptions();
}
