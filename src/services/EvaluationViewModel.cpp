/*
 * Stores the figures of an evaluation node and tells the view about them: a setter for an amount
 * also raises the property holding its formatted text, which is computed on reading and has no
 * field to change. Lookups and texts have defined fallbacks for a missing period and for a journal
 * without transactions.
 */
#include "services/EvaluationViewModel.h"

#include <utility>

#include "core/General.h"
#include "services/AccountViewModel.h"

// Both maps start empty instead of null, because the period lookups dereference them without a
// check.
EvaluationViewModel::EvaluationViewModel(QObject *parent)
    : ViewModelBase(parent), _periodDeltaBalance(std::make_shared<PeriodMap>()),
      _periodDeltaOwn(std::make_shared<PeriodMap>())
{
}

void EvaluationViewModel::SetType(AccountTyp value)
{
    Set(_type, value, QStringLiteral("Type"));
    Raise(QStringLiteral("TypeBrush"));
}

void EvaluationViewModel::SetHasTransactionData(bool value)
{
    Set(_hasTransactionData, value, QStringLiteral("HasTransactionData"));
}

void EvaluationViewModel::SetStartBalance(Money value)
{
    Set(_startBalance, value, QStringLiteral("StartBalance"));
    Raise(QStringLiteral("StartBalanceFormatted"));
}

void EvaluationViewModel::SetOwnStartBalance(Money value)
{
    Set(_ownStartBalance, value, QStringLiteral("OwnStartBalance"));
    Raise(QStringLiteral("OwnStartBalanceFormatted"));
}

void EvaluationViewModel::SetBalance(Money value)
{
    Set(_balance, value, QStringLiteral("Balance"));
    Raise(QStringLiteral("BalanceFormatted"));
}

void EvaluationViewModel::SetOwnBalance(Money value)
{
    Set(_ownBalance, value, QStringLiteral("OwnBalance"));
    Raise(QStringLiteral("OwnBalanceFormatted"));
}

void EvaluationViewModel::SetDeltaBalance(Money value)
{
    Set(_deltaBalance, value, QStringLiteral("DeltaBalance"));
    Raise(QStringLiteral("DeltaBalanceFormatted"));
}

void EvaluationViewModel::SetDeltaOwn(Money value)
{
    Set(_deltaOwn, value, QStringLiteral("DeltaOwn"));
    Raise(QStringLiteral("DeltaOwnFormatted"));
}

void EvaluationViewModel::SetPeriodDeltaBalance(std::shared_ptr<const PeriodMap> value)
{
    // Null becomes an empty map, which keeps the pointer valid for lookups.
    _periodDeltaBalance = value ? std::move(value) : std::make_shared<PeriodMap>();
    Raise(QStringLiteral("PeriodDeltaBalance"));
}

void EvaluationViewModel::SetPeriodDeltaOwn(std::shared_ptr<const PeriodMap> value)
{
    _periodDeltaOwn = value ? std::move(value) : std::make_shared<PeriodMap>();
    Raise(QStringLiteral("PeriodDeltaOwn"));
}

QColor EvaluationViewModel::TypeBrush() const
{
    return AccountViewModel::BrushOf(_type);
}

QString EvaluationViewModel::DisplayName() const
{
    // Only top-level nodes of these three types get a localized title; other types and deeper
    // nodes fall through to the account name.
    if (_depth == 0) {
        switch (_type) {
        case AccountTyp::Asset:
            return General::GetResource(QStringLiteral("AccountTypeAssetParent"));
        case AccountTyp::Income:
            return General::GetResource(QStringLiteral("AccountTypeIncomeParent"));
        case AccountTyp::Expense:
            return General::GetResource(QStringLiteral("AccountTypeExpenseParent"));
        default:
            break;
        }
    }
    return _name;
}

// Takes ownership of a non-null child. The returned pointer stays valid when the list grows,
// because only the owning pointers move, not the nodes.
EvaluationViewModel *EvaluationViewModel::AddItem(std::unique_ptr<EvaluationViewModel> child)
{
    child->_parent = this;
    _items.push_back(std::move(child));
    return _items.back().get();
}

// Compares addresses among the direct children only and gives -1 when none matches.
int EvaluationViewModel::IndexOf(const EvaluationViewModel *child) const
{
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i].get() == child) return static_cast<int>(i);
    return -1;
}

// A period without an entry counts as zero, so callers need not know which periods were
// calculated.
Money EvaluationViewModel::ValueOf(const PeriodMap &map, const PeriodKey &key)
{
    const Money *value = map.Find(key);
    return value ? *value : Money();
}

// The dash tells "no transactions at all" apart from a change that is really zero.
QString EvaluationViewModel::DeltaText(Money value) const
{
    return _hasTransactionData ? value.ToString() : QStringLiteral("-");
}
