/*
 * Holds the account node's change notifications, its list of owned children and the texts and
 * colours that views show. Setters store through Set and then raise the names of values computed
 * from the stored field. Each child operation changes the list first and raises "IsLeafNode" last,
 * so a listener reads the new state. Display texts prefer a localized resource and fall back to
 * the stored text, while colours follow from the account type alone.
 */
#include "services/AccountViewModel.h"

#include <utility>

#include "core/General.h"
#include "database/SQLiteSchemaDefinition.h"

AccountViewModel::AccountViewModel(QObject *parent) : ViewModelBase(parent)
{
}

void AccountViewModel::SetType(AccountTyp value)
{
    // TypeBrush is computed from _type on each read, so the new type must be stored before its
    // name is raised.
    Set(_type, value, QStringLiteral("Type"));
    Raise(QStringLiteral("TypeBrush"));
}

void AccountViewModel::SetBalance(Money value)
{
    Set(_balance, value, QStringLiteral("Balance"));
    Raise(QStringLiteral("BalanceFormatted"));
}

void AccountViewModel::SetOwnBalance(Money value)
{
    Set(_ownBalance, value, QStringLiteral("OwnBalance"));
    Raise(QStringLiteral("OwnBalanceFormatted"));
}

AccountViewModel *AccountViewModel::AddItem(std::unique_ptr<AccountViewModel> child)
{
    // Taken before the move, which leaves child null. The pointer stays valid as the vector grows,
    // because only the owning pointers are relocated.
    AccountViewModel *added = child.get();
    _items.push_back(std::move(child));
    Raise(QStringLiteral("IsLeafNode"));
    return added;
}

void AccountViewModel::InsertItem(int index, std::unique_ptr<AccountViewModel> child)
{
    // index may run from 0 to ItemCount(); the upper end appends.
    _items.insert(_items.begin() + index, std::move(child));
    Raise(QStringLiteral("IsLeafNode"));
}

std::unique_ptr<AccountViewModel> AccountViewModel::TakeItem(int index)
{
    auto it = _items.begin() + index;
    // Ownership passes to the caller; the emptied slot is erased before listeners hear of the
    // change.
    std::unique_ptr<AccountViewModel> taken = std::move(*it);
    _items.erase(it);
    Raise(QStringLiteral("IsLeafNode"));
    return taken;
}

void AccountViewModel::MoveItem(int from, int to)
{
    std::unique_ptr<AccountViewModel> moved = std::move(_items[static_cast<std::size_t>(from)]);
    _items.erase(_items.begin() + from);
    // to counts positions after the removal: moving 0 to 2 in A, B, C leaves B, C, then gives B,
    // C, A.
    _items.insert(_items.begin() + to, std::move(moved));
    Raise(QStringLiteral("IsLeafNode"));
}

void AccountViewModel::ResetItems(NodeList items)
{
    // Destroys the previous children, so raw pointers to them dangle from here on.
    _items = std::move(items);
    Raise(QStringLiteral("IsLeafNode"));
}

int AccountViewModel::IndexOf(const AccountViewModel *child) const
{
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i].get() == child) return static_cast<int>(i);
    return -1;
}

QString AccountViewModel::DisplayName() const
{
    // Depth starts at 0, so a node whose depth was never set counts as top-level.
    if (_depth == 0) {
        const char *member = nullptr;
        switch (_type) {
        case AccountTyp::Asset:
            member = "Asset";
            break;
        case AccountTyp::Income:
            member = "Income";
            break;
        case AccountTyp::Expense:
            member = "Expense";
            break;
        default:
            break;
        }
        if (member) {
            const QString text = General::GetResource(QStringLiteral("AccountType") + QLatin1String(member) +
                                                      QStringLiteral("Parent"));
            if (!text.isNull()) return text;
        }
    }
    return _name.isNull() ? QStringLiteral("") : _name;
}

QString AccountViewModel::DisplayDescription() const
{
    // An edited description no longer equals the default and is therefore shown untranslated.
    if (IsRootAccount() && !_description.isEmpty() &&
        _description == SQLiteSchemaDefinition::DefaultRootDescription(_type)) {
        const QString key = _type == AccountTyp::Asset ? QStringLiteral("AccountTypeAssetParentDescription")
                            : _type == AccountTyp::Income
                                ? QStringLiteral("AccountTypeIncomeParentDescription")
                                : QStringLiteral("AccountTypeExpenseParentDescription");
        const QString text = General::GetResource(key);
        if (!text.isEmpty() && text != key) return text;
    }
    return _description.isNull() ? QStringLiteral("") : _description;
}

const QColor &AccountViewModel::AssetBrush()
{
    static const QColor brush(QStringLiteral("#2854C5"));
    return brush;
}

const QColor &AccountViewModel::IncomeBrush()
{
    static const QColor brush(QStringLiteral("#28C542"));
    return brush;
}

const QColor &AccountViewModel::ExpenseBrush()
{
    static const QColor brush(QStringLiteral("#C52828"));
    return brush;
}

QColor AccountViewModel::BrushOf(AccountTyp type)
{
    switch (type) {
    case AccountTyp::Income:
        return IncomeBrush();
    case AccountTyp::Expense:
        return ExpenseBrush();
    // Also covers Invalid, the type of a fresh node.
    default:
        return AssetBrush();
    }
}

AccountViewModel *FindAccountById(const AccountTree &tree, int id)
{
    for (const auto &node : tree) {
        if (node->Id() == id) return node.get();
        if (AccountViewModel *found = FindAccountById(node->Items(), id)) return found;
    }
    return nullptr;
}

QColor AccountViewModel::TextBrushOf(const QColor &typeBrush)
{
    // Compares by colour value, so a copy from BrushOf matches too. A factor of 150 divides the
    // brightness by 1.5, here from 197 to about 131.
    return typeBrush == IncomeBrush() ? typeBrush.darker(150) : typeBrush;
}
