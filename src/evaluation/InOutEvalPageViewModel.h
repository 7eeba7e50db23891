#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>

#include <memory>
#include <optional>
#include <vector>

#include "evaluation/InOutEvalRowViewModel.h"
#include "mvvm/Command.h"
#include "services/FilePageViewModel.h"
#include "services/InOutEvalLogic.h"

// The monthly overview's grid: the rows in collection order, or sorted by a column through an
// index vector. UI thread only.
class InOutEvalTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Month, Balance, Income, Expenses, TopIncome, TopExpenses, ColumnCount };
    static constexpr int RowRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<std::unique_ptr<InOutEvalRowViewModel>> rows);
    const std::vector<std::unique_ptr<InOutEvalRowViewModel>> &Rows() const { return _rows; }
    InOutEvalRowViewModel *RowAt(int row) const;
    // Drops the sort.
    void ResetColumns();
    int SortColumn() const { return _sortColumn; }
    static int CompareMonth(const InOutEvalRowViewModel &a, const InOutEvalRowViewModel &b, bool ascending);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void SortChanged();

private:
    void Arrange();

    std::vector<std::unique_ptr<InOutEvalRowViewModel>> _rows;
    std::vector<int> _order;
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
};

// The monthly overview page: income, expenses and balance per month with the three largest
// accounts, a total and an average row, and bars measured against a reference (the largest
// figure, or one the user picked; kept in memory only). Figures come from the file's shared
// aggregate. A failure while loading goes to the error display and leaves the rows as they
// were. UI thread only.
class InOutEvalPageViewModel : public FilePageViewModel
{
    Q_OBJECT

public:
    explicit InOutEvalPageViewModel(QObject *parent = nullptr);
    ~InOutEvalPageViewModel() override;

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    bool HasCustomReferenceValue() const { return _hasCustomReferenceValue; }
    Command *ResetSortCommand() const { return _resetSortCommand; }
    Command *ResetReferenceValueCommand() const { return _resetReferenceValueCommand; }
    Command *SetReferenceFromBalanceCommand() const { return _setFromBalance; }
    Command *SetReferenceFromIncomeCommand() const { return _setFromIncome; }
    Command *SetReferenceFromExpenseCommand() const { return _setFromExpense; }
    // Null from a file's close until the next open or language change.
    InOutEvalTableModel *FlatSource() const { return _attached ? _model : nullptr; }
    InOutEvalTableModel *Model() const { return _model; }

    void SetReferenceValue(Money value);
    void ResetReferenceValue();
    void LoadData();
    void UpdateBarWidths();
    void RebuildColumnsAndRefresh();
    // Whether "Set as reference value" applies to the row (not on the total row).
    static bool CanSetReference(const InOutEvalRowViewModel *row) { return row && !row->IsTotalRow; }
    static QString FormatTopAccounts(const std::vector<AccountAmount> &accounts);

    void Dispose();

private:
    void OnDatabaseOpened(SQLiteDatabaseInterface *db) override;
    void OnDatabaseClosed() override;
    void OnFileTableChanged(const TableChangedEvent &e) override;
    void OnFiguresChanged() override;
    void OnCultureChanged() override;
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }
    void SetHasCustomReferenceValue(bool value)
    {
        Set(_hasCustomReferenceValue, value, QStringLiteral("HasCustomReferenceValue"));
    }
    Command *RowCommand(Money (*pick)(const InOutEvalRowViewModel &));

    InOutEvalTableModel *_model;
    std::optional<Money> _customReferenceValue;
    bool _isInDefaultSortOrder = true;
    bool _hasCustomReferenceValue = false;
    bool _attached = true;
    Command *_resetSortCommand;
    Command *_resetReferenceValueCommand;
    Command *_setFromBalance;
    Command *_setFromIncome;
    Command *_setFromExpense;
};
