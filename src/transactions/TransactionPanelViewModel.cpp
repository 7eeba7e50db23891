/*
 * Holds the state of one booking that moves an amount from a source account to a target account,
 * for a new entry, a stored one or a line being imported. Setters store a value, raise its
 * property name and end in Validate, which turns the first failed rule into the message and into
 * the flag that the OK and Apply commands read. OK writes to the database, after a question to the
 * import's callback where one is set, and reports by signal; Apply writes a new entry and empties
 * the form for the next. Templates fill the same fields through the same setters, and in import
 * mode a saved template also yields a rule. The remembered date of the last creation is shared by
 * all instances.
 */
#include "transactions/TransactionPanelViewModel.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <memory>

#include "core/AmountParser.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "core/TextMacros.h"
#include "core/UserFacingError.h"
#include "core/UserSettings.h"
#include "database/DataTable.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"
#include "services/FileYear.h"

// Static, so it outlives a single dialog. SaveTransaction sets it once a new entry is stored, and
// the constructor reads it for the next new entry; editing a stored transaction leaves it alone.
std::optional<QDate> TransactionPanelViewModel::_lastCreatedDate;

namespace {

// Makes the borders of a pattern visible in the status text, so that leading or trailing spaces in
// it can be seen.
QString Quoted(const QString &pattern)
{
    return QLatin1Char('\'') + pattern + QLatin1Char('\'');
}

// At most `length` characters of `text`, never half a surrogate pair.
QString Cut(QStringView text, qsizetype length)
{
    // With four UTF-16 units, "ab" and one surrogate pair, and a length of 3, the cut would fall
    // inside the pair; the unit before it is a high surrogate, so the cut moves back to 2 and "ab"
    // is returned. A text that fits is returned whole, and the check on cut > 0 keeps at() inside
    // the text when the length is 0.
    qsizetype cut = std::min(text.size(), length);
    if (cut < text.size() && cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut).toString();
}

} // namespace

// The order matters: the selectors need the account tree, Validate needs the selectors and the
// commands, and loading a transaction needs the selectors to pick its accounts. Selector changes
// that arrive while the commands do not exist yet are dropped by Validate, so the last line
// validates once for the whole start state.
TransactionPanelViewModel::TransactionPanelViewModel(SQLiteDatabaseInterface *db, bool isEditMode,
                                                     int journalEntryId, QObject *parent)
    : ViewModelBase(parent), _db(db), _isEditMode(isEditMode), _journalEntryId(journalEntryId)
{
    _text = QStringLiteral("");
    _voucherId = QStringLiteral("");
    _validationMessage = QStringLiteral("");
    _boundYear = FileYear::BoundYear(*db);
    // A new entry starts on the last created date, else today, but always in the file's year: the
    // remembered date may come from the file before a year-end close.
    _date = FileYear::Within(_boundYear, QDate::currentDate());
    // The remembered date is taken only when Within returns it unchanged, that is, when it already
    // lies in the file's year. It is never shifted into the year; otherwise the fitted current
    // date stays.
    if (!isEditMode && _lastCreatedDate &&
        FileYear::Within(_boundYear, *_lastCreatedDate) == *_lastCreatedDate)
        _date = *_lastCreatedDate;
    _isVoucherSectionExpanded = UserSettings::IsVoucherSectionExpanded();

    // Both selectors share one tree. RefreshAccountsAndSelect replaces it in both at once, so the
    // two sides list the same state of the accounts.
    _tree = std::make_shared<AccountTree>(AccountHierarchy::Build(db->GetAllAccounts()));
    _source = new AccountSelectorViewModel(_tree, this);
    _target = new AccountSelectorViewModel(_tree, this);
    // Money leaves assets or income and reaches assets or expenses.
    _source->SetAutoSelectFirst(false);
    // With no automatic first choice an account counts as missing until someone picks it, and
    // FirstFailure can ask for it. A preselected account could be booked unnoticed.
    _target->SetAutoSelectFirst(false);
    _source->SetBookableRequired(true);
    _target->SetBookableRequired(true);
    _source->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Income});
    _target->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Expense});
    _source->ClearSelection();
    _target->ClearSelection();
    // The selectors hold the chosen accounts themselves, so no setter of this class runs when the
    // user picks one. This connection takes the setter's place and validates again.
    for (AccountSelectorViewModel *selector : {_source, _target})
        _subscriptions.Add(
            connect(selector, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
                if (name == QLatin1String("SelectedParentAccount")) Validate();
            }));

    // OK's condition lives in its can-execute, so Enter follows the same rule as the button.
    // While a save (or the import's question before it) is pending, neither runs again.
    _okCommand = new Command([this](const QVariant &) { HandleOK(); },
                             [this](const QVariant &) { return _canExecuteOK && !_isSaving; }, this);
    // Apply has the same condition as OK but is off in edit mode, because it creates an entry and
    // then clears the form, which makes no sense for a stored transaction.
    _applyCommand =
        new Command([this](const QVariant &) { HandleApply(); },
                    [this](const QVariant &) { return !_isEditMode && _canExecuteOK && !_isSaving; }, this);
    _cancelCommand = Command::Create(this, [this] { HandleCancel(); });
    _skipCommand = Command::Create(this, [this] { HandleSkip(); });
    _toggleVoucherSectionCommand = Command::Create(this, [this] {
        Set(_isVoucherSectionExpanded, !_isVoucherSectionExpanded,
            QStringLiteral("IsVoucherSectionExpanded"));
        UserSettings::SetIsVoucherSectionExpanded(_isVoucherSectionExpanded);
    });
    _updateTemplateCommand = Command::Create(this, [this] { HandleUpdateTemplate(); });
    _createSourceAccountCommand = Command::Create(this, [this] { emit CreateAccountRequested(true); });
    _createTargetAccountCommand = Command::Create(this, [this] { emit CreateAccountRequested(false); });
    _copyRawTextToTextCommand = Command::Create(this, [this] { HandleCopyRawTextToText(); });
    // Stepping goes through SetDate and is not stopped at the edge of the year. In a file bound to
    // 2024, one step forward from 31 December gives 1 January 2025, which DateError marks and
    // Validate blocks.
    _decrementDateCommand = Command::Create(this, [this] { SetDate(_date.addDays(-1)); });
    _incrementDateCommand = Command::Create(this, [this] { SetDate(_date.addDays(1)); });

    if (!isEditMode)
        LoadTemplates();
    else if (journalEntryId >= 0)
        LoadTransaction();
    Validate();
}

TransactionPanelViewModel::~TransactionPanelViewModel() = default;

// Drops the templates and the subscriptions to the selectors, so later selections no longer reach
// Validate. The object itself stays alive until its owner deletes it.
void TransactionPanelViewModel::Dispose()
{
    ClearTemplates();
    _subscriptions.Dispose();
}

// Going read-only removes the message and turns OK off through Validate. Going back to editable
// runs the rules again, so a message hidden meanwhile returns if its cause still holds. IsEditable
// and DateError are raised too because they depend on this flag.
void TransactionPanelViewModel::SetIsReadOnly(bool value)
{
    if (Set(_isReadOnly, value, QStringLiteral("IsReadOnly")))
        Raise({QStringLiteral("IsEditable"), QStringLiteral("DateError")});
    if (value) SetValidation(QStringLiteral(""), false);
    Validate();
}

void TransactionPanelViewModel::SetDate(const QDate &value)
{
    if (!Set(_date, value, QStringLiteral("Date"))) return;
    Raise(QStringLiteral("DateError"));
    Validate();
}

// Makes the same two date checks as FirstFailure, in the same order, so that the mark at the date
// box agrees with the blocking message. A change to one needs the same change in the other. An
// empty result means no error.
QString TransactionPanelViewModel::DateError() const
{
    if (_isReadOnly) return QStringLiteral("");
    if (!_dateTextValid) return FailureText(QStringLiteral("ValidationInvalidDate"));
    if (_boundYear && _date.year() != *_boundYear)
        return FailureText(QStringLiteral("ValidationDateOutsideYear"));
    return QStringLiteral("");
}

void TransactionPanelViewModel::SetText(const QString &value)
{
    if (Set(_text, value, QStringLiteral("Text"))) Validate();
}

// An amount set as a value replaces whatever the user typed, so both marks for bad text are
// cleared first. Validate runs even when the amount is unchanged, because clearing a mark alone
// can make the entry valid.
void TransactionPanelViewModel::SetAmount(Money value)
{
    _amountTooPrecise = false;
    _amountUnreadable = false;
    if (Set(_amount, value, QStringLiteral("Amount"))) Raise(QStringLiteral("AmountText"));
    Validate();
}

QString TransactionPanelViewModel::AmountText() const
{
    return General::FormatMoney(_amount);
}

// Text that cannot be used leaves the old amount in place and sets a mark that FirstFailure
// reports before it looks at the amount. Empty or blank text counts as zero, which is then refused
// as not greater than zero. A number with three decimals has scale 3 and is refused, not rounded.
void TransactionPanelViewModel::SetAmountText(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        SetAmount(Money());
        Raise(QStringLiteral("AmountText"));
        return;
    }
    const auto value = AmountParser::ParseDecimal(text, QLocale());
    if (!value) {
        // Marked and blocking: the previous amount must not be saved under the new text.
        _amountUnreadable = true;
        Validate();
        return;
    }
    _amountUnreadable = false;
    if (value->Scale() > 2) {
        // Refused here, so that no rounded amount reaches the database.
        _amountTooPrecise = true;
        Validate();
        return;
    }
    if (const auto money = AmountParser::TryParse(text, QLocale())) {
        SetAmount(*money);
        // SetAmount raises this only when the amount changes. Typing the same amount in another
        // form changes nothing there, yet the box must still return to the formatted text.
        Raise(QStringLiteral("AmountText"));
    }
}

void TransactionPanelViewModel::SetVoucherId(const QString &value)
{
    if (Set(_voucherId, value, QStringLiteral("VoucherId"))) Validate();
}

// While OK is blocked, a non-empty message shows in any case. While OK is available, as after a
// failed save, it shows only if it was set as visible.
bool TransactionPanelViewModel::ShowValidationInfo() const
{
    return !_validationMessage.isEmpty() && (!_canExecuteOK || _isValidationVisible);
}

// Returns -1 when nothing is selected. Callers test for >= 0, or compare it with the stored ids in
// HasChanges.
int TransactionPanelViewModel::SelectedId(const AccountSelectorViewModel *selector) const
{
    const AccountViewModel *account = selector ? selector->SelectedParentAccount() : nullptr;
    return account ? account->Id() : -1;
}

// A new entry always counts as changed. An edited one is compared field by field with the values
// read by LoadTransaction, so typing a change and taking it back turns OK off again.
bool TransactionPanelViewModel::HasChanges() const
{
    if (!_isEditMode) return true;
    return SelectedId(_source) != _originalSourceAccountId ||
           SelectedId(_target) != _originalTargetAccountId || _date != _originalDate ||
           _text != _originalText || _amount != _originalAmount || _voucherId != _originalVoucherId;
}

// Writes the fields directly instead of through the setters, so that no validation runs on a
// half-filled entry; the constructor validates afterwards. The properties are raised together once
// the fields and their originals are complete.
void TransactionPanelViewModel::LoadTransaction()
{
    try {
        // The one transaction, not the whole journal.
        const std::optional<DataRow> row = _db->GetTransaction(_journalEntryId);
        if (!row) return;
        // Only the first ten characters are parsed, so a time stored behind the date plays no
        // part.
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
        // The originals are taken from the fields after conversion, not from the row. HasChanges
        // then compares like with like, and neither a null text read as empty nor an amount turned
        // into Money looks like an edit.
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

// Returns the first broken rule with its field, or an empty Failure whose null key means that the
// entry can be saved. The order is a rule too: an account must be known to exist before IsBookable
// or Id is called on it, and the amount's text marks come before its value, which may be out of
// date. If both sides name the same account, the target is blamed.
TransactionPanelViewModel::Failure TransactionPanelViewModel::FirstFailure() const
{
    const AccountViewModel *source = _source ? _source->SelectedParentAccount() : nullptr;
    const AccountViewModel *target = _target ? _target->SelectedParentAccount() : nullptr;
    const auto failure = [](const char *key, Field at) { return Failure{QString::fromLatin1(key), at}; };
    // What the user typed wrong comes before what is still missing: the date box is marked with it.
    if (!_dateTextValid) return failure("ValidationInvalidDate", Field::Date);
    if (_boundYear && _date.year() != *_boundYear) return failure("ValidationDateOutsideYear", Field::Date);
    if (!source) return failure("ValidationSelectSourceAccount", Field::SourceAccount);
    if (!source->IsBookable()) return failure("ValidationSourceAccountNotBookable", Field::SourceAccount);
    if (!target) return failure("ValidationSelectTargetAccount", Field::TargetAccount);
    if (!target->IsBookable()) return failure("ValidationTargetAccountNotBookable", Field::TargetAccount);
    if (source->Id() == target->Id()) return failure("ValidationSourceTargetDifferent", Field::TargetAccount);
    if (_text.trimmed().isEmpty()) return failure("ValidationEnterTransactionDescription", Field::Text);
    if (_amountUnreadable) return failure("ValidationInvalidAmountError", Field::Amount);
    if (_amountTooPrecise) return failure("ValidationTooManyDecimalsError", Field::Amount);
    if (_amount <= Money()) return failure("ValidationAmountGreaterThanZero", Field::Amount);
    return {};
}

// Tells which field stands in the way. A read-only entry has none, even if its data would break a
// rule, since nothing can be corrected there.
TransactionPanelViewModel::Field TransactionPanelViewModel::BlockingField() const
{
    return _isReadOnly ? Field::None : FirstFailure().At;
}

// The message for a date outside the year takes the year as an argument; the other keys are plain
// resources. A new key with a placeholder needs its own case here.
QString TransactionPanelViewModel::FailureText(const QString &key) const
{
    if (key == QLatin1String("ValidationDateOutsideYear") && _boundYear)
        return LocalizedException::GetLocalizedMessage(key, {QString::number(*_boundYear)});
    return General::GetResource(key);
}

// Tells whether the text in the date box can be read as a date. While it is false, _date still
// holds the previous date, so the entry is blocked even if that date is fine.
void TransactionPanelViewModel::SetDateTextValid(bool valid)
{
    if (!Set(_dateTextValid, valid, QStringLiteral("DateTextValid"))) return;
    Raise(QStringLiteral("DateError"));
    Validate();
}

// Sets message and availability together. The last case is an unchanged stored transaction: it
// breaks no rule, so there is no message, but OK stays off because there is nothing to save.
void TransactionPanelViewModel::Validate()
{
    if (!_okCommand) return; // still constructing
    if (_isReadOnly) {
        SetValidation(QStringLiteral(""), false);
        SetCanExecuteOK(false);
        return;
    }
    const QString failure = FirstFailure().Key;
    if (!failure.isNull()) {
        SetValidation(FailureText(failure), true);
        SetCanExecuteOK(false);
        return;
    }
    SetValidation(QStringLiteral(""), false);
    SetCanExecuteOK(HasChanges());
}

// Checks once more at the moment of saving and shows the reason for a refusal. Unlike Validate it
// neither looks for changes nor touches the availability of OK.
bool TransactionPanelViewModel::ValidateInput()
{
    const QString failure = FirstFailure().Key;
    if (failure.isNull()) return true;
    SetValidation(FailureText(failure), true);
    return false;
}

void TransactionPanelViewModel::HandleOK()
{
    if (_isSaving || !ValidateInput()) return;
    if (!_isImportMode || !_preImportSaveCallback) {
        SaveTransaction();
        return;
    }
    // Set before the callback is called, because the answer may come much later. Until then OK and
    // Apply are off, and a second call of HandleOK returns at once.
    _isSaving = true;
    RaiseCommandStates();
    const QPointer<TransactionPanelViewModel> self(this);
    auto answered = std::make_shared<bool>(false);
    try {
        // The answer may arrive after this object is gone, or more than once. The weak pointer
        // covers the first case and the shared flag the second: only the first answer counts, so
        // one line cannot be saved twice. A refusal makes the commands available again.
        _preImportSaveCallback([self, answered](bool proceed) {
            if (*answered || !self) return;
            *answered = true;
            if (proceed) {
                self->SaveTransaction();
                return;
            }
            self->_isSaving = false;
            self->RaiseCommandStates();
        });
    } catch (const std::exception &ex) {
        // The line stays open unsaved; the user sees why.
        *answered = true;
        // Marking the question as answered first means that a callback which kept the function
        // before it threw can no longer start a save.
        ShowSaveError(UserFacingError::ReasonOf(ex));
    }
}

// Creates or updates, depending on the mode. After success _isSaving stays set, so neither command
// runs again while the dialog closes; only a failure clears it, through ShowSaveError.
void TransactionPanelViewModel::SaveTransaction()
{
    // An empty voucher goes to the database as a null string. LoadTransaction turns a null column
    // back into an empty one, so the form itself works only with text.
    const QString voucher = _voucherId.isEmpty() ? QString() : _voucherId;
    _isSaving = true;
    RaiseCommandStates();
    try {
        if (_isEditMode) {
            _db->UpdateTransaction(_journalEntryId, _date, SelectedId(_source), SelectedId(_target), _text,
                                   voucher, _amount);
        } else {
            _db->CreateTransaction(_date, SelectedId(_source), SelectedId(_target), _text, voucher, _amount,
                                   _isImportMode ? _importRawLineText : QString(),
                                   _isImportMode ? _importRecipient : QString());
            // Reached only if the creation did not throw, so a date that failed to save is not
            // offered to the next entry.
            _lastCreatedDate = _date;
        }
    } catch (const std::exception &ex) {
        ShowSaveError(UserFacingError::ReasonOf(ex));
        return;
    }
    emit TransactionOperationCompleted(true);
}

// Clears the saving flag so that the user can try again. The message is set as visible because the
// entry itself is valid and OK is available, a state in which ShowValidationInfo would otherwise
// hide it.
void TransactionPanelViewModel::ShowSaveError(const QString &reason)
{
    _isSaving = false;
    SetValidation(LocalizedException::GetLocalizedMessage(QStringLiteral("DatabaseQueryError"), {reason}),
                  true);
    RaiseCommandStates();
}

// Stores the entry and keeps the form open for another. In import mode it takes the path of OK
// instead, so that the callback's question and the line's raw text and recipient are not left out.
void TransactionPanelViewModel::HandleApply()
{
    if (_isEditMode) return;
    if (_isImportMode) {
        HandleOK();
        return;
    }
    if (_isSaving || !ValidateInput()) return;
    int id = -1;
    try {
        const QString voucher = _voucherId.isEmpty() ? QString() : _voucherId;
        id = _db->CreateTransaction(_date, SelectedId(_source), SelectedId(_target), _text, voucher, _amount);
    } catch (const std::exception &ex) {
        ShowSaveError(UserFacingError::ReasonOf(ex));
        return;
    }
    // The signal goes out before the fields are cleared, so a receiver called directly can still
    // read the entry that belongs to the id.
    emit TransactionApplied(id);
    ResetForNewEntry();
}

void TransactionPanelViewModel::HandleCancel()
{
    General::DoTrace(General::TraceMask::FocusChange, "[TransactionPanelVM] HandleCancel invoked");
    if (_isImportMode)
        emit ImportCancelled();
    else
        emit Cancelled();
}

// Emits the plain Cancelled even in import mode, where HandleCancel emits ImportCancelled. That
// difference lets a listener tell passing over one line from ending the import.
void TransactionPanelViewModel::HandleSkip()
{
    General::DoTrace(General::TraceMask::FocusChange,
                     "[TransactionPanelVM] HandleSkip invoked (import skip)");
    emit Cancelled();
}

// Empties text, voucher, amount and both accounts but keeps the date, since entries made in a row
// often share it. The template returns to the placeholder, otherwise the box would name a template
// whose values are gone.
void TransactionPanelViewModel::ResetForNewEntry()
{
    Set(_text, QStringLiteral(""), QStringLiteral("Text"));
    Set(_voucherId, QStringLiteral(""), QStringLiteral("VoucherId"));
    _amountTooPrecise = false;
    _amountUnreadable = false;
    if (Set(_amount, Money(), QStringLiteral("Amount"))) Raise(QStringLiteral("AmountText"));
    _source->ClearSelection();
    _target->ClearSelection();
    if (!_templates.empty() && _templates.front()->IsCreateNewPlaceholder &&
        _selectedTemplate != _templates.front()) {
        _selectedTemplate = _templates.front();
        Raise(QStringLiteral("SelectedTemplate"));
    }
    // The order matters. Validate turns OK off, because the emptied form lacks its accounts, but
    // it also sets the message for that. The second call removes the message, so a fresh form does
    // not open with a complaint.
    Validate();
    SetValidation(QStringLiteral(""), false);
}

// Gives 0 where SelectedId gives -1, so callers outside get no negative id when nothing is
// selected.
int TransactionPanelViewModel::SelectedAccountId(bool isSource) const
{
    return std::max(0, SelectedId(isSource ? _source : _target));
}

// For use after an account was created from this dialog. The ids are read before the selectors get
// the new tree, since the account objects belong to the old one. The new account goes to the side
// that asked for it, and the other side gets its earlier choice back.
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

// ShowValidationInfo is computed from both values, so it is raised once after both are set and
// never in between.
void TransactionPanelViewModel::SetValidation(const QString &message, bool visible)
{
    const bool changed = Set(_validationMessage, message, QStringLiteral("ValidationMessage"));
    const bool visibleChanged = Set(_isValidationVisible, visible, QStringLiteral("IsValidationVisible"));
    if (changed || visibleChanged) Raise(QStringLiteral("ShowValidationInfo"));
}

void TransactionPanelViewModel::SetCanExecuteOK(bool value)
{
    if (Set(_canExecuteOK, value, QStringLiteral("CanExecuteOK")))
        Raise({QStringLiteral("ShowValidationInfo"), QStringLiteral("CanExecuteOkSlot")});
    // Runs even if the flag is unchanged, so the buttons also ask again for the other parts of
    // their conditions, such as _isSaving.
    RaiseCommandStates();
}

void TransactionPanelViewModel::RaiseCommandStates()
{
    _okCommand->RaiseCanExecuteChanged();
    _applyCommand->RaiseCanExecuteChanged();
}

// --- Templates ---

void TransactionPanelViewModel::ClearTemplates()
{
    // Read before the reset, so that the change of selection is reported only if there was one,
    // and only after the list is empty.
    const bool hadSelection = _selectedTemplate != nullptr;
    _selectedTemplate.reset();
    if (!_templates.empty()) {
        _templates.clear();
        Raise(QStringLiteral("Templates"));
    }
    if (hadSelection) Raise(QStringLiteral("SelectedTemplate"));
}

// Rebuilds the list with the placeholder at the front, which ResetForNewEntry relies on, and
// selects it. The list is announced before the selection, so a bound box knows the entry when it
// is told to select it. If reading fails, the placeholder and the entries read so far remain.
void TransactionPanelViewModel::LoadTemplates()
{
    ClearTemplates();
    auto placeholder = std::make_shared<TemplateViewModel>();
    placeholder->IsCreateNewPlaceholder = true;
    placeholder->TemplateName = General::GetResource(QStringLiteral("CreateNewTemplatePlaceholder"));
    _templates.push_back(placeholder);
    try {
        const TemplateTable table = _db->GetTemplateRows();
        for (int i = 0; i < table.RowCount(); ++i) {
            if (table.Row(i).IsHidden && !_isImportMode) continue;
            _templates.push_back(std::make_shared<TemplateViewModel>(TemplateViewModel::FromRow(table, i)));
        }
    } catch (const std::exception &ex) {
        // The dialog stays usable without templates.
        General::DoTrace(General::TraceMask::SqlErrors,
                         QStringLiteral("Loading the templates failed: ") + ExceptionMessage(ex));
    }
    Raise(QStringLiteral("Templates"));
    _selectedTemplate = placeholder;
    Raise(QStringLiteral("SelectedTemplate"));
}

// Picking the selected template again raises nothing but applies it again, which brings back
// values the user has overwritten. The placeholder and null only change the selection and leave
// the fields as they are.
void TransactionPanelViewModel::SetSelectedTemplate(const TemplateEntry &value)
{
    if (_selectedTemplate != value) {
        _selectedTemplate = value;
        Raise(QStringLiteral("SelectedTemplate"));
    }
    if (value && !value->IsCreateNewPlaceholder) ApplyTemplate(*value);
}

void TransactionPanelViewModel::SelectFlatById(AccountSelectorViewModel *selector, int accountId)
{
    // Only what the side lists: a template's account of a type the side refuses is ignored.
    for (const AccountEntry &entry : selector->FilteredParentAccountsFlat()) {
        if (entry->Id() != accountId) continue;
        selector->SetSelectedParentAccountFlat(entry);
        return;
    }
}

// Copies only what the template holds; an absent account, text or amount keeps the value in the
// form. The text is expanded first with the entry's date, then the pattern macros are resolved,
// with the matched rule's patterns in import mode and with empty ones otherwise.
void TransactionPanelViewModel::ApplyTemplate(const TemplateViewModel &entry)
{
    if (entry.SourceAccountId) SelectFlatById(_source, *entry.SourceAccountId);
    if (entry.TargetAccountId) SelectFlatById(_target, *entry.TargetAccountId);
    if (!entry.Text.isEmpty()) {
        const QString text = AutoText::GetAutoText(entry.Text, _date).value_or(entry.Text);
        if (_isImportMode && _importAutoMatchedRule)
            SetText(AutoText::ResolvePatternMacros(text, _importAutoMatchedRule->TextPattern1,
                                                   _importAutoMatchedRule->TextPattern2,
                                                   _importAutoMatchedRule->TextPattern3));
        else
            SetText(AutoText::ResolvePatternMacros(text, QString(), QString(), QString()));
    }
    // An imported line keeps the statement's amount.
    if (entry.Amount && !_isImportMode) SetAmount(*entry.Amount);
}

// Fills the template dialog from the current entry and continues in OnTemplateSaved. Unselected
// accounts are left out of the request, so that -1 never travels as an id.
void TransactionPanelViewModel::HandleUpdateTemplate()
{
    TemplateDialogRequest request;
    if (const int id = SelectedId(_source); id >= 0) request.SourceAccountId = id;
    if (const int id = SelectedId(_target); id >= 0) request.TargetAccountId = id;
    // The template dialog's fields get no more than they hold (a statement text may be
    // megabytes long), as the text box does.
    request.Text = Cut(_text, TextMaxLength);
    const bool isRealTemplate = _selectedTemplate && !_selectedTemplate->IsCreateNewPlaceholder;
    const QString raw = Cut(_importOriginalCsvText, StatementTextShownLength);
    if (_isImportMode && !raw.trimmed().isEmpty()) {
        request.ImportRawTxt = raw;
        // The comparison uses trimmed text, both as it stands and with its macros expanded,
        // because either form may have been copied into the text field. A text that differs from
        // both is the user's own and is kept.
        const QString csv = raw.trimmed();
        const QString expanded = AutoText::GetAutoText(raw, _date).value_or(raw).trimmed();
        // A text that only repeats the statement's text is not offered as the template's text.
        if (_text.isEmpty() || _text.trimmed() == csv || _text.trimmed() == expanded)
            request.Text = QString();
        // The rule's patterns are passed on only if the selected template is the one the rule
        // belongs to. Otherwise another template would be shown with patterns that are not its
        // own.
        if (_importAutoMatchedRule && isRealTemplate &&
            _selectedTemplate->TemplateId == _importAutoMatchedRule->TemplateId) {
            request.ImportPattern1 = _importAutoMatchedRule->TextPattern1;
            request.ImportPattern2 = _importAutoMatchedRule->TextPattern2;
            request.ImportPattern3 = _importAutoMatchedRule->TextPattern3;
        }
        // For a chosen template its own unexpanded text is offered, so that saving does not
        // replace its macros with the values of this one line.
        if (isRealTemplate && !_selectedTemplate->Text.isEmpty())
            request.Text = Cut(_selectedTemplate->Text, TextMaxLength);
    }
    // A line's amount serves for matching and not as the template's fixed amount. For an imported
    // 12.50 the request carries a zero amount and a match amount of 12.5; outside import it
    // carries 12.50 as the amount.
    request.Amount = _isImportMode ? Money() : _amount;
    if (_isImportMode && _amount > Money()) request.ImportMatchAmount = _amount.ToDouble();
    request.IsSourceAccountLocked = _isSourceAccountLocked;
    request.IsTargetAccountLocked = _isTargetAccountLocked;
    if (isRealTemplate) {
        request.TemplateId = _selectedTemplate->TemplateId;
        request.TemplateName = _selectedTemplate->TemplateName;
    }
    IOverlayDialogHost *host = OverlayDialogHelper::GetMainWindowViewModel();
    if (!host) return;
    const QPointer<TransactionPanelViewModel> self(this);
    // The dialog may still be open when this object is deleted, so the callback holds a weak
    // pointer and then does nothing.
    host->OpenTemplateDialogWithData(request, [self](const SavedTemplateData &data) {
        if (self) self->OnTemplateSaved(data);
    });
}

// The steps build on each other. The list is reloaded so that it contains the saved template,
// which is found by name; selecting it applies its stored values, and the dialog's data then goes
// over them. The rule comes last because it works on the resulting text.
void TransactionPanelViewModel::OnTemplateSaved(const SavedTemplateData &data)
{
    LoadTemplates();
    TemplateEntry saved;
    for (const TemplateEntry &entry : _templates)
        if (!entry->IsCreateNewPlaceholder && entry->TemplateName == data.TemplateName) {
            saved = entry;
            break;
        }
    SetSelectedTemplate(saved);
    ApplyTemplateDataToTransaction(data);
    if (_isImportMode) CreateImportRuleFromTemplate(data);
}

// Resolves macros with the patterns just entered, which are not yet in the matched rule. Empty
// text, a zero amount and missing or negative account ids leave the fields alone, and an imported
// line keeps its amount.
void TransactionPanelViewModel::ApplyTemplateDataToTransaction(const SavedTemplateData &data)
{
    if (!data.Text.isEmpty()) {
        const QString text = AutoText::GetAutoText(data.Text, _date).value_or(data.Text);
        SetText(AutoText::ResolvePatternMacros(text, data.ImportPattern1, data.ImportPattern2,
                                               data.ImportPattern3));
    }
    if (data.Amount > Money() && !_isImportMode) SetAmount(data.Amount);
    if (data.SourceAccountId && *data.SourceAccountId >= 0) _source->SelectAccountById(*data.SourceAccountId);
    if (data.TargetAccountId && *data.TargetAccountId >= 0) _target->SelectAccountById(*data.TargetAccountId);
}

// If the first pattern is blank, the snippets marked in the text stand in for the patterns. From
// "$$rent$$ for $$flat 3$$" come "rent" and "flat 3", and the third pattern keeps what the dialog
// gave. Without a first pattern no rule is made.
void TransactionPanelViewModel::CreateImportRuleFromTemplate(const SavedTemplateData &data)
{
    QString p1 = data.ImportPattern1, p2 = data.ImportPattern2, p3 = data.ImportPattern3;
    if (p1.trimmed().isEmpty()) {
        const QStringList snippets = ExtractSnippetPatterns(data.Text);
        if (snippets.size() >= 1) p1 = snippets[0];
        if (snippets.size() >= 2) p2 = snippets[1];
        if (snippets.size() >= 3) p3 = snippets[2];
    }
    if (p1.isEmpty()) return;
    // An id of 0 tells the callback that no rule is matched yet; otherwise it gets the id of the
    // rule at hand. Without a callback the rule still serves this line, with id 0.
    const int existingRuleId = _importAutoMatchedRule ? _importAutoMatchedRule->RuleId : 0;
    const int ruleId = _createImportRuleCallback
                           ? _createImportRuleCallback(existingRuleId, data.TemplateId, p1, p2, p3,
                                                       data.MatchAmount, data.AmountTolerancePercent)
                           : 0;
    ImportRule rule;
    rule.RuleId = ruleId;
    rule.TemplateId = data.TemplateId;
    rule.TemplateName = data.TemplateName;
    rule.TextPattern1 = p1;
    rule.TextPattern2 = p2;
    rule.TextPattern3 = p3;
    rule.MatchAmount = data.MatchAmount;
    rule.AmountTolerancePercent = data.AmountTolerancePercent;
    SetImportAutoMatchedRule(rule);
    // The text may still hold pattern macros that could not be resolved before the snippets
    // supplied the patterns, so it is resolved once more.
    if (!_text.isEmpty()) SetText(AutoText::ResolvePatternMacros(_text, p1, p2, p3));
}

// Returns the contents of the marked snippets in text order. In "$$_A$$ paid $$rent$$" the first
// alternative takes "$$_A$$" without capturing, so only "rent" is returned. If macros were merely
// skipped, the closing signs of the first and the opening signs of the second would enclose " paid
// ".
QStringList TransactionPanelViewModel::ExtractSnippetPatterns(const QString &text)
{
    // A macro is consumed whole, so that the text between a macro and a snippet is never taken
    // for a snippet.
    static const QRegularExpression snippet(QStringLiteral("\\$\\$_[^$]*\\$\\$|\\$\\$([^$]+)\\$\\$"));
    QStringList snippets;
    if (text.trimmed().isEmpty()) return snippets;
    for (const QRegularExpressionMatch &match : snippet.globalMatch(text))
        if (match.hasCaptured(1)) snippets.append(match.captured(1));
    return snippets;
}

// --- Import mode ---

void TransactionPanelViewModel::SetIsImportMode(bool value)
{
    // A repeated call with the same value stops here, so it does not reload the templates and lose
    // the selection.
    if (!Set(_isImportMode, value, QStringLiteral("IsImportMode"))) return;
    Raise({QStringLiteral("CanExecuteOkSlot"), QStringLiteral("OkSlotCommand"),
           QStringLiteral("ApplySlotCommand")});
    // Lines may use templates that are hidden elsewhere.
    if (value) LoadTemplates();
}

void TransactionPanelViewModel::SetOkButtonText(const QString &value)
{
    Set(_okButtonText, value, QStringLiteral("OkButtonText"));
}

void TransactionPanelViewModel::SetApplyButtonText(const QString &value)
{
    Set(_applyButtonText, value, QStringLiteral("ApplyButtonText"));
}

void TransactionPanelViewModel::SetCancelButtonText(const QString &value)
{
    Set(_cancelButtonText, value, QStringLiteral("CancelButtonText"));
}

void TransactionPanelViewModel::SetImportRawText(const QString &value)
{
    Set(_importRawText, value, QStringLiteral("ImportRawText"));
}

void TransactionPanelViewModel::SetImportRawTextSelectionStart(int value)
{
    Set(_importRawTextSelectionStart, value, QStringLiteral("ImportRawTextSelectionStart"));
    RememberRawSelection();
}

void TransactionPanelViewModel::SetImportRawTextSelectionEnd(int value)
{
    Set(_importRawTextSelectionEnd, value, QStringLiteral("ImportRawTextSelectionEnd"));
    RememberRawSelection();
}

void TransactionPanelViewModel::RememberRawSelection()
{
    // A click on the copy button may clear the live selection before the command runs.
    const int low = std::min(_importRawTextSelectionStart, _importRawTextSelectionEnd);
    const int high = std::max(_importRawTextSelectionStart, _importRawTextSelectionEnd);
    // An empty range does not overwrite the remembered one. This also holds while start and end
    // arrive one after the other and are equal for a moment.
    if (low >= high) return;
    _savedRawSelectionStart = low;
    _savedRawSelectionEnd = high;
}

void TransactionPanelViewModel::SetImportRecipient(const QString &value)
{
    Set(_importRecipient, value, QStringLiteral("ImportRecipient"));
}

void TransactionPanelViewModel::SetImportRawLineText(const QString &value)
{
    Set(_importRawLineText, value, QStringLiteral("ImportRawLineText"));
}

void TransactionPanelViewModel::SetImportIsDuplicate(bool value)
{
    Set(_importIsDuplicate, value, QStringLiteral("ImportIsDuplicate"));
}

void TransactionPanelViewModel::SetImportLineProblem(const QString &value)
{
    Set(_importLineProblem, value, QStringLiteral("ImportLineProblem"));
}

void TransactionPanelViewModel::SetIsSourceAccountLocked(bool value)
{
    Set(_isSourceAccountLocked, value, QStringLiteral("IsSourceAccountLocked"));
}

void TransactionPanelViewModel::SetIsTargetAccountLocked(bool value)
{
    Set(_isTargetAccountLocked, value, QStringLiteral("IsTargetAccountLocked"));
}

void TransactionPanelViewModel::SetImportAutoMatchedRule(const std::optional<ImportRule> &rule)
{
    _importAutoMatchedRule = rule;
    Raise(QStringLiteral("ImportAutoMatchedRule"));
    UpdateRuleMatchStatusText();
}

// With a match amount of 100 and a tolerance of 5 percent the difference is 5, and the text names
// the range from 95 to 105. Without an amount or with a tolerance of zero only the patterns are
// listed, joined by plus signs; empty second and third patterns are left out.
void TransactionPanelViewModel::UpdateRuleMatchStatusText()
{
    QString status;
    if (!_importAutoMatchedRule) {
        status = General::GetResource(QStringLiteral("ImportRuleNoAutoMatch"));
    } else {
        const ImportRule &rule = *_importAutoMatchedRule;
        QStringList patterns{Quoted(rule.TextPattern1)};
        for (const QString &pattern : {rule.TextPattern2, rule.TextPattern3})
            if (!pattern.isEmpty()) patterns.append(Quoted(pattern));
        const QString list = patterns.join(QStringLiteral(" + "));
        if (rule.MatchAmount && rule.AmountTolerancePercent && *rule.AmountTolerancePercent > 0) {
            const double delta = *rule.AmountTolerancePercent * *rule.MatchAmount / 100.0;
            status = LocalizedException::GetLocalizedMessage(
                QStringLiteral("ImportRuleAutoMatchedAmount"),
                {list, General::FormatMoney(Money::FromDouble(*rule.MatchAmount - delta)),
                 General::FormatMoney(Money::FromDouble(*rule.MatchAmount + delta))});
        } else {
            status = LocalizedException::GetLocalizedMessage(QStringLiteral("ImportRuleAutoMatched"), {list});
        }
    }
    Set(_ruleMatchStatusText, status, QStringLiteral("RuleMatchStatusText"));
}

// Puts a statement line into the form. Its text goes to the raw text box and not to the booking
// text, which a template or the copy command fills. Allowed types are set before the accounts are
// selected, so the choice is made under the import's rules. A missing account id leaves that side
// as it was.
void TransactionPanelViewModel::PreFillForImport(const QDate &date, Money amount,
                                                 std::optional<int> sourceAccountId,
                                                 std::optional<int> targetAccountId, const QString &text,
                                                 const QString &voucherId)
{
    SetDate(date);
    SetAmount(amount);
    SetImportRawText(text);
    // A second copy, kept apart from the displayed raw text, from which HandleUpdateTemplate takes
    // the statement text for the template dialog.
    _importOriginalCsvText = text;
    SetVoucherId(voucherId.isNull() ? QStringLiteral("") : voucherId);
    _source->SetAutoSelectFirst(false);
    _source->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Income});
    _target->SetAutoSelectFirst(false);
    _target->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Expense});
    if (sourceAccountId) _source->SelectAccountById(*sourceAccountId);
    if (targetAccountId) _target->SelectAccountById(*targetAccountId);
    UpdateRuleMatchStatusText();
}

// Removes templates whose account on the fixed side differs from the given one; those without an
// account there stay, as does the placeholder. It works on the loaded list, so it must follow
// SetIsImportMode(true), which loads the list anew.
void TransactionPanelViewModel::FilterTemplatesForImport(int fixedAccountId, bool isSourceFixed)
{
    const auto misfits =
        std::remove_if(_templates.begin(), _templates.end(), [&](const TemplateEntry &entry) {
            if (entry->IsCreateNewPlaceholder) return false;
            const std::optional<int> &side = isSourceFixed ? entry->SourceAccountId : entry->TargetAccountId;
            return side && *side != fixedAccountId;
        });
    if (misfits == _templates.end()) return;
    _templates.erase(misfits, _templates.end());
    Raise(QStringLiteral("Templates"));
}

// Takes the live selection, else the remembered one, else the whole raw text. A selection dragged
// backwards from 7 to 3 is swapped and yields the four characters from 3 on. Positions are clamped
// because the raw text may have become shorter since they were stored; if both end up equal, the
// whole text is taken.
void TransactionPanelViewModel::HandleCopyRawTextToText()
{
    if (_importRawText.isEmpty()) return;
    const int length = static_cast<int>(_importRawText.size());
    int start = std::clamp(_importRawTextSelectionStart, 0, length);
    int end = std::clamp(_importRawTextSelectionEnd, 0, length);
    if (start > end) std::swap(start, end);
    if (start == end && _savedRawSelectionStart != _savedRawSelectionEnd) {
        start = std::clamp(_savedRawSelectionStart, 0, length);
        end = std::clamp(_savedRawSelectionEnd, 0, length);
    }
    // A statement cell may be megabytes long: only what the text holds goes to the text box.
    const QStringView taken =
        end > start ? QStringView(_importRawText).mid(start, end - start) : QStringView(_importRawText);
    SetText(Cut(taken, TextMaxLength));
}
