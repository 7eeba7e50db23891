#include "import/CsvImportPanelViewModel.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "accounts/AccountSelectorViewModel.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/MessageBus.h"
#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/CsvPreviewTableModel.h"
#include "mvvm/Command.h"
#include "services/AccountHierarchy.h"
#include "services/CsvAutoDetector.h"
#include "services/CsvColumnAnalysis.h"
#include "services/CsvFileReader.h"
#include "services/CsvImportStatus.h"
#include "services/IStorageProvider.h"
#include "services/ImportProfileOps.h"
#include "services/SqliteImportDataAccess.h"

namespace {

constexpr CsvColumnRole ColumnRoles[6] = {CsvColumnRole::Date,           CsvColumnRole::Amount,
                                          CsvColumnRole::NegativeAmount, CsvColumnRole::Text,
                                          CsvColumnRole::VoucherID,      CsvColumnRole::Recipient};

std::size_t RoleSlot(CsvColumnRole role)
{
    for (std::size_t i = 0; i < 6; ++i)
        if (ColumnRoles[i] == role) return i;
    return 0;
}

bool IsExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

CsvImportPanelViewModel::CsvImportPanelViewModel(SQLiteDatabaseInterface *dbInterface, QObject *parent)
    : ViewModelBase(parent), _dbInterface(dbInterface), _selectedSeparatorItem(SeparatorItem::All().front()),
      _selectedDecimalMarkItem(DecimalMarkItem::All().front())
{
    _previewModel = new CsvPreviewTableModel(this);
    if (_dbInterface) {
        _importDataAccess = std::make_unique<SqliteImportDataAccess>(*_dbInterface);
        _importDataAccess->EnsureImportTablesExist();
        _engine = std::make_unique<CsvImportEngine>(_importDataAccess.get());
        // Entries made elsewhere change what counts as imported before.
        MessageBus::Current().Listen<TableChangedEvent>(this, [this](const TableChangedEvent &e) {
            if (e.IsTable(Defs::TableTransactions) && _importDataAccess)
                _importDataAccess->InvalidateLookups();
        });
    }
    LoadBankAccounts();
    LoadProfiles();
    _browseCommand = Command::Create(this, [this] {
        if (!_storageProvider) return;
        _storageProvider->OpenFilePicker(
            Text("ImportCsvSelectFile"),
            {{Text("FileTypeCsv"), {QStringLiteral("*.csv"), QStringLiteral("*.txt")}},
             IStorageProvider::AllFiles()},
            this, [this](const QStringList &files) {
                if (!files.isEmpty()) SetFilePath(files.front());
            });
    });
    _importCommand = Command::Create(
        this, [this] { ExecuteImport(); }, [this] { return _canImport; });
    _importCommand->ObserveProperties(this, {QStringLiteral("CanImport")});
    _saveProfileCommand = Command::Create(
        this, [this] { ExecuteSaveProfile(); }, [this] { return _canSaveProfile; });
    _saveProfileCommand->ObserveProperties(this, {QStringLiteral("CanSaveProfile")});
    _deleteProfileCommand = Command::Create(
        this, [this] { ExecuteDeleteProfile(); }, [this] { return _canDeleteProfile; });
    _deleteProfileCommand->ObserveProperties(this, {QStringLiteral("CanDeleteProfile")});
    _toggleDetailsCommand = Command::Create(this, [this] { SetIsDetailsExpanded(!_isDetailsExpanded); });
    _cancelCommand = Command::Create(this, [this] { emit Cancelled(); });
    _closeCommand = Command::Create(this, [this] { emit Cancelled(); });
    // The watches run once at installation.
    UpdateCanPreview();
    UpdateCanSaveProfile();
    UpdateShowProfileSelector();
}

CsvImportPanelViewModel::~CsvImportPanelViewModel() = default;

QString CsvImportPanelViewModel::Text(const char *key, const QVariantList &args)
{
    const QString format = General::GetResource(QString::fromUtf8(key));
    return args.isEmpty() ? format : CompositeFormatter::Format(format, args);
}

QAbstractItemModel *CsvImportPanelViewModel::PreviewSource() const
{
    return _hasPreviewSource ? _previewModel : nullptr;
}

// ---- Setters ----

void CsvImportPanelViewModel::SetFilePath(const QString &path)
{
    const bool exists = IsExistingFile(path);
    if (exists) _suppressLivePreview = true;
    Set(_filePath, path, QStringLiteral("FilePath"));
    if (exists) {
        SetFlag(_showImportButton, true, QStringLiteral("ShowImportButton"));
        SetFlag(_showCloseButton, false, QStringLiteral("ShowCloseButton"));
        SetFlag(_isImporting, false, QStringLiteral("IsImporting"));
        Set(_importedCount, 0, QStringLiteral("ImportedCount"));
        Set(_skippedCount, 0, QStringLiteral("SkippedCount"));
        Set(_failedCount, 0, QStringLiteral("FailedCount"));
        _importedLineNumbers.reset();
        _statementBytes.reset();
        AutoDetectSettings();
    } else {
        UpdateCanPreview();
    }
}

void CsvImportPanelViewModel::SetSeparator(const QString &value)
{
    Set(_separator, value, QStringLiteral("Separator"));
    if (value.isEmpty()) return;
    for (const SeparatorItem &item : SeparatorItems())
        if (item.Value == value.at(0)) {
            if (item.Value != _selectedSeparatorItem.Value) {
                _selectedSeparatorItem = item;
                Raise(QStringLiteral("SelectedSeparatorItem"));
                UpdateLivePreview();
            }
            break;
        }
}

void CsvImportPanelViewModel::SetSelectedSeparatorItem(const SeparatorItem &item)
{
    _separator = QString(item.Value);
    const bool changed = item.Value != _selectedSeparatorItem.Value;
    _selectedSeparatorItem = item;
    Raise(QStringLiteral("Separator"));
    if (changed) {
        Raise(QStringLiteral("SelectedSeparatorItem"));
        UpdateLivePreview();
    }
}

void CsvImportPanelViewModel::SetDecimalMark(const QString &value)
{
    Set(_decimalMark, value, QStringLiteral("DecimalMark"));
    if (value.isEmpty()) return;
    for (const DecimalMarkItem &item : DecimalMarkItems())
        if (item.Value == value.at(0)) {
            if (item.Value != _selectedDecimalMarkItem.Value) {
                _selectedDecimalMarkItem = item;
                Raise(QStringLiteral("SelectedDecimalMarkItem"));
                UpdateLivePreview();
            }
            break;
        }
}

void CsvImportPanelViewModel::SetSelectedDecimalMarkItem(const DecimalMarkItem &item)
{
    _decimalMark = QString(item.Value);
    const bool changed = item.Value != _selectedDecimalMarkItem.Value;
    _selectedDecimalMarkItem = item;
    Raise(QStringLiteral("DecimalMark"));
    if (changed) {
        Raise(QStringLiteral("SelectedDecimalMarkItem"));
        UpdateLivePreview();
    }
}

void CsvImportPanelViewModel::SetSkipLines(int value)
{
    if (Set(_skipLines, value, QStringLiteral("SkipLines"))) UpdateLivePreview();
}

void CsvImportPanelViewModel::SetProfileName(const QString &value)
{
    if (Set(_profileName, value, QStringLiteral("ProfileName"))) UpdateCanSaveProfile();
}

void CsvImportPanelViewModel::SetIsDetailsExpanded(bool value)
{
    if (Set(_isDetailsExpanded, value, QStringLiteral("IsDetailsExpanded")))
        Raise(QStringLiteral("DetailsToggleText"));
}

QString CsvImportPanelViewModel::DetailsToggleText() const
{
    return Text(_isDetailsExpanded ? "ImportCsvDetailsCollapse" : "ImportCsvDetailsExpand");
}

void CsvImportPanelViewModel::SetSelectedBankAccount(const std::optional<ImportAccountItem> &item)
{
    const bool changed = (item.has_value() != _selectedBankAccount.has_value()) ||
                         (item && _selectedBankAccount && item->AccountId != _selectedBankAccount->AccountId);
    _selectedBankAccount = item;
    if (!changed) return;
    Raise(QStringLiteral("SelectedBankAccount"));
    // Choosing an account names the profile after it; applying or matching a profile does not
    // come through here with a different name afterwards (ApplyProfile sets its own name last).
    if (item) SetProfileName(item->AccountPath.isNull() ? item->DisplayName : item->AccountPath);
    if (!_syncingBankAccount && _bankAccountSelectorVM) {
        _syncingBankAccount = true;
        if (item)
            _bankAccountSelectorVM->SelectAccountById(item->AccountId);
        else
            _bankAccountSelectorVM->ClearSelection();
        _syncingBankAccount = false;
    }
    UpdateCanPreview();
    UpdateCanSaveProfile();
    UpdateShowProfileSelector();
}

void CsvImportPanelViewModel::SelectBankAccountById(int accountId)
{
    for (const ImportAccountItem &item : _bankAccounts)
        if (item.AccountId == accountId) {
            SetSelectedBankAccount(item);
            BankAccountPicked();
            return;
        }
    SetSelectedBankAccount(std::nullopt);
    BankAccountPicked();
}

void CsvImportPanelViewModel::SetSelectedProfile(const std::optional<ImportProfile> &profile)
{
    _selectedProfile = profile;
    Raise(QStringLiteral("SelectedProfile"));
    Raise(QStringLiteral("CurrentProfileId"));
    SetFlag(_canDeleteProfile, profile && profile->ProfileId > 0, QStringLiteral("CanDeleteProfile"));
    if (profile && profile->ProfileId >= 1 && !_suppressProfileApply) ApplyProfile(*profile);
}

QList<ColumnMappingItem> &CsvImportPanelViewModel::Items(CsvColumnRole role)
{
    return _columnItems[RoleSlot(role)];
}

std::optional<ColumnMappingItem> &CsvImportPanelViewModel::Selection(CsvColumnRole role)
{
    return _selectedColumns[RoleSlot(role)];
}

std::optional<int> CsvImportPanelViewModel::ColumnInUse(CsvColumnRole role) const
{
    switch (role) {
    case CsvColumnRole::Date:
        return _columns.ColDate;
    case CsvColumnRole::Amount:
        return _columns.ColAmount;
    case CsvColumnRole::NegativeAmount:
        return _columns.ColNegativeAmount;
    case CsvColumnRole::Text:
        return _columns.ColText;
    case CsvColumnRole::VoucherID:
        return _columns.ColVoucherID;
    case CsvColumnRole::Recipient:
        return _columns.ColRecipient;
    default:
        return std::nullopt;
    }
}

const QList<ColumnMappingItem> &CsvImportPanelViewModel::ColumnItems(CsvColumnRole role) const
{
    return _columnItems[RoleSlot(role)];
}

const std::optional<ColumnMappingItem> &CsvImportPanelViewModel::SelectedColumn(CsvColumnRole role) const
{
    return _selectedColumns[RoleSlot(role)];
}

void CsvImportPanelViewModel::SetSelectedColumn(CsvColumnRole role,
                                                const std::optional<ColumnMappingItem> &item)
{
    Selection(role) = item;
    Raise(QStringLiteral("SelectedColumn"));
    SyncColumnMappingsFromComboBoxes();
}

const QByteArray &CsvImportPanelViewModel::StatementBytes()
{
    if (!_statementBytes) {
        ++_fileReads;
        _statementBytes = CsvFileReader::ReadBytes(_filePath);
    }
    return *_statementBytes;
}

void CsvImportPanelViewModel::SetStatus(const QString &message)
{
    Set(_statusMessage, message, QStringLiteral("StatusMessage"));
}

void CsvImportPanelViewModel::SetStatusDetail(const QString &message)
{
    Set(_statusDetailMessage, message, QStringLiteral("StatusDetailMessage"));
}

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
    OverlayDialogHelper::ShowConfirmationDialog(Text("ImportCsvOtherIbanTitle"), message,
                                                [self, accountId](bool yes) {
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

// ---- Live preview ----

void CsvImportPanelViewModel::UpdateCanPreview()
{
    SetFlag(_canPreview, IsExistingFile(_filePath) && _selectedBankAccount.has_value(),
            QStringLiteral("CanPreview"));
    UpdateLivePreview();
}

void CsvImportPanelViewModel::UpdateLivePreview()
{
    if (_suppressLivePreview || _insideUpdateLivePreview) return;
    _insideUpdateLivePreview = true;
    UpdateLivePreviewCore();
}

void CsvImportPanelViewModel::UpdateLivePreviewCore()
{
    // Clears _insideUpdateLivePreview on every way out, also after the deferred part.
    _previewRows.clear();
    _previewRawRows.clear();
    _previewColumnTitles.clear();
    _hasPreviewSource = false;
    _previewModel->Clear();
    Raise({QStringLiteral("PreviewRows"), QStringLiteral("PreviewRawRows"), QStringLiteral("PreviewSource")});
    SetFlag(_hasLivePreview, false, QStringLiteral("HasLivePreview"));
    SetFlag(_canImport, false, QStringLiteral("CanImport"));
    if (Set(_duplicateCount, 0, QStringLiteral("DuplicateCount"))) Raise(QStringLiteral("HasDuplicates"));
    SetStatusDetail(QStringLiteral(""));
    _validRowCount = 0;
    _lastParsed.reset();
    _voucherSourceCol.reset();
    if (!IsExistingFile(_filePath)) {
        _insideUpdateLivePreview = false;
        return;
    }
    try {
        const ImportProfile profile = BuildProfileFromCurrentSettings();
        // The decoded text goes once it is split: the lines share nothing with it.
        const QStringList lines = CsvParser::SplitLines(
            CsvFileReader::Decode(StatementBytes(), ImportProfileOps::GetEncoding(profile)));
        QStringList header;
        for (int i = 0; i < _skipLines && i < lines.size(); ++i)
            if (!lines.at(i).trimmed().isEmpty()) header.append(lines.at(i));
        Set(_headerText, header.join(QLatin1Char('\n')), QStringLiteral("HeaderText"));
        _lastParsed = CsvParser::ParseLines(lines, ImportProfileOps::ToCsvParseConfig(profile));
        const CsvParseResult &parsed = *_lastParsed;
        if (parsed.Rows.empty()) {
            SetFlag(_hasLivePreview, !header.isEmpty(), QStringLiteral("HasLivePreview"));
            // Replaces what detection said: nothing in this file matched or can be imported.
            const bool blank = std::all_of(lines.begin(), lines.end(),
                                           [](const QString &l) { return l.trimmed().isEmpty(); });
            SetStatus(Text(blank ? "ImportCsvFileEmpty" : "ImportCsvNoTransactionLines"));
            _insideUpdateLivePreview = false;
            return;
        }
        BuildColumnMappingItems(parsed);
        const std::size_t shown = std::min<std::size_t>(parsed.Rows.size(), MaxPreviewRows);
        for (std::size_t r = 0; r < shown; ++r) {
            const CsvRow &row = parsed.Rows[r];
            QStringList fields;
            for (const QString &f : row.Fields)
                fields.append(CsvImportEngine::NormalizeWhitespace(CsvParser::TrimField(f)));
            CsvPreviewRow preview(fields);
            if (_voucherSourceCol) {
                const QString voucher = CsvColumnAnalysis::RowVoucher(fields, *_voucherSourceCol);
                if (!voucher.isEmpty()) preview.VirtualFields.insert(QStringLiteral("voucher"), voucher);
            }
            _previewRawRows.push_back(std::move(preview));
        }
        const int columns = std::min(parsed.ColumnCount, MaxPreviewColumns);
        for (int i = 0; i < columns; ++i)
            _previewColumnTitles.append(CsvColumnAnalysis::Caption(parsed, i));
        if (_voucherSourceCol) _previewColumnTitles.append(Text("ImportCsvVoucherPreviewColumn"));
        _previewModel->Reset(_previewColumnTitles, _previewRawRows, _voucherSourceCol.has_value());
        _hasPreviewSource = true;
        Raise({QStringLiteral("PreviewRawRows"), QStringLiteral("PreviewSource")});
        for (std::size_t r = 0; r < shown; ++r)
            _previewRows.push_back(MappedPreviewRow(parsed.Rows[r], profile));
        Raise(QStringLiteral("PreviewRows"));
        SetFlag(_hasLivePreview, true, QStringLiteral("HasLivePreview"));
        UpdateCanImport();
        if (parsed.Rows.size() > 100) {
            SetStatus(Text("ImportCsvAnalyzing", {static_cast<qlonglong>(parsed.Rows.size())}));
            // Let the status be drawn before the counts over the whole file run.
            QTimer::singleShot(1, this, [this, profile] { FinishLivePreview(profile); });
            return;
        }
        FinishLivePreview(profile);
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        SetStatusDetail(QStringLiteral(""));
        _insideUpdateLivePreview = false;
    }
}

void CsvImportPanelViewModel::FinishLivePreview(const ImportProfile &profile)
{
    try {
        if (_lastParsed) UpdateStatusMessages(*_lastParsed, profile);
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        SetStatusDetail(QStringLiteral(""));
    }
    _insideUpdateLivePreview = false;
}

ImportPreviewRow CsvImportPanelViewModel::MappedPreviewRow(const CsvRow &row,
                                                           const ImportProfile &profile) const
{
    ImportPreviewRow preview;
    const LineExtractionResult r = CsvImportEngine::ExtractLine(row, profile);
    if (r.Success && r.Line) {
        preview.LineNumber = r.Line->LineNumber;
        preview.DateStr = r.Line->Date.isValid()
                              ? QLocale().toString(r.Line->Date, General::GetLocalizedShortDateFormat())
                              : QStringLiteral("?");
        preview.AmountStr = General::FormatMoney(r.Line->Amount);
        preview.Text = r.Line->Text;
        preview.VoucherStr = r.Line->VoucherID.isNull() ? QStringLiteral("") : r.Line->VoucherID;
    } else {
        preview.LineNumber = row.LineNumber;
        preview.DateStr = QStringLiteral("?");
        preview.AmountStr = QStringLiteral("?");
        preview.Text = CsvColumnAnalysis::Cut(row.RawLine, 80);
        preview.Action = CsvImportStatus::ProblemText(r.Problem, r.ProblemCells);
    }
    return preview;
}

void CsvImportPanelViewModel::BuildColumnMappingItems(const CsvParseResult &parsed)
{
    _syncingColumnMappings = true;
    const std::vector<CsvColumnInfo> columns =
        CsvColumnAnalysis::Analyze(parsed, _decimalMark.isEmpty() ? QLatin1Char(',') : _decimalMark.at(0));
    // Every box offers every column: what detection or a profile chose is always on display
    // and can be corrected, also a sparse credit column or amounts a sample cannot read.
    for (QList<ColumnMappingItem> &list : _columnItems) {
        list = {ColumnMappingItem::None()};
        for (const CsvColumnInfo &column : columns)
            list.append(ColumnMappingItem{column.DisplayName(), CsvColumnRole::Ignore, column.ColumnIndex});
    }
    _voucherSourceCol = CsvColumnAnalysis::DetectVoucherSourceColumn(parsed);
    std::optional<ColumnMappingItem> virtualItem;
    if (_voucherSourceCol) {
        virtualItem = ColumnMappingItem{
            Text("ImportCsvVirtualVoucher", {CsvColumnAnalysis::VoucherExample(parsed, *_voucherSourceCol)}),
            CsvColumnRole::Ignore, -1};
        Items(CsvColumnRole::VoucherID).append(*virtualItem);
    }
    // A column beyond the file's (a profile of a wider statement) gets an entry of its own, so
    // that the box never shows "(None)" while the import uses a column.
    auto find = [&parsed](QList<ColumnMappingItem> &list, const std::optional<int> &index) {
        if (!index) return list.front();
        for (const ColumnMappingItem &i : list)
            if (i.ColumnIndex == index) return i;
        list.append(
            ColumnMappingItem{CsvColumnAnalysis::Caption(parsed, *index), CsvColumnRole::Ignore, index});
        return list.back();
    };
    for (std::size_t s = 0; s < 6; ++s) {
        const CsvColumnRole role = ColumnRoles[s];
        const std::optional<int> used = ColumnInUse(role);
        _selectedColumns[s] = role == CsvColumnRole::VoucherID && !used && virtualItem
                                  ? *virtualItem
                                  : find(_columnItems[s], used);
    }
    // A signed amount column needs no debit column; a debit column in use stays on display.
    const bool debitNeeded =
        !CsvColumnAnalysis::HasBothSigns(columns, _columns.ColAmount) || _columns.ColNegativeAmount;
    SetFlag(_isDebitColumnEnabled, debitNeeded, QStringLiteral("IsDebitColumnEnabled"));
    Set(_debitColumnTooltip, debitNeeded ? QString() : Text("ImportCsvDebitDisabled"),
        QStringLiteral("DebitColumnTooltip"));
    Raise({QStringLiteral("ColumnItems"), QStringLiteral("SelectedColumn")});
    _syncingColumnMappings = false;
}

void CsvImportPanelViewModel::SyncColumnMappingsFromComboBoxes()
{
    if (_syncingColumnMappings || _insideUpdateLivePreview) return;
    auto index = [this](CsvColumnRole role) -> std::optional<int> {
        const std::optional<ColumnMappingItem> &s = Selection(role);
        return s ? s->ColumnIndex : std::nullopt;
    };
    _columns.ColDate = index(CsvColumnRole::Date);
    _columns.ColAmount = index(CsvColumnRole::Amount);
    _columns.ColNegativeAmount = index(CsvColumnRole::NegativeAmount);
    _columns.ColText = index(CsvColumnRole::Text);
    _columns.ColRecipient = index(CsvColumnRole::Recipient);
    const std::optional<ColumnMappingItem> &voucher = Selection(CsvColumnRole::VoucherID);
    _columns.ColVoucherID = voucher && !voucher->IsVirtual() ? voucher->ColumnIndex : std::nullopt;
    UpdateMappedPreview();
}

void CsvImportPanelViewModel::UpdateMappedPreview()
{
    if (!_lastParsed || !_engine) return;
    _previewRows.clear();
    const ImportProfile profile = BuildProfileFromCurrentSettings();
    const std::size_t shown = std::min<std::size_t>(_lastParsed->Rows.size(), MaxPreviewRows);
    for (std::size_t r = 0; r < shown; ++r)
        _previewRows.push_back(MappedPreviewRow(_lastParsed->Rows[r], profile));
    Raise(QStringLiteral("PreviewRows"));
    UpdateCanImport();
    UpdateStatusMessages(*_lastParsed, profile);
}

void CsvImportPanelViewModel::UpdateCanImport()
{
    // Nothing to import until the counts say that a line can be read.
    SetFlag(_canImport,
            _selectedBankAccount && IsExistingFile(_filePath) && _columns.ColDate && _columns.ColAmount &&
                _columns.ColText && _hasLivePreview && _validRowCount > 0,
            QStringLiteral("CanImport"));
}

void CsvImportPanelViewModel::UpdateStatusMessages(const CsvParseResult &parsed, const ImportProfile &profile)
{
    const CsvPreviewCounts counts = CsvImportStatus::Count(_engine.get(), _importDataAccess.get(), parsed,
                                                           profile, _selectedBankAccount.has_value());
    if (Set(_duplicateCount, counts.Duplicates, QStringLiteral("DuplicateCount")))
        Raise(QStringLiteral("HasDuplicates"));
    _validRowCount = counts.Parseable;
    UpdateCanImport();
    // Import stays disabled for a reason the user can read.
    QString message = CsvImportStatus::Message(counts);
    if (counts.Rows > 0 && counts.Parseable == 0)
        message += u' ' + Text("ImportCsvNoValidRows");
    else if (!_selectedBankAccount)
        message += u' ' + Text("ImportCsvSelectBankAccount");
    SetStatus(message);
    SetStatusDetail(CsvImportStatus::Detail(counts, _detectedIban,
                                            _selectedBankAccount ? QString() : _proposedProfileName,
                                            _dateFormatAmbiguous));
}
