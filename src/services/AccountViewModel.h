#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/Money.h"
#include "database/Defs.h"
#include "mvvm/ViewModelBase.h"

// One account as every account view holds it: the tree page, the account dialog and every
// account picker. A node owns its children (Items) and knows its parent only by ParentId; a
// tree is built afresh by each view and never shared. UI thread only.
class AccountViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    using NodeList = std::vector<std::unique_ptr<AccountViewModel>>;

    explicit AccountViewModel(QObject *parent = nullptr);

    int Id() const { return _id; }
    void SetId(int value) { Set(_id, value, QStringLiteral("Id")); }
    int ParentId() const { return _parentId; }
    void SetParentId(int value) { Set(_parentId, value, QStringLiteral("ParentId")); }
    std::optional<int> SortOrder() const { return _sortOrder; }
    void SetSortOrder(std::optional<int> value) { Set(_sortOrder, value, QStringLiteral("SortOrder")); }
    const QString &Name() const { return _name; }
    void SetName(const QString &value) { Set(_name, value, QStringLiteral("Name")); }
    const QString &Description() const { return _description; }
    void SetDescription(const QString &value) { Set(_description, value, QStringLiteral("Description")); }
    AccountTyp Type() const { return _type; }
    // Raises "TypeBrush" after every set, changed or not.
    void SetType(AccountTyp value);
    bool IsBookable() const { return _isBookable; }
    void SetIsBookable(bool value) { Set(_isBookable, value, QStringLiteral("IsBookable")); }
    int Depth() const { return _depth; }
    void SetDepth(int value) { Set(_depth, value, QStringLiteral("Depth")); }
    bool IsExpanded() const { return _isExpanded; }
    void SetIsExpanded(bool value) { Set(_isExpanded, value, QStringLiteral("IsExpanded")); }
    Money StartBalance() const { return _startBalance; }
    void SetStartBalance(Money value) { Set(_startBalance, value, QStringLiteral("StartBalance")); }
    // Own balance plus the balances of all descendants; raises "BalanceFormatted" after every set.
    Money Balance() const { return _balance; }
    void SetBalance(Money value);
    // Opening balance plus the account's own flow; raises "OwnBalanceFormatted" after every set.
    Money OwnBalance() const { return _ownBalance; }
    void SetOwnBalance(Money value);
    QString BalanceFormatted() const { return _balance.ToString(); }
    QString OwnBalanceFormatted() const { return _ownBalance.ToString(); }
    QColor TypeBrush() const { return BrushOf(_type); }
    const QDateTime &CreationDate() const { return _creationDate; }
    void SetCreationDate(const QDateTime &value)
    {
        Set(_creationDate, value, QStringLiteral("CreationDate"));
    }
    const std::optional<QDateTime> &LastChangeDate() const { return _lastChangeDate; }
    void SetLastChangeDate(const std::optional<QDateTime> &value)
    {
        Set(_lastChangeDate, value, QStringLiteral("LastChangeDate"));
    }

    // The children in display order. Changes go through the members below, which raise
    // "IsLeafNode".
    const NodeList &Items() const { return _items; }
    AccountViewModel *ItemAt(int index) const { return _items[static_cast<std::size_t>(index)].get(); }
    int ItemCount() const { return static_cast<int>(_items.size()); }
    AccountViewModel *AddItem(std::unique_ptr<AccountViewModel> child);
    void InsertItem(int index, std::unique_ptr<AccountViewModel> child);
    std::unique_ptr<AccountViewModel> TakeItem(int index);
    void MoveItem(int from, int to);
    // Replaces the children (one notification).
    void ResetItems(NodeList items);
    int IndexOf(const AccountViewModel *child) const;

    // Top-level nodes of a fixed type show the localized name of their type root.
    QString DisplayName() const;
    // A type root's description as a new file stores it shows in the current language; any other
    // description as stored.
    QString DisplayDescription() const;
    bool IsRootAccount() const { return _id >= 1 && _id <= 3; }
    bool IsLeafNode() const { return _items.empty(); }
    QString ToString() const { return DisplayName(); }

    static QColor BrushOf(AccountTyp type);
    static const QColor &AssetBrush();
    static const QColor &IncomeBrush();
    static const QColor &ExpenseBrush();
    // The colour for amounts shown as text on a light background: the income green is too light
    // to read there, so it gets a darker shade of itself; the others stay as they are.
    static QColor TextBrushOf(const QColor &typeBrush);

private:
    int _id = 0;
    int _parentId = 0;
    std::optional<int> _sortOrder;
    QString _name;
    QString _description;
    AccountTyp _type = AccountTyp::Invalid;
    bool _isBookable = false;
    int _depth = 0;
    bool _isExpanded = false;
    Money _startBalance;
    Money _balance;
    Money _ownBalance;
    QDateTime _creationDate;
    std::optional<QDateTime> _lastChangeDate;
    NodeList _items;
};

// The top-level nodes of one account tree; the tree owns every node in it.
using AccountTree = AccountViewModel::NodeList;

// Depth-first pre-order search; null when no node has the id.
AccountViewModel *FindAccountById(const AccountTree &tree, int id);
