#include "transactions/TransactionPanelViewModel.h"

#include <exception>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/NumberParser.h"
#include "core/PlatformExceptions.h"
#include "database/DataTable.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"

std::optional<QDate> TransactionPanelViewModel::_lastCreatedDate;

namespace {

} // namespace

TransactionPanelViewModel::TransactionPanelViewModel(SQLiteDatabaseInterface *db, bool isEditMode,
                                                     int journalEntryId, QObject *parent)
    : ViewModelBase(parent), _db(db), _isEditMode(isEditMode), _journalEntryId(journalEntryId)
{
    _text = QStringLiteral("");
    _voucherId = QStringLiteral("");
    _validationMessage = QStringLiteral("");
    _date = QDate::currentDate();
    if (!isEditMode && _lastCreatedDate) _date = *_lastCreatedDate;

    _tree = std::make_shared<AccountTree>(AccountHierarchy::Build(db->GetAllAccounts()));
    _source = new AccountSelectorViewModel(_tree, this);
    _target = new AccountSelectorViewModel(_tree, this);
    // Money leaves assets or income and reaches assets or expenses.
    _source->SetAutoSelectFirst(false);
    _target->SetAutoSelectFirst(false);
    _source->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Income});
    _target->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Expense});
    _source->ClearSelection();
    _target->ClearSelection();
    for (AccountSelectorViewModel *selector : {_source, _target})
        _subscriptions.Add(
            connect(selector, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
                if (name == QLatin1String("SelectedParentAccount")) Validate();
            }));

    // OK's condition lives in its can-execute, so Enter follows the same rule as the button.
    _okCommand = new Command([this](const QVariant &) { HandleOK(); },
                             [this](const QVariant &) { return _canExecuteOK && !_isSaving; }, this);
    _applyCommand =
        new Command([this](const QVariant &) { HandleApply(); },
                    [this](const QVariant &) { return !_isEditMode && _canExecuteOK && !_isSaving; }, this);
    _cancelCommand = Command::Create(this, [this] { emit Cancelled(); });
    _decrementDateCommand = Command::Create(this, [this] { SetDate(_date.addDays(-1)); });
    _incrementDateCommand = Command::Create(this, [this] { SetDate(_date.addDays(1)); });

    if (isEditMode && journalEntryId >= 0) LoadTransaction();
    Validate();
}

void TransactionPanelViewModel::SetIsReadOnly(bool value)
{
    if (Set(_isReadOnly, value, QStringLiteral("IsReadOnly"))) Raise(QStringLiteral("IsEditable"));
    if (value) SetValidation(QStringLiteral(""), false);
    Validate();
}

void TransactionPanelViewModel::SetDate(const QDate &value)
{
    if (Set(_date, value, QStringLiteral("Date"))) Validate();
}

void TransactionPanelViewModel::SetText(const QString &value)
{
    if (Set(_text, value, QStringLiteral("Text"))) Validate();
}

void TransactionPanelViewModel::SetAmount(Money value)
{
    _amountTooPrecise = false;
    if (Set(_amount, value, QStringLiteral("Amount"))) Raise(QStringLiteral("AmountText"));
    Validate();
}

QString TransactionPanelViewModel::AmountText() const
{
    return General::FormatMoney(_amount);
}

void TransactionPanelViewModel::SetAmountText(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        SetAmount(Money());
        Raise(QStringLiteral("AmountText"));
        return;
    }
    NumberParser::Options options;
    options.AllowExponent = false;
    const auto value = NumberParser::ParseDecimal(text, QLocale(), options);
    if (!value) return;
    if (value->Scale() > 2) {
        // Refused here, so that no rounded amount reaches the database.
        _amountTooPrecise = true;
        Validate();
        return;
    }
    if (const auto money = NumberParser::TryParseMoney(text, QLocale(), options)) {
        SetAmount(*money);
        Raise(QStringLiteral("AmountText"));
    }
}

void TransactionPanelViewModel::SetVoucherId(const QString &value)
{
    if (Set(_voucherId, value, QStringLiteral("VoucherId"))) Validate();
}

bool TransactionPanelViewModel::ShowValidationInfo() const
{
    return !_validationMessage.isEmpty() && (!_canExecuteOK || _isValidationVisible);
}

int TransactionPanelViewModel::SelectedId(const AccountSelectorViewModel *selector) const
{
    const AccountViewModel *account = selector ? selector->SelectedParentAccount() : nullptr;
    return account ? account->Id() : -1;
}

bool TransactionPanelViewModel::HasChanges() const
{
    if (!_isEditMode) return true;
    return SelectedId(_source) != _originalSourceAccountId ||
           SelectedId(_target) != _originalTargetAccountId || _date != _originalDate ||
           _text != _originalText || _amount != _originalAmount || _voucherId != _originalVoucherId;
}

void TransactionPanelViewModel::LoadTransaction()
{
    try {
        // The one transaction, not the whole journal.
        const std::optional<DataRow> row = _db->GetTransaction(_journalEntryId);
        if (!row) return;
        _date = General::ParseDbDate(row->Value(QStringLiteral("Date")).toString().left(10));
        const int sourceId = row->Value(QStringLiteral("SourceAccountID")).toInt();
        const int targetId = row->Value(QStringLiteral("TargetAccountID")).toInt();
        _source->SelectAccountById(sourceId);
        _target->SelectAccountById(targetId);
        _text =
            row->IsNull(QStringLiteral("Text")) ? QStringLiteral("") : row->GetText(QStringLiteral("Text"));
        _amount = Money::FromDouble(row->GetDouble(QStringLiteral("Amount")));
        _voucherId = row->IsNull(QStringLiteral("VoucherID")) ? QStringLiteral("")
                                                              : row->GetText(QStringLiteral("VoucherID"));
        _originalDate = _date;
        _originalText = _text;
        _originalAmount = _amount;
        _originalVoucherId = _voucherId;
        _originalSourceAccountId = sourceId;
        _originalTargetAccountId = targetId;
        Raise({QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Amount"),
               QStringLiteral("AmountText"), QStringLiteral("VoucherId")});
    } catch (const std::exception &ex) {
        SetValidation(LocalizedException::GetLocalizedMessage(QStringLiteral("Error_LoadingJournalEntry"),
                                                              {ExceptionMessage(ex)}),
                      true);
    }
}

QString TransactionPanelViewModel::FirstFailure() const
{
    const AccountViewModel *source = _source ? _source->SelectedParentAccount() : nullptr;
    const AccountViewModel *target = _target ? _target->SelectedParentAccount() : nullptr;
    if (!source) return QStringLiteral("ValidationSelectSourceAccount");
    if (!source->IsBookable()) return QStringLiteral("ValidationSourceAccountNotBookable");
    if (!target) return QStringLiteral("ValidationSelectTargetAccount");
    if (!target->IsBookable()) return QStringLiteral("ValidationTargetAccountNotBookable");
    if (source->Id() == target->Id()) return QStringLiteral("ValidationSourceTargetDifferent");
    if (_text.trimmed().isEmpty()) return QStringLiteral("ValidationEnterTransactionDescription");
    if (_amountTooPrecise) return QStringLiteral("ValidationTooManyDecimalsError");
    if (_amount <= Money()) return QStringLiteral("ValidationAmountGreaterThanZero");
    return {};
}

void TransactionPanelViewModel::Validate()
{
    if (!_okCommand) return; // still constructing
    if (_isReadOnly) {
        SetValidation(QStringLiteral(""), false);
        SetCanExecuteOK(false);
        return;
    }
    const QString failure = FirstFailure();
    if (!failure.isNull()) {
        SetValidation(General::GetResource(failure), true);
        SetCanExecuteOK(false);
        return;
    }
    SetValidation(QStringLiteral(""), false);
    SetCanExecuteOK(HasChanges());
}

bool TransactionPanelViewModel::ValidateInput()
{
    const QString failure = FirstFailure();
    if (failure.isNull()) return true;
    SetValidation(General::GetResource(failure), true);
    return false;
}

void TransactionPanelViewModel::HandleOK()
{
    if (!ValidateInput()) return;
    SaveTransaction();
}

void TransactionPanelViewModel::SaveTransaction()
{
    const QString date = _date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString voucher = _voucherId.isEmpty() ? QString() : _voucherId;
    _isSaving = true;
    try {
        if (_isEditMode) {
            _db->UpdateTransaction(_journalEntryId, date, SelectedId(_source), SelectedId(_target), _text,
                                   voucher, _amount.ToDouble());
        } else {
            _db->CreateTransaction(date, SelectedId(_source), SelectedId(_target), _text, voucher,
                                   _amount.ToDouble());
            _lastCreatedDate = _date;
        }
    } catch (const std::exception &ex) {
        _isSaving = false;
        SetValidation(LocalizedException::GetLocalizedMessage(QStringLiteral("DatabaseQueryError"),
                                                              {ExceptionMessage(ex)}),
                      true);
        return;
    }
    emit TransactionOperationCompleted(true);
}

void TransactionPanelViewModel::HandleApply()
{
    if (_isEditMode || !ValidateInput()) return;
    int id = -1;
    try {
        const QString voucher = _voucherId.isEmpty() ? QString() : _voucherId;
        id = _db->CreateTransaction(_date.toString(QStringLiteral("yyyy-MM-dd")), SelectedId(_source),
                                    SelectedId(_target), _text, voucher, _amount.ToDouble());
    } catch (const std::exception &ex) {
        SetValidation(LocalizedException::GetLocalizedMessage(QStringLiteral("DatabaseQueryError"),
                                                              {ExceptionMessage(ex)}),
                      true);
        return;
    }
    emit TransactionApplied(id);
    ResetForNewEntry();
}

void TransactionPanelViewModel::ResetForNewEntry()
{
    Set(_text, QStringLiteral(""), QStringLiteral("Text"));
    Set(_voucherId, QStringLiteral(""), QStringLiteral("VoucherId"));
    _amountTooPrecise = false;
    if (Set(_amount, Money(), QStringLiteral("Amount"))) Raise(QStringLiteral("AmountText"));
    _source->ClearSelection();
    _target->ClearSelection();
    Validate();
    SetValidation(QStringLiteral(""), false);
}

void TransactionPanelViewModel::RefreshAccountsAndSelect(int newAccountId, bool isSource)
{
    const int sourceId = isSource ? newAccountId : SelectedId(_source);
    const int targetId = isSource ? SelectedId(_target) : newAccountId;
    _tree = std::make_shared<AccountTree>(AccountHierarchy::Build(_db->GetAllAccounts()));
    _source->SetParentAccounts(_tree);
    _target->SetParentAccounts(_tree);
    if (sourceId >= 0) _source->SelectAccountById(sourceId);
    if (targetId >= 0) _target->SelectAccountById(targetId);
}

void TransactionPanelViewModel::SetValidation(const QString &message, bool visible)
{
    const bool changed = Set(_validationMessage, message, QStringLiteral("ValidationMessage"));
    const bool visibleChanged = Set(_isValidationVisible, visible, QStringLiteral("IsValidationVisible"));
    if (changed || visibleChanged) Raise(QStringLiteral("ShowValidationInfo"));
}

void TransactionPanelViewModel::SetCanExecuteOK(bool value)
{
    if (Set(_canExecuteOK, value, QStringLiteral("CanExecuteOK")))
        Raise(QStringLiteral("ShowValidationInfo"));
    _okCommand->RaiseCanExecuteChanged();
    _applyCommand->RaiseCanExecuteChanged();
}
