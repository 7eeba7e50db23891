#include <QPointer>

#include <algorithm>
#include <memory>

#include "accounts/AccountSelectorViewModel.h"
#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/CsvImportPanelViewModel.h"
#include "services/AccountHierarchy.h"
#include "services/CsvAutoDetector.h"
#include "services/ImportProfileOps.h"
#include "services/SqliteImportDataAccess.h"

// The CSV import dialog's bank accounts and profiles: detection of a chosen statement, the
// account's own profile, the question about an account of another IBAN, and the settings as a
// profile.

// ---- Accounts and profiles ----

void CsvImportPanelViewModel::LoadBankAccounts()
{
    _bankAccounts.clear();
    _bankAccountSelectorVM = new AccountSelectorViewModel({}, this);
    _bankAccountSelectorVM->SetAutoSelectFirst(false);
    _bankAccountSelectorVM->SetBookableRequired(true);
    connect(_bankAccountSelectorVM, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name != QLatin1String("SelectedParentAccount") || _syncingBankAccount) return;
        _syncingBankAccount = true;
        const AccountViewModel *picked = _bankAccountSelectorVM->SelectedParentAccount();
        std::optional<ImportAccountItem> match;
        if (picked)
            for (const ImportAccountItem &item : _bankAccounts)
                if (item.AccountId == picked->Id()) {
                    match = item;
                    break;
                }
        SetSelectedBankAccount(match);
        _syncingBankAccount = false;
        BankAccountPicked();
    });
    if (!_dbInterface) return;
    try {
        auto tree = std::make_shared<AccountTree>(AccountHierarchy::Build(_dbInterface->GetAllAccounts()));
        // The picker and the list of bank accounts show the same accounts with the same paths.
        for (const AccountPathItem &account : AccountHierarchy::BookablePaths(*tree, AccountTyp::Asset))
            _bankAccounts.append(ImportAccountItem{account.Id, account.Name, account.Path});
        _bankAccountSelectorVM->SetParentAccounts(std::move(tree));
        _bankAccountSelectorVM->SetAllowedAccountTypes({AccountTyp::Asset});
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvAccountsLoadError", {ExceptionMessage(e)}));
    }
}

void CsvImportPanelViewModel::LoadProfiles()
{
    _profiles.clear();
    if (!_importDataAccess) return;
    try {
        _profiles = _importDataAccess->GetAllProfiles();
    } catch (const std::exception &e) {
        // The dialog still works without profiles; the user learns why none are offered.
        SetStatus(Text("ImportCsvProfilesLoadError", {ExceptionMessage(e)}));
    }
    Raise(QStringLiteral("Profiles"));
}

void CsvImportPanelViewModel::UpdateShowProfileSelector()
{
    bool show = false;
    if (_selectedBankAccount) {
        const auto n = std::count_if(_profiles.begin(), _profiles.end(), [this](const ImportProfile &p) {
            return p.AccountId == _selectedBankAccount->AccountId;
        });
        show = n > 1;
    }
    SetFlag(_showProfileSelector, show, QStringLiteral("ShowProfileSelector"));
}

void CsvImportPanelViewModel::UpdateCanSaveProfile()
{
    SetFlag(_canSaveProfile, !_profileName.trimmed().isEmpty() && _selectedBankAccount.has_value(),
            QStringLiteral("CanSaveProfile"));
}

void CsvImportPanelViewModel::AutoDetectSettings()
{
    _suppressLivePreview = true;
    // A second statement in the same dialog starts from nothing the previous one chose: its
    // account, its profile and its columns. An account picked before the first file stays.
    const bool nextFile = _fileChosenBefore;
    try {
        const CsvAutoDetectResult detected = CsvAutoDetector::DetectBytes(StatementBytes());
        // Only a statement that could be read counts (a path typed letter by letter passes folders).
        _fileChosenBefore = true;
        _lastDetected = detected;
        _proposedProfileName.clear();
        _profileSavedDuringSession = false;
        if (nextFile) SetSelectedBankAccount(std::nullopt);
        TakeProfile(std::nullopt);
        ApplyDetectedSettings(detected);
        const QString iban = detected.DetectedIban ? *detected.DetectedIban : QString();
        Set(_detectedIban, iban, QStringLiteral("DetectedIban"));
        if (!iban.isEmpty()) {
            SetStatus(Text("ImportCsvIbanDetected", {iban}));
            // The IBAN names the account: only its own profile is used, never one of another
            // account that merely shares the format.
            std::optional<ImportProfile> byIban;
            if (_importDataAccess) byIban = _importDataAccess->GetProfileByIban(iban);
            if (byIban)
                for (const ImportAccountItem &item : _bankAccounts)
                    if (item.AccountId == byIban->AccountId) SetSelectedBankAccount(item);
            if (_selectedBankAccount && byIban && _selectedBankAccount->AccountId == byIban->AccountId)
                TakeProfile(byIban);
            else if (_selectedBankAccount)
                TakeProfile(ImportProfileOps::OwnProfileOf(_profiles, _selectedBankAccount->AccountId, iban,
                                                           _lastDetected));
            else if (const std::optional<ImportProfile> byFormat =
                         ImportProfileOps::FindByFormat(_profiles, detected, iban))
                _proposedProfileName = byFormat->ProfileName;
        } else if (_selectedBankAccount) {
            TakeProfile(ImportProfileOps::OwnProfileOf(_profiles, _selectedBankAccount->AccountId, QString(),
                                                       _lastDetected));
            SetStatus(_selectedProfile
                          ? Text("ImportCsvProfileMatchedByFormat", {_selectedProfile->ProfileName})
                          : Text("ImportCsvDetectedSettings"));
        } else if (const std::optional<ImportProfile> byFormat =
                       ImportProfileOps::FindByFormat(_profiles, detected)) {
            // Without an IBAN the format only proposes: the user picks the account.
            _proposedProfileName = byFormat->ProfileName;
            SetStatus(Text("ImportCsvProfileProposedByFormat", {_proposedProfileName}));
        } else {
            SetStatus(Text("ImportCsvDetectedSettings"));
        }
    } catch (const std::exception &e) {
        _suppressLivePreview = false;
        // The refresh fails the same way: it empties the preview of the previous file, so
        // that nothing stale can be imported, and shows the error.
        UpdateCanPreview();
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        return;
    }
    _suppressLivePreview = false;
    UpdateCanPreview();
    // An account picked before the file may belong to another IBAN.
    if (_selectedBankAccount && !_selectedProfile) ConfirmAccountForStatement();
}

void CsvImportPanelViewModel::ApplyDetectedSettings(const CsvAutoDetectResult &detected)
{
    const bool suppress = _suppressLivePreview;
    _suppressLivePreview = true;
    SetSeparator(QString(detected.Separator));
    SetDateFormat(detected.DateFormat);
    SetDecimalMark(QString(detected.DecimalMark));
    SetSkipLines(detected.SkipLines);
    SetEncoding(detected.Encoding.isEmpty() ? QStringLiteral("UTF-8") : detected.Encoding.toUpper());
    Set(_dateFormatAmbiguous, detected.DateFormatAmbiguous, QStringLiteral("DateFormatAmbiguous"));
    ImportProfile p;
    ImportProfileOps::ApplyColumnMappings(p, detected.ColumnMappings);
    _columns = ColumnSet::Of(p);
    _suppressLivePreview = suppress;
}

void CsvImportPanelViewModel::TakeProfile(const std::optional<ImportProfile> &profile)
{
    const bool hadProfile = _selectedProfile.has_value();
    const bool suppress = _suppressProfileApply;
    _suppressProfileApply = true;
    SetSelectedProfile(profile);
    _suppressProfileApply = suppress;
    if (!profile) {
        if (!hadProfile) return;
        SetProfileName(!_selectedBankAccount                        ? QString()
                       : _selectedBankAccount->AccountPath.isNull() ? _selectedBankAccount->DisplayName
                                                                    : _selectedBankAccount->AccountPath);
        // What the dropped profile set goes with it: the statement is read as detected.
        if (_lastDetected) {
            ApplyDetectedSettings(*_lastDetected);
            UpdateLivePreview();
        }
        return;
    }
    // Chosen by the program, the profile keeps the file's own encoding; a profile of another
    // format keeps only its name, account and rules.
    if (_lastDetected && ImportProfileOps::MatchesFormat(*profile, *_lastDetected, false))
        ApplyProfile(*profile, true);
    else
        SetProfileName(profile->ProfileName);
}

void CsvImportPanelViewModel::BankAccountPicked()
{
    if (!_selectedBankAccount) {
        if (_selectedProfile) TakeProfile(std::nullopt);
        return;
    }
    if (_selectedProfile && _selectedProfile->AccountId == _selectedBankAccount->AccountId) return;
    TakeProfile(ImportProfileOps::OwnProfileOf(_profiles, _selectedBankAccount->AccountId, _detectedIban,
                                               _lastDetected));
    if (!_selectedProfile) ConfirmAccountForStatement();
}

void CsvImportPanelViewModel::ConfirmAccountForStatement()
{
    if (_detectedIban.isEmpty() || !_selectedBankAccount) return;
    const ImportAccountItem account = *_selectedBankAccount;
    // The statement's IBAN may be known as another account's, or the account's profiles may
    // all be of another IBAN: either way the user is asked before the account is used.
    QString message;
    std::optional<ImportProfile> byIban;
    if (_importDataAccess) byIban = _importDataAccess->GetProfileByIban(_detectedIban);
    if (byIban && byIban->AccountId != account.AccountId) {
        QString owner = byIban->ProfileName;
        for (const ImportAccountItem &item : _bankAccounts)
            if (item.AccountId == byIban->AccountId)
                owner = item.AccountPath.isNull() ? item.DisplayName : item.AccountPath;
        message = Text("ImportCsvIbanOfOtherAccountMessage", {_detectedIban, owner, AccountName(account)});
    } else {
        for (const ImportProfile &p : _profiles)
            if (p.AccountId == account.AccountId && ImportProfileOps::IsOfOtherIban(p, _detectedIban)) {
                message = Text("ImportCsvAccountOfOtherIbanMessage",
                               {_detectedIban, AccountName(account), p.ProfileName, p.BankAccountNumber});
                break;
            }
    }
    if (message.isEmpty()) return;
    const int accountId = account.AccountId;
    const QPointer<CsvImportPanelViewModel> self(this);
    // Return clears the account: only a deliberate "yes" imports into it.
    OverlayDialogHelper::ShowCautiousConfirmationDialog(
        Text("ImportCsvOtherIbanTitle"), message, [self, accountId](bool yes) {
            if (!self || yes || !self->_selectedBankAccount ||
                self->_selectedBankAccount->AccountId != accountId)
                return;
            self->SetSelectedBankAccount(std::nullopt);
            self->BankAccountPicked();
        });
}

QString CsvImportPanelViewModel::AccountName(const ImportAccountItem &item)
{
    return item.AccountPath.isNull() ? item.DisplayName : item.AccountPath;
}

int CsvImportPanelViewModel::OwnedProfileId() const
{
    // Settings are never saved into a profile of another account or of another IBAN.
    return _selectedProfile && _selectedBankAccount &&
                   _selectedProfile->AccountId == _selectedBankAccount->AccountId &&
                   !ImportProfileOps::IsOfOtherIban(*_selectedProfile, _detectedIban)
               ? _selectedProfile->ProfileId
               : 0;
}

void CsvImportPanelViewModel::ApplyProfile(const ImportProfile &profile, bool keepEncoding)
{
    _suppressLivePreview = true;
    SetSeparator(QString(profile.Separator));
    if (!keepEncoding) SetEncoding(profile.EncodingName);
    SetDateFormat(profile.DateFormat);
    SetDecimalMark(QString(profile.DecimalMark));
    SetSkipLines(profile.SkipLines);
    _columns = ColumnSet::Of(profile);
    // The bank account first: choosing it proposes the account's path as the name, and the
    // profile keeps its own name.
    for (const ImportAccountItem &item : _bankAccounts)
        if (item.AccountId == profile.AccountId) SetSelectedBankAccount(item);
    SetProfileName(profile.ProfileName);
    _suppressLivePreview = false;
    UpdateLivePreview();
}

ImportProfile CsvImportPanelViewModel::BuildProfileFromCurrentSettings() const
{
    ImportProfile p;
    p.ProfileId = OwnedProfileId();
    p.ProfileName = _profileName;
    p.AccountId = _selectedBankAccount ? _selectedBankAccount->AccountId : -1;
    // A statement without an IBAN leaves the profile's own IBAN as it is.
    p.BankAccountNumber =
        _detectedIban.isEmpty() && p.ProfileId > 0 ? _selectedProfile->BankAccountNumber : _detectedIban;
    p.Separator = _separator.isEmpty() ? QLatin1Char(';') : _separator.at(0);
    p.EncodingName = _encoding;
    p.DateFormat = _dateFormat;
    p.DecimalMark = _decimalMark.isEmpty() ? QLatin1Char(',') : _decimalMark.at(0);
    p.SkipLines = _skipLines;
    _columns.CopyTo(p);
    return p;
}
