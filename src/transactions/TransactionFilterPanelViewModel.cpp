/*
 * Holds the editable state of the filter dialog and converts it to and from
 * TransactionFilterCriteria. The caller sets the bound year and creates the account selectors
 * before Refill, because the year resets the dates and a path can only be selected in an existing
 * selector. Setters raise property notices, which also make the apply command check CanApply
 * again. FilterApplied carries no data: its receiver fetches the result with GetFilterCriteria.
 */
#include "transactions/TransactionFilterPanelViewModel.h"

#include <cmath>
#include <limits>

#include "core/AmountParser.h"
#include "core/General.h"

TransactionFilterPanelViewModel::TransactionFilterPanelViewModel(QObject *parent) : ViewModelBase(parent)
{
    // The dates are filled although both bounds start unticked, so that ticking one offers a
    // useful date. QDate shortens the day where needed: a month before 31 March is the last day of
    // February.
    _dateMax = QDate::currentDate();
    _dateMin = _dateMax.addMonths(-1);
    _applyCommand = new Command([this](const QVariant &) { ApplyFilter(); },
                                [this](const QVariant &) { return CanApply(); }, this);
    // These are the properties CanApply depends on. A new condition there needs its name here too,
    // or the command is not told to check again when it changes.
    _applyCommand->ObserveProperties(this, {QStringLiteral("AmountMinText"), QStringLiteral("AmountMaxText"),
                                            QStringLiteral("UseDateMin"), QStringLiteral("UseDateMax"),
                                            QStringLiteral("DateMinTextValid"),
                                            QStringLiteral("DateMaxTextValid")});
    _resetCommand = Command::Create(this, [this] { ResetFilter(); });
    _cancelCommand = Command::Create(this, [this] { Cancel(); });
    // The first entry stands for no restriction by type and must stay first, since ResetFilter
    // selects index 0. The names are fetched once, at construction.
    _recordTypeOptions = {
        {RecordType::Invalid, QStringLiteral("")},
        {RecordType::Neutral, General::GetResource(QStringLiteral("RecordTypeNeutral"))},
        {RecordType::Expense, General::GetResource(QStringLiteral("RecordTypeExpense"))},
        {RecordType::Income, General::GetResource(QStringLiteral("RecordTypeIncome"))},
    };
    _selectedRecordType = 0;
}

// Overwrites both dates, so calling it after Refill would lose the stored range. Without a year
// the default is the month up to today.
void TransactionFilterPanelViewModel::SetBoundYear(std::optional<int> year)
{
    _boundYear = year;
    SetDefaultDates();
}

void TransactionFilterPanelViewModel::SetDefaultDates()
{
    const QDate today = QDate::currentDate();
    // In a file of another year (a year-end close's new file, opened before that year) the month
    // up to today lies outside it: the range is the file's whole year, so that either bound
    // ticked alone still lists the year.
    if (_boundYear && today.year() != *_boundYear) {
        // With a bound year of 2025 and today in 2024, this gives 1 January to 31 December 2025.
        // The ticks are not touched.
        SetDateMax(QDate(*_boundYear, 12, 31));
        SetDateMin(QDate(*_boundYear, 1, 1));
        return;
    }
    SetDateMax(today);
    SetDateMin(today.addMonths(-1));
}

void TransactionFilterPanelViewModel::InitializeAccountSelectors(
    const std::shared_ptr<AccountTree> &allAccounts)
{
    auto make = [&] {
        auto *selector = new AccountSelectorViewModel(allAccounts, this);
        // Automatic selection would make an untouched dialog filter by the first account; the
        // empty option below lets the user take a choice back.
        selector->SetAutoSelectFirst(false);
        selector->SetIncludeEmptyOption(true);
        selector->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Income, AccountTyp::Expense});
        return selector;
    };
    _source = make();
    _target = make();
    // Raised after both are assigned, since the panel's handler reads both selectors on either
    // notice.
    Raise({QStringLiteral("SourceAccountSelectorVM"), QStringLiteral("TargetAccountSelectorVM")});
}

void TransactionFilterPanelViewModel::ApplyFilter()
{
    // The method is public and can be called without going through the command, so the condition
    // is checked again here.
    if (!CanApply()) return;
    // Done before the signal, so that receivers of FilterApplied already read the new
    // IsFilterActive.
    UpdateFilterActiveState();
    emit FilterApplied();
}

void TransactionFilterPanelViewModel::Cancel()
{
    emit Cancelled();
}

// Clears the dialog but does not emit FilterApplied, so the reset takes effect for the receiver
// only with the next Apply. The date validity flags stay as they are; with both bounds unticked,
// CanApply ignores them.
void TransactionFilterPanelViewModel::ResetFilter()
{
    SetUseDateMin(false);
    SetUseDateMax(false);
    SetDefaultDates();
    for (AccountSelectorViewModel *selector : {_source, _target})
        if (selector) selector->ClearSelection();
    SetTextFilter(QStringLiteral(""));
    SetVoucherFilter(QStringLiteral(""));
    SetAmountMinText(QStringLiteral(""));
    SetAmountMaxText(QStringLiteral(""));
    SetSelectedRecordType(_recordTypeOptions.empty() ? -1 : 0);
    SetUseOrLogic(false);
    SetWholeWordMatch(false);
    Set(_isFilterActive, false, QStringLiteral("IsFilterActive"));
}

TransactionFilterCriteria TransactionFilterPanelViewModel::GetFilterCriteria() const
{
    TransactionFilterCriteria criteria;
    // The criteria have no separate tick: an unused bound keeps its default date, and Refill takes
    // an invalid date as unticked.
    if (_useDateMin) criteria.DateMin = _dateMin;
    if (_useDateMax) criteria.DateMax = _dateMax;
    criteria.SourceAccountName = GetSelectedAccountPath(_source);
    criteria.TargetAccountName = GetSelectedAccountPath(_target);
    criteria.Text = _textFilter;
    criteria.VoucherId = _voucherFilter;
    criteria.AmountMin = ParseAmount(_amountMinText);
    criteria.AmountMax = ParseAmount(_amountMaxText);
    // An index outside the list, such as -1 for none, becomes Invalid, which means no restriction.
    criteria.Type =
        _selectedRecordType >= 0 && _selectedRecordType < static_cast<int>(_recordTypeOptions.size())
            ? _recordTypeOptions[static_cast<std::size_t>(_selectedRecordType)].Value
            : RecordType::Invalid;
    criteria.UseOrLogic = _useOrLogic;
    criteria.WholeWordMatch = _wholeWordMatch;
    return criteria;
}

void TransactionFilterPanelViewModel::Refill(const TransactionFilterCriteria &criteria)
{
    SetUseDateMin(criteria.DateMin.isValid());
    SetUseDateMax(criteria.DateMax.isValid());
    // An invalid date is not copied, so an unused bound keeps its default date ready in the field.
    if (criteria.DateMin.isValid()) SetDateMin(criteria.DateMin);
    if (criteria.DateMax.isValid()) SetDateMax(criteria.DateMax);
    SelectByPath(_source, criteria.SourceAccountName);
    SelectByPath(_target, criteria.TargetAccountName);
    SetTextFilter(criteria.Text);
    SetVoucherFilter(criteria.VoucherId);
    const QLocale locale;
    // Written in the same default locale that ParseAmount reads. Fifteen significant digits hide
    // the binary rounding of a double, so 0.1 stays 0.1, and the format drops trailing zeros:
    // 12.50 becomes 12.5.
    SetAmountMinText(std::isnan(criteria.AmountMin) ? QStringLiteral("")
                                                    : locale.toString(criteria.AmountMin, 'g', 15));
    SetAmountMaxText(std::isnan(criteria.AmountMax) ? QStringLiteral("")
                                                    : locale.toString(criteria.AmountMax, 'g', 15));
    SetUseOrLogic(criteria.UseOrLogic);
    SetWholeWordMatch(criteria.WholeWordMatch);
    for (std::size_t i = 0; i < _recordTypeOptions.size(); ++i)
        if (_recordTypeOptions[i].Value == criteria.Type) SetSelectedRecordType(static_cast<int>(i));
}

// Selects the first entry whose DbPath equals the path exactly. An empty or unknown path leaves
// the current selection as it is.
void TransactionFilterPanelViewModel::SelectByPath(AccountSelectorViewModel *selector, const QString &path)
{
    if (!selector || path.isEmpty()) return;
    for (const AccountEntry &entry : selector->FilteredParentAccountsFlat())
        if (entry && entry->DbPath == path) {
            selector->SetSelectedParentAccountFlat(entry);
            return;
        }
}

// The counterpart of SelectByPath. A missing selector, no selection and a null path all give an
// empty string that is not null.
QString TransactionFilterPanelViewModel::GetSelectedAccountPath(const AccountSelectorViewModel *selector)
{
    if (!selector) return QStringLiteral("");
    const AccountEntry entry = selector->SelectedParentAccountFlat();
    return entry && !entry->DbPath.isNull() ? entry->DbPath : QStringLiteral("");
}

double TransactionFilterPanelViewModel::ParseAmount(const QString &text)
{
    if (text.trimmed().isEmpty()) return std::numeric_limits<double>::quiet_NaN();
    const std::optional<Money> amount = AmountParser::TryParse(text, QLocale());
    return amount ? amount->ToDouble() : std::numeric_limits<double>::quiet_NaN();
}

// Needed beside ParseAmount, whose NaN means blank as well as unreadable; only this test tells the
// two apart.
bool TransactionFilterPanelViewModel::IsReadableAmount(const QString &text)
{
    return text.trimmed().isEmpty() || AmountParser::TryParse(text, QLocale()).has_value();
}

bool TransactionFilterPanelViewModel::CanApply() const
{
    // Unreadable date text blocks Apply only while its bound is ticked. Amounts have no tick, so
    // both texts always count.
    return IsReadableAmount(_amountMinText) && IsReadableAmount(_amountMaxText) &&
           (!_useDateMin || _dateMinTextValid) && (!_useDateMax || _dateMaxTextValid);
}

void TransactionFilterPanelViewModel::UpdateFilterActiveState()
{
    const bool typeSet =
        _selectedRecordType >= 0 && _selectedRecordType < static_cast<int>(_recordTypeOptions.size()) &&
        _recordTypeOptions[static_cast<std::size_t>(_selectedRecordType)].Value != RecordType::Invalid;
    // Or-logic and whole-word matching are left out: they change how conditions are matched but
    // are no conditions themselves. Texts of spaces alone do not count either.
    const bool active = (_source && _source->SelectedParentAccount()) ||
                        (_target && _target->SelectedParentAccount()) || _useDateMin || _useDateMax ||
                        !_textFilter.trimmed().isEmpty() || !_voucherFilter.trimmed().isEmpty() ||
                        !_amountMinText.trimmed().isEmpty() || !_amountMaxText.trimmed().isEmpty() || typeSet;
    Set(_isFilterActive, active, QStringLiteral("IsFilterActive"));
}
