/*
 * Keeps each figure twice, once for the account alone and once with its descendants, and offers a
 * display text beside it. A calculation reads the id, type and own opening balance, then writes
 * the remaining figures through the setters, which notify the view. The tree is built with
 * AddItem, which also links a child to its parent.
 */
#pragma once

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

#include "core/Money.h"
#include "database/Defs.h"
#include "mvvm/ViewModelBase.h"
#include "services/PeriodKey.h"
#include "services/PeriodMap.h"

// One account as the evaluation page shows it: identity, opening, closing and change figures
// over the whole journal and per period. Nodes own their children. UI thread only.
class EvaluationViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    using NodeList = std::vector<std::unique_ptr<EvaluationViewModel>>;
    using PeriodMap = ::PeriodMap;

    explicit EvaluationViewModel(QObject *parent = nullptr);

    int Id() const { return _id; }
    void SetId(int value) { Set(_id, value, QStringLiteral("Id")); }
    const QString &Name() const { return _name; }
    void SetName(const QString &value) { Set(_name, value, QStringLiteral("Name")); }
    AccountTyp Type() const { return _type; }
    void SetType(AccountTyp value);
    int Depth() const { return _depth; }
    void SetDepth(int value) { Set(_depth, value, QStringLiteral("Depth")); }
    bool IsExpanded() const { return _isExpanded; }
    void SetIsExpanded(bool value) { Set(_isExpanded, value, QStringLiteral("IsExpanded")); }
    bool HasTransactionData() const { return _hasTransactionData; }
    void SetHasTransactionData(bool value);

    // Includes the descendants' opening balances and is overwritten by each evaluation;
    // OwnStartBalance is the input it is summed from.
    Money StartBalance() const { return _startBalance; }
    void SetStartBalance(Money value);
    Money OwnStartBalance() const { return _ownStartBalance; }
    void SetOwnStartBalance(Money value);
    Money Balance() const { return _balance; }
    void SetBalance(Money value);
    Money OwnBalance() const { return _ownBalance; }
    void SetOwnBalance(Money value);
    // Closing minus opening balance, so an opening balance alone never shows up as a change.
    Money DeltaBalance() const { return _deltaBalance; }
    void SetDeltaBalance(Money value);
    Money DeltaOwn() const { return _deltaOwn; }
    void SetDeltaOwn(Money value);

    // Replaced as a whole by every calculation; a map handed out earlier keeps its content.
    std::shared_ptr<const PeriodMap> PeriodDeltaBalance() const { return _periodDeltaBalance; }
    void SetPeriodDeltaBalance(std::shared_ptr<const PeriodMap> value);
    std::shared_ptr<const PeriodMap> PeriodDeltaOwn() const { return _periodDeltaOwn; }
    void SetPeriodDeltaOwn(std::shared_ptr<const PeriodMap> value);
    // Zero for a period the last calculation did not cover.
    Money PeriodDeltaBalanceOf(const PeriodKey &key) const { return ValueOf(*_periodDeltaBalance, key); }
    Money PeriodDeltaOwnOf(const PeriodKey &key) const { return ValueOf(*_periodDeltaOwn, key); }

    QString StartBalanceFormatted() const { return _startBalance.ToString(); }
    QString OwnStartBalanceFormatted() const { return _ownStartBalance.ToString(); }
    QString BalanceFormatted() const { return _balance.ToString(); }
    QString OwnBalanceFormatted() const { return _ownBalance.ToString(); }
    // Unlike the balances above, changes show a dash while HasTransactionData is false.
    QString DeltaBalanceFormatted() const { return DeltaText(_deltaBalance); }
    QString DeltaOwnFormatted() const { return DeltaText(_deltaOwn); }
    QString GetPeriodDeltaBalanceFormatted(const PeriodKey &key) const
    {
        return DeltaText(PeriodDeltaBalanceOf(key));
    }
    QString GetPeriodDeltaOwnFormatted(const PeriodKey &key) const
    {
        return DeltaText(PeriodDeltaOwnOf(key));
    }

    QColor TypeBrush() const;
    // Top-level nodes of a fixed type show the localized name of their type root.
    QString DisplayName() const;
    QString ToString() const { return DisplayName(); }

    const NodeList &Items() const { return _items; }
    // The index is not checked and must lie between 0 and ItemCount() - 1.
    EvaluationViewModel *ItemAt(int index) const { return _items[static_cast<std::size_t>(index)].get(); }
    int ItemCount() const { return static_cast<int>(_items.size()); }
    EvaluationViewModel *AddItem(std::unique_ptr<EvaluationViewModel> child);
    // Replaces the children in a new order.
    void ResetItems(NodeList items) { _items = std::move(items); }
    // Leaves this node without children, so that they can be reordered and handed back through
    // ResetItems. Neither call touches a child's Parent, so the link stays right only if the
    // children return to this same node.
    NodeList TakeItems() { return std::move(_items); }
    int IndexOf(const EvaluationViewModel *child) const;
    // Null until AddItem places the node under another one. The pointer does not own the parent.
    EvaluationViewModel *Parent() const { return _parent; }

private:
    static Money ValueOf(const PeriodMap &map, const PeriodKey &key);
    QString DeltaText(Money value) const;

    int _id = 0;
    QString _name;
    // While the type is Invalid, DisplayName falls back to the account name, even at depth 0.
    AccountTyp _type = AccountTyp::Invalid;
    int _depth = 0;
    bool _isExpanded = false;
    // Starts true, so before a calculation the changes read as zero amounts and not as a dash.
    bool _hasTransactionData = true;
    Money _startBalance;
    Money _ownStartBalance;
    Money _balance;
    Money _ownBalance;
    Money _deltaBalance;
    Money _deltaOwn;
    // Neither map pointer is ever null: the constructor and both setters put an empty map in place
    // of a missing one.
    std::shared_ptr<const PeriodMap> _periodDeltaBalance;
    std::shared_ptr<const PeriodMap> _periodDeltaOwn;
    NodeList _items;
    EvaluationViewModel *_parent = nullptr;
};

using EvaluationTree = EvaluationViewModel::NodeList;
