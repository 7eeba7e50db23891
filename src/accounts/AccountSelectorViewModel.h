#pragma once

#include <QAbstractListModel>
#include <QSet>

#include <memory>
#include <vector>

#include "mvvm/ViewModelBase.h"
#include "services/AccountViewModel.h"

// One entry of the selector's list: an account (null for the empty entry) with its paths.
struct ParentAccountFlatViewModel
{
    AccountViewModel *Account = nullptr;
    QString DisplayName; // "" for the empty entry
    QString FullPath;    // display names from the top, joined by "."
    QString DbPath;      // stored names from the top, joined by "." (the database's path form)

    int Id() const { return Account ? Account->Id() : -1; }
    int Depth() const { return Account ? Account->Depth() : 0; }
    bool IsEmpty() const { return Account == nullptr; }
    QString ToString() const { return DisplayName; }
};

using AccountEntry = std::shared_ptr<ParentAccountFlatViewModel>;

// The listed entries as an item model for the drop-down (reset on every refilter).
class AccountSelectorListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { FullPathRole = Qt::UserRole + 1, DepthRole, EmptyRole };

    using QAbstractListModel::QAbstractListModel;
    void SetEntries(const std::vector<AccountEntry> &entries);
    const AccountEntry &At(int row) const { return _entries[static_cast<std::size_t>(row)]; }
    int RowOf(const ParentAccountFlatViewModel *entry) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<AccountEntry> _entries;
};

// The account picker of every dialog: the account tree as one depth-first list, limited to
// the allowed account types (or, without any, to SelectedAccountType), optionally with a
// leading empty entry, selectable by id. Selection survives a refilter by node identity; after
// a new tree the host selects again by id. UI thread only.
class AccountSelectorViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit AccountSelectorViewModel(std::shared_ptr<AccountTree> parentAccounts = {},
                                      QObject *parent = nullptr);

    const std::shared_ptr<AccountTree> &ParentAccounts() const { return _parentAccounts; }
    // A different tree rebuilds the list and refilters; the same one does nothing.
    void SetParentAccounts(std::shared_ptr<AccountTree> tree);

    AccountViewModel *SelectedParentAccount() const { return _selectedParentAccount; }
    AccountTyp SelectedAccountType() const { return _selectedAccountType; }
    void SetSelectedAccountType(AccountTyp type);
    bool AutoSelectFirst() const { return _autoSelectFirst; }
    void SetAutoSelectFirst(bool value) { Set(_autoSelectFirst, value, QStringLiteral("AutoSelectFirst")); }
    bool IncludeEmptyOption() const { return _includeEmptyOption; }
    void SetIncludeEmptyOption(bool value);
    // The host books on the chosen account: type-ahead passes over accounts that cannot take
    // transactions (the list still shows them, as the tree's groups).
    bool BookableRequired() const { return _bookableRequired; }
    void SetBookableRequired(bool value)
    {
        Set(_bookableRequired, value, QStringLiteral("BookableRequired"));
    }

    const std::vector<AccountEntry> &FilteredParentAccountsFlat() const { return _filtered; }
    AccountSelectorListModel *ListModel() const { return _listModel; }
    AccountEntry SelectedParentAccountFlat() const;
    void SetSelectedParentAccountFlat(const AccountEntry &entry);

    void SetAllowedAccountTypes(const std::vector<AccountTyp> &types);
    // Accounts never listed, whatever their type (an edited account and its own subtree).
    void SetExcludedAccountIds(const QSet<int> &ids);
    void UpdateFilteredParentAccounts();
    bool SelectAccountById(int accountId);
    void SetSelectedParentAccount(const AccountViewModel *account);
    void ClearSelection();

private:
    void BuildParentAccountsFlat();
    void AddAccountRecursive(AccountViewModel *account, int depth, const QString &parentPath,
                             const QString &parentDbPath);
    void SetSelected(AccountViewModel *account);

    std::shared_ptr<AccountTree> _parentAccounts;
    AccountViewModel *_selectedParentAccount = nullptr;
    AccountTyp _selectedAccountType = AccountTyp::Invalid;
    bool _autoSelectFirst = true;
    bool _includeEmptyOption = false;
    bool _bookableRequired = false;
    std::vector<AccountEntry> _all;
    std::vector<AccountEntry> _filtered;
    QSet<int> _allowed;
    QSet<int> _excluded;
    AccountSelectorListModel *_listModel;
};
