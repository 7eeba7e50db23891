#pragma once

#include <QDate>

#include <memory>
#include <optional>
#include <vector>

#include "accounts/AccountSelectorViewModel.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"
#include "transactions/TransactionPageViewModel.h"

// One entry of the kind list.
struct RecordTypeOption
{
    RecordType Value = RecordType::Invalid;
    QString DisplayName;
    QString ToString() const { return DisplayName; }
};

// The journal filter dialog: edits a filter value and hands it back through FilterApplied.
// A new view model per opening; UI thread only.
class TransactionFilterPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit TransactionFilterPanelViewModel(QObject *parent = nullptr);

    AccountSelectorViewModel *SourceAccountSelectorVM() const { return _source; }
    AccountSelectorViewModel *TargetAccountSelectorVM() const { return _target; }
    Command *ApplyCommand() const { return _applyCommand; }
    Command *ResetCommand() const { return _resetCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    const std::vector<RecordTypeOption> &RecordTypeOptions() const { return _recordTypeOptions; }

    bool UseDateMin() const { return _useDateMin; }
    void SetUseDateMin(bool v) { Set(_useDateMin, v, QStringLiteral("UseDateMin")); }
    bool UseDateMax() const { return _useDateMax; }
    void SetUseDateMax(bool v) { Set(_useDateMax, v, QStringLiteral("UseDateMax")); }
    QDate DateMin() const { return _dateMin; }
    void SetDateMin(const QDate &v) { Set(_dateMin, v, QStringLiteral("DateMin")); }
    QDate DateMax() const { return _dateMax; }
    void SetDateMax(const QDate &v) { Set(_dateMax, v, QStringLiteral("DateMax")); }
    QString TextFilter() const { return _textFilter; }
    void SetTextFilter(const QString &v) { Set(_textFilter, v, QStringLiteral("TextFilter")); }
    QString VoucherFilter() const { return _voucherFilter; }
    void SetVoucherFilter(const QString &v) { Set(_voucherFilter, v, QStringLiteral("VoucherFilter")); }
    QString AmountMinText() const { return _amountMinText; }
    void SetAmountMinText(const QString &v) { Set(_amountMinText, v, QStringLiteral("AmountMinText")); }
    QString AmountMaxText() const { return _amountMaxText; }
    void SetAmountMaxText(const QString &v) { Set(_amountMaxText, v, QStringLiteral("AmountMaxText")); }
    // Index into RecordTypeOptions; -1 for none.
    int SelectedRecordType() const { return _selectedRecordType; }
    void SetSelectedRecordType(int v) { Set(_selectedRecordType, v, QStringLiteral("SelectedRecordType")); }
    bool UseOrLogic() const { return _useOrLogic; }
    void SetUseOrLogic(bool v) { Set(_useOrLogic, v, QStringLiteral("UseOrLogic")); }
    bool WholeWordMatch() const { return _wholeWordMatch; }
    void SetWholeWordMatch(bool v) { Set(_wholeWordMatch, v, QStringLiteral("WholeWordMatch")); }
    bool IsFilterActive() const { return _isFilterActive; }
    // Blank, or an amount the amount boxes can read (AmountParser).
    static bool IsReadableAmount(const QString &text);
    // False while a date box holds text that is no date.
    void SetDateMinTextValid(bool v) { Set(_dateMinTextValid, v, QStringLiteral("DateMinTextValid")); }
    void SetDateMaxTextValid(bool v) { Set(_dateMaxTextValid, v, QStringLiteral("DateMaxTextValid")); }
    // Apply waits until every bound in use can be read: no bound is dropped without a word.
    bool CanApply() const;

    // The year the open file is bound to: the default date range is the month up to today, or
    // the whole bound year when today lies outside it; dates typed without a year take it. Set
    // before Refill.
    void SetBoundYear(std::optional<int> year);
    std::optional<int> BoundYear() const { return _boundYear; }

    void InitializeAccountSelectors(const std::shared_ptr<AccountTree> &allAccounts);
    // Fills the dialog from stored criteria (what the window does when it opens the dialog).
    void Refill(const TransactionFilterCriteria &criteria);
    void ApplyFilter();
    void ResetFilter();
    void Cancel();
    TransactionFilterCriteria GetFilterCriteria() const;

    static QString GetSelectedAccountPath(const AccountSelectorViewModel *selector);
    // NaN for blank or unreadable text: such an amount is no bound (Apply is blocked meanwhile).
    static double ParseAmount(const QString &text);

signals:
    void FilterApplied();
    void Cancelled();

private:
    void UpdateFilterActiveState();
    void SetDefaultDates();
    static void SelectByPath(AccountSelectorViewModel *selector, const QString &path);

    AccountSelectorViewModel *_source = nullptr;
    AccountSelectorViewModel *_target = nullptr;
    Command *_applyCommand;
    Command *_resetCommand;
    Command *_cancelCommand;
    std::vector<RecordTypeOption> _recordTypeOptions;
    bool _useDateMin = false;
    bool _useDateMax = false;
    QDate _dateMin;
    QDate _dateMax;
    QString _textFilter;
    QString _voucherFilter;
    QString _amountMinText;
    QString _amountMaxText;
    int _selectedRecordType = -1;
    bool _useOrLogic = false;
    bool _wholeWordMatch = false;
    bool _isFilterActive = false;
    bool _dateMinTextValid = true;
    bool _dateMaxTextValid = true;
    std::optional<int> _boundYear;
};
