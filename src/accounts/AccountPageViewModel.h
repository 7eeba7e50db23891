#pragma once

#include <QItemSelectionModel>
#include <QSet>

#include <optional>

#include "accounts/AccountTreeModel.h"
#include "mvvm/Command.h"
#include "services/FilePageViewModel.h"

// The accounts page: the chart of accounts of the open file as a sortable tree with balances.
// It owns the tree model and its selection; the view only binds. Expansion is kept across
// reloads and, through the per-file settings, across sessions; the selection is kept across
// reloads, and an account just created or edited is selected.
//
// Balances come from the file's shared figures (FileFigures): a change of the journal
// recomputes them once the figures were rebuilt, without reloading the tree. UI thread only.
class AccountPageViewModel : public FilePageViewModel
{
    Q_OBJECT

public:
    explicit AccountPageViewModel(QObject *parent = nullptr);
    ~AccountPageViewModel() override;

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    Command *ResetSortCommand() const { return _resetSortCommand; }
    // The model while a file is open, else null.
    AccountTreeModel *HierarchicalSource() const { return _attached ? _model : nullptr; }
    AccountTreeModel *Model() const { return _model; }
    QItemSelectionModel *RowSelection() const { return _selection; }
    AccountViewModel *SelectedAccount() const;

    void LoadAccounts();
    void CalculateBalances();
    // Swaps the account with its neighbour in the shown tree only (the stored order was
    // already changed); -1 up, +1 down.
    void SwapAccountInView(int accountId, int direction);
    void SaveExpansionStateToFileSettings();
    void Dispose();

    // Ids of the accounts with children that are collapsed, shown or hidden.
    QSet<int> CollectCollapsedIds() const;
    void ApplyCollapsedState(const QSet<int> &collapsedIds);
    // The user collapsed the node's row. A collapse that hides the selected account selects the
    // collapsed row instead, so that no command acts on an account out of sight.
    void Collapse(AccountViewModel *node);

    static void SortAccountsByOrder(AccountTree &accounts, bool isRootLevel);
    static int GetRootAccountSortOrder(AccountTyp type);

signals:
    void ScrollSelectionIntoViewRequested();
    // Node expansion changed from the view model's side; the view follows.
    void ExpansionChanged();
    // The balances were computed again (their texts may have grown).
    void BalancesChanged();

private:
    void OnDatabaseOpened(SQLiteDatabaseInterface *db) override;
    void OnDatabaseClosed() override;
    void OnFileTableChanged(const TableChangedEvent &e) override;
    void OnFiguresChanged() override { CalculateBalances(); }
    void OnCultureChanged() override;
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }
    void SetAttached(bool attached);
    // Moves the selection from a row hidden in a collapsed node to the row that hides it.
    void KeepSelectionShown();
    // Own and total balances of every node of the tree; errors are reported, not thrown.
    void ApplyBalances(const AccountTree &tree);

    AccountTreeModel *_model;
    QItemSelectionModel *_selection;
    bool _isInDefaultSortOrder = true;
    bool _attached = false;
    std::optional<int> _pendingSelectAccountId;
    Command *_resetSortCommand;
};
