/*
 * Holds the state of the template form, checks it as it is edited and writes it to the database as
 * a new or changed template. Setters store a value, announce it by property name and, where it
 * matters for saving, call Validate, which sets the message and decides whether OK may run. OK
 * checks once more, saves, then reports through two signals. In edit mode the constructor loads
 * the stored row as the baseline for HasChanges. PreFillFromTransaction fills the form from a
 * request and can switch it to import mode. Deleting is a static path that needs no instance.
 */
#include "templates/TemplatePanelViewModel.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/AmountParser.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/NumberFormatter.h"
#include "core/NumberParser.h"
#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "core/Res.h"
#include "core/UserFacingError.h"
#include "database/DataTable.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"

namespace {

const QString kNames[] = {QStringLiteral("ImportPattern1"), QStringLiteral("ImportPattern2"),
                          QStringLiteral("ImportPattern3")};

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString TextOf(const QVariant &cell)
{
    return cell.isNull() ? QStringLiteral("") : cell.toString();
}

// The box's amount; nullopt when the text cannot be read (AmountParser).
std::optional<Money> ParseAmountBox(const QString &text)
{
    // Blank counts as zero and not as a mistake, so clearing the box does not block OK as
    // unreadable.
    return IsBlank(text) ? std::optional<Money>(Money()) : AmountParser::TryParse(text, QLocale());
}

std::optional<Money> ParseNumber(const QString &text)
{
    NumberParseOptions options;
    // Without exponents, text such as 1e2 is not taken as 100.
    options.AllowExponent = false;
    return NumberParser::TryParseMoney(text, QLocale(), options);
}

QString FormatN1(Money value)
{
    return NumberFormatter::FormatNumber(NumberFormatter::ToDecimal(value), 1, QLocale());
}

// The row of a name lookup whose stored name equals the name exactly: the data layer's search
// matches every name that contains it.
std::optional<DataRow> FindExact(const DataTable &table, const QString &name)
{
    // The comparison is case-sensitive and does not trim: a search for "Rent" passes over "Rent 2"
    // and "rent". The first equal row wins.
    for (const DataRow &row : table.Rows())
        if (TextOf(row.Value(QStringLiteral("TemplateName"))) == name) return row;
    return std::nullopt;
}

// Names whose delete confirmation is open.
QSet<QString> s_deletePending;

} // namespace

// Both pickers are watched before the commands exist, so a change they report in that time reaches
// Validate while _okCommand is still null and is ignored. The explicit Validate call further down
// makes the first real check. Loading comes last because its setters need the tree, the pickers
// and the commands in place.
TemplatePanelViewModel::TemplatePanelViewModel(SQLiteDatabaseInterface *dbInterface, bool isEditMode,
                                               int templateId, const QString &templateName, QObject *parent)
    : ViewModelBase(parent), _dbInterface(dbInterface), _isEditMode(isEditMode),
      _originalTemplateId(templateId),
      _originalTemplateName(templateName.isNull() ? QStringLiteral("") : templateName),
      _amountText(General::FormatMoney(Money())), _importMatchAmountText(General::FormatMoney(Money())),
      _importAmountTolerancePercentText(FormatN1(Money()))
{
    _autoTextItems = AutoText::GetAutoTextItems(false);
    _tree = std::make_shared<AccountTree>(AccountHierarchy::Build(_dbInterface->GetAllAccounts()));
    _sourceSelector = new AccountSelectorViewModel(_tree, this);
    _targetSelector = new AccountSelectorViewModel(_tree, this);
    for (AccountSelectorViewModel *selector : {_sourceSelector, _targetSelector}) {
        selector->SetAutoSelectFirst(false);
        selector->ClearSelection();
        WatchSelector(selector);
    }
    // Asset is allowed on both sides so that a template can describe a transfer between two asset
    // accounts. The same account can therefore be picked twice, which Validate rejects.
    _sourceSelector->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Income});
    _targetSelector->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Expense});

    _okCommand = Command::Create(
        this, [this] { OK(); }, [this] { return _canExecuteOK; });
    // The name must stay the same text that SetCanExecuteOK announces, or the command no longer
    // hears of the change.
    _okCommand->ObserveProperties(this, {QStringLiteral("CanExecuteOK")});
    _cancelCommand = Command::Create(this, [this] { emit Cancelled(); });
    _createSourceAccountCommand = Command::Create(this, [this] { emit CreateAccountRequested(true); });
    _createTargetAccountCommand = Command::Create(this, [this] { emit CreateAccountRequested(false); });
    _insertAutoTextCommand = Command::Create(
        this, [this] { InsertAutoText(); }, [this] { return CanInsertAutoText(); });
    _insertAutoTextCommand->ObserveProperties(this, {QStringLiteral("CanInsertAutoText")});
    // The index is captured by value, so commands 0, 1 and 2 still fill patterns 1, 2 and 3 after
    // the loop has ended.
    for (int i = 0; i < 3; ++i)
        _addToPatternCommands[i] = Command::Create(this, [this, i] { AddSelectedTextToPattern(i + 1); });

    Validate();
    ValidateImportPatterns();
    if (!_autoTextItems.isEmpty()) SetSelectedAutoText(_autoTextItems.first());
    if (_isEditMode && !_originalTemplateName.isEmpty()) {
        LoadTemplateData(_originalTemplateName);
        // With the caret behind the loaded text, the first inserted macro lands at its end and not
        // at its start.
        SetTextCaretIndex(static_cast<int>(_text.size()));
    }
}

TemplatePanelViewModel::~TemplatePanelViewModel()
{
    Dispose();
}

void TemplatePanelViewModel::Dispose()
{
    _subscriptions.Dispose();
}

void TemplatePanelViewModel::WatchSelector(AccountSelectorViewModel *selector)
{
    _subscriptions.Add(connect(selector, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        // Other property names are ignored because the picked account is the one thing Validate
        // reads from a picker.
        if (name == QLatin1String("SelectedParentAccount")) Validate();
    }));
}

void TemplatePanelViewModel::SetSelectedAutoText(const std::optional<AutoTextItem> &value)
{
    if (Set(_selectedAutoText, value, QStringLiteral("SelectedAutoText")))
        Raise(QStringLiteral("CanInsertAutoText"));
}

void TemplatePanelViewModel::SetTemplateName(const QString &value)
{
    if (Set(_templateName, value, QStringLiteral("TemplateName"))) Validate();
}

void TemplatePanelViewModel::SetText(const QString &value)
{
    if (Set(_text, value, QStringLiteral("Text"))) Validate();
}

// Sets value and box text together. Validate also runs when the value stays equal: if the box held
// unreadable text over an amount of 0, SetAmount(0) changes just the text and the flag, yet the
// invalid-amount message has to go.
void TemplatePanelViewModel::SetAmount(Money value)
{
    const QString text = General::FormatMoney(value);
    const bool textChanged = Set(_amountText, text, QStringLiteral("AmountText"));
    // The flag is cleared in its own statement because the condition below stops at its first true
    // part and could skip it.
    const bool wasUnreadable = std::exchange(_amountUnreadable, false);
    if (Set(_amount, value, QStringLiteral("Amount")) || textChanged || wasUnreadable) Validate();
}

void TemplatePanelViewModel::SetAmountText(const QString &value)
{
    // Unreadable text leaves _amount at the last value that could be read. After 12 and then
    // something unreadable, _amount is still 12, but _amountUnreadable makes Validate refuse to
    // save it.
    const std::optional<Money> parsed = ParseAmountBox(value);
    // The box keeps what the user typed; the value follows it, or OK waits until it can be read.
    Set(_amountText, value, QStringLiteral("AmountText"));
    // Compares the old flag with the new one while storing the new one. A mere change of spelling
    // that parses to the same amount alters neither flag nor value and needs no validation.
    const bool unreadableChanged = std::exchange(_amountUnreadable, !parsed) != !parsed;
    if ((parsed && Set(_amount, *parsed, QStringLiteral("Amount"))) || unreadableChanged) Validate();
}

// No Validate call here, since the match amount plays no part in whether the template can be
// saved.
void TemplatePanelViewModel::SetImportMatchAmount(Money value)
{
    Set(_importMatchAmount, value, QStringLiteral("ImportMatchAmount"));
    Set(_importMatchAmountText, General::FormatMoney(value), QStringLiteral("ImportMatchAmountText"));
}

void TemplatePanelViewModel::SetImportMatchAmountText(const QString &value)
{
    const std::optional<Money> parsed = ParseAmountBox(value);
    // Unlike the template's own amount, unreadable text is dropped here: value and text both keep
    // their last readable state and OK is not blocked.
    if (!parsed) return;
    Set(_importMatchAmountText, value, QStringLiteral("ImportMatchAmountText"));
    Set(_importMatchAmount, *parsed, QStringLiteral("ImportMatchAmount"));
}

void TemplatePanelViewModel::SetImportAmountTolerancePercent(Money value)
{
    // The text is built from the limited value, so 150 is stored as 100 and shown as 100 too.
    value = std::clamp(value, Money(), Money::FromUnits(100));
    Set(_importAmountTolerancePercent, value, QStringLiteral("ImportAmountTolerancePercent"));
    Set(_importAmountTolerancePercentText, FormatN1(value),
        QStringLiteral("ImportAmountTolerancePercentText"));
}

void TemplatePanelViewModel::SetImportAmountTolerancePercentText(const QString &value)
{
    std::optional<Money> parsed = IsBlank(value) ? std::optional<Money>(Money()) : ParseNumber(value);
    if (!parsed) return;
    // Going through the value setter applies the 0 to 100 limit and replaces the typed spelling
    // with the formatted one.
    SetImportAmountTolerancePercent(*parsed);
}

void TemplatePanelViewModel::SetImportRawTxtSelectionStart(int value)
{
    if (!Set(_importRawTxtSelectionStart, value, QStringLiteral("ImportRawTxtSelectionStart"))) return;
    // Remembers the last selection that was not empty, for AddSelectedTextToPattern. With a
    // selection from 4 to 9, moving the start to 9 empties it, but 4 and 9 stay saved. The smaller
    // end goes first because a selection may run backwards.
    if (_importRawTxtSelectionStart != _importRawTxtSelectionEnd) {
        _savedSelectionStart = std::min(_importRawTxtSelectionStart, _importRawTxtSelectionEnd);
        _savedSelectionEnd = std::max(_importRawTxtSelectionStart, _importRawTxtSelectionEnd);
    }
}

void TemplatePanelViewModel::SetImportRawTxtSelectionEnd(int value)
{
    if (!Set(_importRawTxtSelectionEnd, value, QStringLiteral("ImportRawTxtSelectionEnd"))) return;
    if (_importRawTxtSelectionStart != _importRawTxtSelectionEnd) {
        _savedSelectionStart = std::min(_importRawTxtSelectionStart, _importRawTxtSelectionEnd);
        _savedSelectionEnd = std::max(_importRawTxtSelectionStart, _importRawTxtSelectionEnd);
    }
}

// The field is a reference to one of the pattern members, and the name must be the property that
// belongs to it. Repeated patterns produce just a warning; Validate runs as well because a filled
// pattern can be the content that makes an import template savable.
void TemplatePanelViewModel::SetPattern(QString &field, const QString &value, const char *name)
{
    if (!Set(field, value.isNull() ? QStringLiteral("") : value, QString::fromLatin1(name))) return;
    ValidateImportPatterns();
    Validate();
}

// Announces the mode even if it is unchanged. The macro list depends on the mode, so the old
// choice is replaced by the first entry of the new list, or by none if that list is empty.
// Validate follows because patterns and the unchanged check are treated differently in import
// mode.
void TemplatePanelViewModel::SetIsImportMode(bool value)
{
    _isImportMode = value;
    Raise(QStringLiteral("IsImportMode"));
    _autoTextItems = AutoText::GetAutoTextItems(value);
    Raise(QStringLiteral("AutoTextItems"));
    SetSelectedAutoText(_autoTextItems.isEmpty() ? std::nullopt
                                                 : std::optional<AutoTextItem>(_autoTextItems.first()));
    Validate();
}

void TemplatePanelViewModel::SetIsHidden(bool value)
{
    if (Set(_isHidden, value, QStringLiteral("IsHidden"))) Validate();
}

void TemplatePanelViewModel::SetIsReadOnly(bool value)
{
    if (!Set(_isReadOnly, value, QStringLiteral("IsReadOnly"))) return;
    // Set announces IsReadOnly alone, so the properties that depend on it are raised by hand.
    Raise({QStringLiteral("IsEditable"), QStringLiteral("CanInsertAutoText")});
    Validate();
}

int TemplatePanelViewModel::SelectedId(const AccountSelectorViewModel *selector) const
{
    // Returns -1 when there is no picker or no picked account; an id of 0 or more, including 0,
    // counts as an account.
    const AccountViewModel *account = selector ? selector->SelectedParentAccount() : nullptr;
    return account ? account->Id() : -1;
}

bool TemplatePanelViewModel::HasChanges() const
{
    // A new template has no stored state to compare with and counts as changed. In edit mode the
    // import fields are not compared.
    if (!_isEditMode) return true;
    return _templateName != _originalTemplateName || _text != _originalText || _amount != _originalAmount ||
           SelectedId(_sourceSelector) != _originalSourceAccountId ||
           SelectedId(_targetSelector) != _originalTargetAccountId || _isHidden != _originalIsHidden;
}

// The checks run in a fixed order and the first one that fails sets the message and turns OK off,
// so the user sees one problem at a time. It reads the template table and is called by many
// setters, including several times in a row while a form is loaded.
void TemplatePanelViewModel::Validate()
{
    if (!_okCommand) return; // still constructing
    // The _saved part matters after creating a template: the new row is now in the table, and a
    // later check would report the form's own name as a duplicate.
    if (_isReadOnly || _saved) {
        HideMessage();
        SetCanExecuteOK(false);
        return;
    }
    if (IsBlank(_templateName)) return ShowMessage(Res("ValidationEnterTemplateName"));
    if (_amountUnreadable) return ShowMessage(Res("ValidationInvalidAmountError"));
    bool duplicate = false;
    try {
        duplicate = IsTemplateNameDuplicate(_templateName.trimmed());
    } catch (...) {
        // ShowError does not touch the OK state, so it is switched off separately when the names
        // could not be read.
        ShowError(ExceptionMessage(std::current_exception()));
        SetCanExecuteOK(false);
        return;
    }
    if (duplicate) return ShowMessage(Res("ValidationDuplicateTemplateName"));
    const int source = SelectedId(_sourceSelector);
    const int target = SelectedId(_targetSelector);
    const bool anyPattern = _isImportMode && (!IsBlank(_importPattern1) || !IsBlank(_importPattern2) ||
                                              !IsBlank(_importPattern3));
    // An amount of zero or below does not count as content, and patterns count just in import
    // mode. A name alone is not enough to save.
    if (source < 0 && target < 0 && !(_amount > Money()) && IsBlank(_text) && !anyPattern)
        return ShowMessage(Res("ValidationTemplateAtLeastOneField"));
    // Without the first condition, two empty pickers would compare as -1 and -1 and be reported as
    // the same account.
    if (source >= 0 && source == target) return ShowMessage(Res("ValidationSourceTargetDifferent"));
    HideMessage();
    // An edit with nothing changed keeps OK off without a message. Import mode is exempt because
    // HasChanges does not see its patterns or match amount.
    SetCanExecuteOK(!(_isEditMode && !_isImportMode && !HasChanges()));
}

bool TemplatePanelViewModel::IsTemplateNameDuplicate(const QString &trimmedName) const
{
    // Runs on every keystroke: the typed read skips the generic table and the path columns.
    const TemplateTable table = _dbInterface->GetTemplateRows();
    for (int i = 0; i < table.RowCount(); ++i) {
        // In edit mode the template's own row is skipped by id, so keeping the name or changing
        // just its case is allowed.
        if (_isEditMode && table.Row(i).TemplateId == _originalTemplateId) continue;
        // The caller passes the name already trimmed; the stored one is trimmed here. A stored
        // "Rent " therefore clashes with a new "rent".
        if (table.Name(i).trimmed().compare(trimmedName, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void TemplatePanelViewModel::ValidateImportPatterns()
{
    QStringList kept;
    // Blank patterns are left out so that two empty boxes are not reported as repeats. "Shop", ""
    // and "shop " leave "Shop" and "shop", which match without regard to case, and the warning
    // names "Shop".
    for (const QString *pattern : {&_importPattern1, &_importPattern2, &_importPattern3})
        if (!IsBlank(*pattern)) kept << pattern->trimmed();
    QString warning = QStringLiteral("");
    // The inner break leaves just one loop; the test for an empty warning ends the outer one after
    // the first pair.
    for (qsizetype i = 0; i < kept.size() && warning.isEmpty(); ++i)
        for (qsizetype j = i + 1; j < kept.size(); ++j)
            if (kept[i].compare(kept[j], Qt::CaseInsensitive) == 0) {
                warning = CompositeFormatter::Format(Res("ImportPatternDuplicate"), {kept[i]});
                break;
            }
    Set(_importPatternValidation, warning, QStringLiteral("ImportPatternValidation"));
}

void TemplatePanelViewModel::LoadTemplateData(const QString &templateName)
{
    try {
        const std::optional<DataRow> row = FindExact(_dbInterface->GetTemplates(templateName), templateName);
        if (!row) return;
        const QVariant id = row->Value(QStringLiteral("TemplateId"));
        // The id has to be set before SetTemplateName, which validates: the duplicate check skips
        // the row with this id, and with a different one the template would clash with its own
        // name.
        if (!id.isNull()) _originalTemplateId = id.toInt();
        SetTemplateName(TextOf(row->Value(QStringLiteral("TemplateName"))));
        SetText(TextOf(row->Value(QStringLiteral("Text"))));
        const QVariant amount = row->Value(QStringLiteral("Amount"));
        if (!amount.isNull()) SetAmount(Money::FromDouble(amount.toDouble()));
        const QVariant source = row->Value(QStringLiteral("SourceAccountID"));
        if (!source.isNull())
            if (const AccountViewModel *node = FindAccountById(*_tree, source.toInt()))
                _sourceSelector->SetSelectedParentAccount(node);
        const QVariant target = row->Value(QStringLiteral("TargetAccountID"));
        if (!target.isNull()) {
            if (const AccountViewModel *node = FindAccountById(*_tree, target.toInt()))
                _targetSelector->SetSelectedParentAccount(node);
            _originalTargetAccountId = target.toInt();
        }
        // The baseline is taken from the fields after their setters have run, so it has the same
        // form as the values HasChanges compares later.
        _originalText = _text;
        _originalAmount = _amount;
        _originalSourceAccountId = SelectedId(_sourceSelector);
        const QVariant hidden = row->Value(QStringLiteral("IsHidden"));
        if (!hidden.isNull()) SetIsHidden(hidden.toString() == QLatin1String("1"));
        _originalIsHidden = _isHidden;
        // The setters above validated against a half-filled baseline. This run uses the complete
        // one, so OK is off when nothing differs.
        Validate();
    } catch (...) {
        ShowError(ExceptionMessage(std::current_exception()));
    }
}

void TemplatePanelViewModel::OK()
{
    // The duplicate check reads the table again, so a name taken since the last edit is still
    // caught before saving.
    Validate();
    if (!_canExecuteOK) return;
    SavedTemplateData data;
    const int source = SelectedId(_sourceSelector);
    const int target = SelectedId(_targetSelector);
    // Blank text is passed on as a null string, and an unpicked account as -1.
    const QString text = IsBlank(_text) ? QString() : _text;
    const double amount = _amount > Money() ? _amount.ToDouble() : 0.0;
    try {
        if (_isEditMode) {
            _dbInterface->UpdateTemplate(_originalTemplateId, _templateName, source, target, text, amount,
                                         _isHidden);
            data.TemplateId = _originalTemplateId;
        } else {
            data.TemplateId =
                _dbInterface->CreateTemplate(_templateName, source, target, text, amount, _isHidden);
        }
    } catch (const std::exception &ex) {
        // The failed save emits no signal and leaves OK enabled, so the user can try again with
        // the input still in place.
        ShowError(UserFacingError::ReasonOf(ex));
        return;
    } catch (...) {
        ShowError(ExceptionMessage(std::current_exception()));
        return;
    }
    // The dialog closes on the events; until it is gone, OK stays off so Enter cannot save twice.
    _saved = true;
    SetCanExecuteOK(false);
    data.TemplateName = _templateName;
    if (source >= 0) data.SourceAccountId = source;
    if (target >= 0) data.TargetAccountId = target;
    data.Text = text;
    data.Amount = _amount;
    // The import values are not part of the database calls above; they reach listeners through
    // data alone.
    if (_isImportMode) {
        auto pattern = [](const QString &p) { return IsBlank(p) ? QString() : p.trimmed(); };
        data.ImportPattern1 = pattern(_importPattern1);
        data.ImportPattern2 = pattern(_importPattern2);
        data.ImportPattern3 = pattern(_importPattern3);
        // Match amount and percentage are handed over separately, each just when the tolerance
        // option is on and the value is above zero; otherwise the field in data is left as it was
        // created.
        if (_useAmountTolerance && _importMatchAmount > Money())
            data.MatchAmount = _importMatchAmount.ToDouble();
        if (_useAmountTolerance && _importAmountTolerancePercent > Money())
            data.AmountTolerancePercent = _importAmountTolerancePercent.ToDouble();
    }
    // A slot connected directly to the first signal must leave this object alive, because the
    // second emit still uses it.
    emit TemplateOperationCompleted(true);
    emit TemplateOperationCompletedWithData(data);
}

void TemplatePanelViewModel::RefreshAccountsAndSelect(int newAccountId, bool isSource)
{
    // Both ids are read before the pickers get the new tree, since their present choice belongs to
    // the old one. The side the account was created for takes the new id and the other side gets
    // its former choice back.
    const int sourceId = isSource ? newAccountId : SelectedId(_sourceSelector);
    const int targetId = isSource ? SelectedId(_targetSelector) : newAccountId;
    _tree = std::make_shared<AccountTree>(AccountHierarchy::Build(_dbInterface->GetAllAccounts()));
    _sourceSelector->SetParentAccounts(_tree);
    if (sourceId >= 0) _sourceSelector->SelectAccountById(sourceId);
    _targetSelector->SetParentAccounts(_tree);
    if (targetId >= 0) _targetSelector->SelectAccountById(targetId);
    Validate();
}

int TemplatePanelViewModel::SelectedAccountId(bool isSource) const
{
    // Gives 0 and not -1 when nothing is picked, unlike SelectedId.
    return std::max(SelectedId(isSource ? _sourceSelector : _targetSelector), 0);
}

// Inserts the macro at the caret and adds a space on a side where other text would touch it. For
// "ab cd" with the caret at 2 and a macro M, a space is needed before but not after, giving "ab M
// cd", and the caret moves to 2 + 1 + 1 = 4, right behind M.
void TemplatePanelViewModel::InsertAutoText()
{
    if (!_selectedAutoText) return;
    const QString t = _text;
    const int length = static_cast<int>(t.size());
    // The stored caret may lie past the end if the text has become shorter, and the index is used
    // to read neighbouring characters.
    const int i = std::clamp(_textCaretIndex, 0, length);
    const QString before = i > 0 && t[i - 1] != QLatin1Char(' ') ? QStringLiteral(" ") : QString();
    const QString after = i < length && t[i] != QLatin1Char(' ') ? QStringLiteral(" ") : QString();
    const QString macro = _selectedAutoText->InsertText;
    SetText(t.left(i) + before + macro + after + t.mid(i));
    SetTextCaretIndex(i + static_cast<int>(before.size() + macro.size()));
}

// Accounts, text or amount missing from the request leave the present ones alone, and a name is
// proposed just for a new template that has none. Everything after the return for empty import
// text applies to imports.
void TemplatePanelViewModel::PreFillFromTransaction(const TemplateDialogRequest &request)
{
    _sourceSelector->SetAutoSelectFirst(false);
    _sourceSelector->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Income});
    _targetSelector->SetAutoSelectFirst(false);
    _targetSelector->SetAllowedAccountTypes({AccountTyp::Asset, AccountTyp::Expense});
    if (request.SourceAccountId && *request.SourceAccountId >= 0)
        _sourceSelector->SelectAccountById(*request.SourceAccountId);
    if (request.TargetAccountId && *request.TargetAccountId >= 0)
        _targetSelector->SelectAccountById(*request.TargetAccountId);
    if (!request.Text.isEmpty()) SetText(request.Text);
    // In an import the amount is not written into the template; it can become the match amount
    // further down.
    if (request.Amount > Money() && !_isImportMode && request.ImportRawTxt.isEmpty())
        SetAmount(request.Amount);
    SetTextCaretIndex(static_cast<int>(_text.size()));
    if (!_isEditMode && _templateName.isEmpty()) {
        if (!request.Text.isEmpty())
            SetTemplateName(GenerateTemplateNameFromText(request.Text));
        else if (!request.ImportRawTxt.isEmpty())
            SetTemplateName(GenerateTemplateNameFromText(request.ImportRawTxt));
    }
    if (request.ImportRawTxt.isEmpty()) return;
    SetImportRawTxt(request.ImportRawTxt);
    SetImportPattern1(request.ImportPattern1);
    SetImportPattern2(request.ImportPattern2);
    SetImportPattern3(request.ImportPattern3);
    // Comes after the patterns, whose setters still validated in the previous mode. The validation
    // it triggers counts them as content.
    SetIsImportMode(true);
    if (!_isEditMode) SetIsHidden(true);
    if (request.ImportMatchAmount && *request.ImportMatchAmount > 0) {
        SetUseAmountTolerance(false);
        SetImportMatchAmount(Money::FromDouble(*request.ImportMatchAmount));
        // A request without a percentage starts at 5, and the setter limits a given one, so 120
        // becomes 100.
        SetImportAmountTolerancePercent(
            Money::FromDouble(request.ImportAmountTolerancePercent.value_or(5.0)));
    } else if (request.Amount > Money()) {
        // With no usable match amount in the request, the transaction's own amount is offered and
        // the percentage stays as it is.
        SetImportMatchAmount(request.Amount);
    }
}

// Builds a name from the first words, at most three. "$$Rent$$ for $$_Month_$$ flat 7" loses the
// macro and the marks around Rent and gives "Rent for flat". Text made of macros alone gives an
// empty name.
QString TemplatePanelViewModel::GenerateTemplateNameFromText(const QString &text)
{
    static const QRegularExpression macro(QStringLiteral("\\$\\$_(.+?)_\\$\\$"));
    static const QRegularExpression marked(QStringLiteral("\\$\\$([^$]+)\\$\\$"));
    QString cleaned = text;
    // Macros must go first: the second expression would also match "$$_Month_$$" and leave
    // "_Month_" in the name.
    cleaned.replace(macro, QString());
    cleaned.replace(marked, QStringLiteral("\\1"));
    const QStringList words = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("");
    constexpr qsizetype limit = 32;
    // A first word over the limit is cut, while later words are added whole or not at all. Words
    // of 20, 11 and 5 characters give 20 + 1 + 11 = 32, which still fits; the third would make 38
    // and is left out.
    if (words.first().size() > limit) return words.first().left(limit);
    QString name = words.first();
    for (qsizetype i = 1; i < std::min<qsizetype>(words.size(), 3); ++i) {
        const QString joined = name + QLatin1Char(' ') + words[i];
        if (joined.size() > limit) break;
        name = joined;
    }
    return name;
}

// Rewrites words in capitals and keeps the rest: "CITY 1ST eBill 24 A" becomes "City 1st eBill 24
// A". Mixed case, words without letters and single characters stay as they are, and a run of
// spaces comes back as one.
QString TemplatePanelViewModel::ConvertCaseForImportPattern(const QString &text)
{
    if (text.isEmpty()) return text;
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words) {
        if (word.size() < 2) continue;
        bool hasLetter = false, allUpper = true;
        for (const QChar c : word)
            if (c.isLetter()) {
                hasLetter = true;
                if (!c.isUpper()) allUpper = false;
            }
        if (hasLetter && allUpper) word = QLocale().toUpper(word.left(1)) + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

// Takes the selected part of the import text as the pattern with the given number, 1 to 3. The
// pattern is replaced, not extended, and an empty or blank selection leaves it unchanged.
void TemplatePanelViewModel::AddSelectedTextToPattern(int patternNumber)
{
    const QString raw = _importRawTxt;
    const int n = static_cast<int>(raw.size());
    int from = std::clamp(std::min(_importRawTxtSelectionStart, _importRawTxtSelectionEnd), 0, n);
    int to = std::clamp(std::max(_importRawTxtSelectionStart, _importRawTxtSelectionEnd), 0, n);
    // Falls back to the last real selection when the current one is empty. The saved positions may
    // be older than the text, so they are limited again: 4 to 9 in a text of 6 characters becomes
    // 4 to 6.
    if (from == to && _savedSelectionStart < _savedSelectionEnd) {
        from = std::clamp(_savedSelectionStart, 0, n);
        to = std::clamp(_savedSelectionEnd, 0, n);
    }
    if (from == to) return;
    const QString selected = raw.mid(from, to - from).trimmed();
    if (selected.isEmpty()) return;
    const QString pattern = ConvertCaseForImportPattern(selected);
    switch (patternNumber) {
    case 1:
        return SetImportPattern1(pattern);
    case 2:
        return SetImportPattern2(pattern);
    case 3:
        return SetImportPattern3(pattern);
    default:
        return;
    }
}

void TemplatePanelViewModel::ShowMessage(const QString &message)
{
    // The text is set before the message becomes visible, so listeners do not briefly see the
    // previous one.
    SetValidationMessage(message);
    SetIsValidationVisible(true);
    SetCanExecuteOK(false);
}

void TemplatePanelViewModel::HideMessage()
{
    // Hidden first and emptied second, so no empty message is shown in between. OK is left alone;
    // the caller decides on it.
    SetIsValidationVisible(false);
    SetValidationMessage(QStringLiteral(""));
}

// Leaves the OK state as it is, unlike ShowMessage: after a failed save it stays on, while
// Validate turns it off itself.
void TemplatePanelViewModel::ShowError(const QString &detail)
{
    SetValidationMessage(CompositeFormatter::Format(Res("DatabaseQueryError"), {detail}));
    SetIsValidationVisible(true);
}

void TemplatePanelViewModel::SetCanExecuteOK(bool value)
{
    Set(_canExecuteOK, value, QStringLiteral("CanExecuteOK"));
    // ShowValidationInfo has no field set here, so this setter and the two for message and
    // visibility each raise it.
    Raise(QStringLiteral("ShowValidationInfo"));
}

void TemplatePanelViewModel::SetValidationMessage(const QString &value)
{
    Set(_validationMessage, value, QStringLiteral("ValidationMessage"));
    Raise(QStringLiteral("ShowValidationInfo"));
}

void TemplatePanelViewModel::SetIsValidationVisible(bool value)
{
    Set(_isValidationVisible, value, QStringLiteral("IsValidationVisible"));
    Raise(QStringLiteral("ShowValidationInfo"));
}

// The optional callback also runs when the request is dropped, declined or finds no row, so a
// caller can wait for it. The database pointer is kept until the answer arrives and must stay
// valid that long. Requests are blocked by name, so confirmations for different templates can be
// open together.
void TemplatePanelViewModel::ShowDeleteAsync(SQLiteDatabaseInterface *dbInterface,
                                             const QString &templateName, std::function<void()> done)
{
    auto finish = [done] {
        if (done) done();
    };
    // One confirmation at a time: a second request (a double click on the tool bar) is dropped.
    if (!dbInterface || s_deletePending.contains(templateName)) return finish();
    s_deletePending.insert(templateName);
    // The flag is shared because copies of the callback must see the same answer state.
    auto answered = std::make_shared<bool>(false);
    const QString message = CompositeFormatter::Format(Res("DeleteTemplateConfirmMessage"), {templateName});
    OverlayDialogHelper::ShowConfirmationDialog(
        Res("DeleteTemplateConfirmTitle"), message, [dbInterface, templateName, finish, answered](bool yes) {
            // The answer counts once, even if the panel reports it twice.
            if (*answered) return;
            *answered = true;
            s_deletePending.remove(templateName);
            if (!yes) return finish();
            try {
                // The row is looked up after the answer, not before the question, so a template
                // that was removed or renamed meanwhile is simply not found and nothing is
                // deleted.
                const std::optional<DataRow> row =
                    FindExact(dbInterface->GetTemplates(templateName), templateName);
                if (row) dbInterface->DeleteTemplate(row->Value(QStringLiteral("TemplateId")).toInt());
            } catch (...) {
                // The error dialog receives finish, so returning without calling it here keeps
                // done from running a second time.
                LocalizedException::ShowError(std::current_exception(), nullptr,
                                              QStringLiteral("ErrorDialogTitle"), finish);
                return;
            }
            finish();
        });
}
