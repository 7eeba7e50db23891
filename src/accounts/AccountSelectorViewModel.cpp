/*
 * Flattens an account tree into entries, filters them and keeps the chosen account. The tree fills
 * _all, UpdateFilteredParentAccounts picks _filtered from it, and the list model gets a copy for
 * the view. Changing the tree or a filter rebuilds the list and settles the selection again. The
 * selection is a plain pointer into the tree; its entry is looked up on request.
 */
#include "accounts/AccountSelectorViewModel.h"

#include <QIcon>

#include <utility>

#include "core/ToolTipText.h"

// Keeps its own copy because the view model clears and refills _filtered between resets, and rows
// must not change outside a reset.
void AccountSelectorListModel::SetEntries(const std::vector<AccountEntry> &entries)
{
    beginResetModel();
    _entries = entries;
    endResetModel();
}

int AccountSelectorListModel::RowOf(const ParentAccountFlatViewModel *entry) const
{
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].get() == entry) return static_cast<int>(i);
    return -1;
}

int AccountSelectorListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant AccountSelectorListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ParentAccountFlatViewModel &entry = *At(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.DisplayName;
    case Qt::ToolTipRole:
        return ToolTipText::Plain(entry.FullPath);
    case FullPathRole:
        return entry.FullPath;
    case DepthRole:
        return entry.Depth();
    case EmptyRole:
        return entry.IsEmpty();
    case Qt::ForegroundRole:
        return {};
    case Qt::DecorationRole:
        return entry.Account ? QVariant(entry.Account->TypeBrush()) : QVariant();
    default:
        return {};
    }
}

// A null tree becomes an empty one here and in SetParentAccounts, so BuildParentAccountsFlat can
// dereference it unchecked.
AccountSelectorViewModel::AccountSelectorViewModel(std::shared_ptr<AccountTree> parentAccounts,
                                                   QObject *parent)
    : ViewModelBase(parent),
      _parentAccounts(parentAccounts ? std::move(parentAccounts) : std::make_shared<AccountTree>()),
      _listModel(new AccountSelectorListModel(this))
{
    BuildParentAccountsFlat();
    UpdateFilteredParentAccounts();
}

void AccountSelectorViewModel::SetParentAccounts(std::shared_ptr<AccountTree> tree)
{
    if (!tree) tree = std::make_shared<AccountTree>();
    // The same tree object is ignored even if its accounts have changed; rebuilding the list takes
    // a new object.
    if (tree == _parentAccounts) return;
    _parentAccounts = std::move(tree);
    Raise(QStringLiteral("ParentAccounts"));
    BuildParentAccountsFlat();
    UpdateFilteredParentAccounts();
}

void AccountSelectorViewModel::SetSelectedAccountType(AccountTyp type)
{
    if (Set(_selectedAccountType, type, QStringLiteral("SelectedAccountType")))
        UpdateFilteredParentAccounts();
}

void AccountSelectorViewModel::SetIncludeEmptyOption(bool value)
{
    if (Set(_includeEmptyOption, value, QStringLiteral("IncludeEmptyOption"))) UpdateFilteredParentAccounts();
}

// With nothing selected this finds the empty option, whose account is null too, or returns null
// when that option is not listed.
AccountEntry AccountSelectorViewModel::SelectedParentAccountFlat() const
{
    for (const AccountEntry &entry : _filtered)
        if (entry->Account == _selectedParentAccount) return entry;
    return nullptr;
}

// Null and the empty option both clear the selection. The flat property is announced even when the
// account stays the same.
void AccountSelectorViewModel::SetSelectedParentAccountFlat(const AccountEntry &entry)
{
    SetSelected(entry ? entry->Account : nullptr);
    Raise(QStringLiteral("SelectedParentAccountFlat"));
}

void AccountSelectorViewModel::SetAllowedAccountTypes(const std::vector<AccountTyp> &types)
{
    _allowed.clear();
    for (AccountTyp type : types)
        _allowed.insert(static_cast<int>(type));
    UpdateFilteredParentAccounts();
}

// Excludes exactly these ids: children of an excluded account stay listed unless their ids are
// given too.
void AccountSelectorViewModel::SetExcludedAccountIds(const QSet<int> &ids)
{
    _excluded = ids;
    UpdateFilteredParentAccounts();
}

void AccountSelectorViewModel::UpdateFilteredParentAccounts()
{
    AccountViewModel *previous = _selectedParentAccount;
    _filtered.clear();
    // With no type to filter by, the list is empty and lacks even the empty option.
    if (_allowed.isEmpty() && _selectedAccountType == AccountTyp::Invalid) {
        _listModel->SetEntries(_filtered);
        SetSelectedParentAccountFlat(nullptr);
        return;
    }
    if (_includeEmptyOption) _filtered.push_back(std::make_shared<ParentAccountFlatViewModel>());
    for (const AccountEntry &entry : _all) {
        if (!entry->Account || _excluded.contains(entry->Account->Id())) continue;
        const AccountTyp type = entry->Account->Type();
        // Allowed types outrank the selected one: with Asset and Income allowed and Expense
        // selected, asset and income accounts are listed.
        if (_allowed.isEmpty() ? type == _selectedAccountType : _allowed.contains(static_cast<int>(type)))
            _filtered.push_back(entry);
    }
    _listModel->SetEntries(_filtered);

    AccountEntry kept;
    // The old account is compared by pointer and not read, since its tree may already be released.
    // The same account reloaded as a new object does not count as kept.
    if (previous)
        for (const AccountEntry &entry : _filtered)
            if (entry->Account == previous) kept = entry;
    if (kept) {
        // Going through null makes the next assignment a change, so SelectedParentAccount is
        // announced even for the same account.
        SetSelected(nullptr);
        SetSelectedParentAccountFlat(kept);
    } else if (_autoSelectFirst && !_filtered.empty()) {
        SetSelected(nullptr);
        // With the empty option on, the front entry is that option, so no account gets chosen.
        SetSelectedParentAccountFlat(_filtered.front());
    } else if (_autoSelectFirst) {
        SetSelected(nullptr);
    } else {
        SetSelected(nullptr);
        SetSelectedParentAccountFlat(nullptr);
    }
    Raise({QStringLiteral("FilteredParentAccountsFlat"), QStringLiteral("SelectedParentAccountFlat")});
}

// Searches the filtered list only; on false the selection is unchanged.
bool AccountSelectorViewModel::SelectAccountById(int accountId)
{
    for (const AccountEntry &entry : _filtered) {
        if (entry->Account && entry->Account->Id() == accountId) {
            SetSelected(nullptr);
            SetSelectedParentAccountFlat(entry);
            return true;
        }
    }
    return false;
}

void AccountSelectorViewModel::SetSelectedParentAccount(const AccountViewModel *account)
{
    if (!account) {
        SetSelected(nullptr);
        return;
    }
    SelectAccountById(account->Id());
}

void AccountSelectorViewModel::ClearSelection()
{
    SetSelected(nullptr);
    SetSelectedParentAccountFlat(nullptr);
}

// Fills _all only; the caller must refilter afterwards, as _filtered still holds the old entries.
void AccountSelectorViewModel::BuildParentAccountsFlat()
{
    _all.clear();
    for (const auto &node : *_parentAccounts)
        AddAccountRecursive(node.get(), 0, QString(), QString());
}

// Adds an account before its children, so the list reads in tree order, and writes the depth into
// the tree node itself. If a root is stored as Asset but shown as Assets, its child Bank gets the
// full path Assets.Bank and the DbPath Asset.Bank.
void AccountSelectorViewModel::AddAccountRecursive(AccountViewModel *account, int depth,
                                                   const QString &parentPath, const QString &parentDbPath)
{
    // The depth first: a top-level node shows its type root's name.
    account->SetDepth(depth);
    QString shown = account->DisplayName();
    if (shown.isNull()) shown = account->Name().isNull() ? QStringLiteral("") : account->Name();
    const QString stored = account->Name().isNull() ? QStringLiteral("") : account->Name();
    auto entry = std::make_shared<ParentAccountFlatViewModel>();
    entry->Account = account;
    entry->DisplayName = shown;
    entry->FullPath = parentPath.isEmpty() ? shown : parentPath + QLatin1Char('.') + shown;
    entry->DbPath = parentDbPath.isEmpty() ? stored : parentDbPath + QLatin1Char('.') + stored;
    _all.push_back(entry);
    for (const auto &child : account->Items())
        AddAccountRecursive(child.get(), depth + 1, entry->FullPath, entry->DbPath);
}

void AccountSelectorViewModel::SetSelected(AccountViewModel *account)
{
    Set(_selectedParentAccount, account, QStringLiteral("SelectedParentAccount"));
}
