#include "import/CsvImportPanelViewModel.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "accounts/AccountSelectorViewModel.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/MessageBus.h"
#include "core/NumberParser.h"
#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "core/UserSettings.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/CsvPreviewTableModel.h"
#include "mvvm/Command.h"
#include "services/AccountHierarchy.h"
#include "services/CsvAutoDetector.h"
#include "services/CsvFileReader.h"
#include "services/IStorageProvider.h"
#include "services/ImportProfileOps.h"
#include "services/ImportRuleMatcher.h"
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

// A resource text with its placeholders filled in one pass.
QString Text(const char *key, const QVariantList &args = {})
{
    const QString format = General::GetResource(QString::fromUtf8(key));
    return args.isEmpty() ? format : CompositeFormatter::Format(format, args);
}

bool IsExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

const QRegularExpression &VoucherPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[A-Z]{2}/\\d{6,}"));
    return pattern;
}

QString Cut(const QString &text, int length)
{
    return text.size() > length ? text.left(length) + QChar(0x2026) : text;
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
            {{QStringLiteral("CSV Files"), {QStringLiteral("*.csv"), QStringLiteral("*.txt")}},
             {QStringLiteral("All Files"), {QStringLiteral("*")}}},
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
        const DataTable table = _dbInterface->GetAllAccounts();
        _bankAccountSelectorVM->SetParentAccounts(
            std::make_shared<AccountTree>(AccountHierarchy::Build(table)));
        _bankAccountSelectorVM->SetAllowedAccountTypes({AccountTyp::Asset});
        QHash<qint64, QPair<QString, qint64>> byId;
        for (const DataRow &row : table.Rows()) {
            const qint64 id = row.Value(Defs::A_AccountID).toLongLong();
            const QString name = row.IsNull(Defs::A_AccountName) ? QStringLiteral("")
                                                                 : row.Value(Defs::A_AccountName).toString();
            const qint64 parent =
                row.IsNull(Defs::A_ParentAccountID) ? 0 : row.Value(Defs::A_ParentAccountID).toLongLong();
            byId.insert(id, {name, parent});
        }
        for (const DataRow &row : table.Rows()) {
            if (row.Value(Defs::A_AccountType).toLongLong() != 1 ||
                row.Value(Defs::A_IsBookable).toLongLong() != 1)
                continue;
            const qint64 id = row.Value(Defs::A_AccountID).toLongLong();
            QStringList names;
            QSet<qint64> seen;
            for (qint64 at = id; at > 0 && byId.contains(at) && !seen.contains(at);
                 at = byId.value(at).second) {
                seen.insert(at);
                names.prepend(byId.value(at).first);
            }
            if (names.size() >= 2) names.removeFirst();
            ImportAccountItem item;
            item.AccountId = static_cast<int>(id);
            item.DisplayName = byId.value(id).first;
            item.AccountPath = names.join(QLatin1Char('.'));
            _bankAccounts.append(item);
        }
    } catch (const std::exception &e) {
        SetStatus(QStringLiteral("Error loading accounts: ") + ExceptionMessage(e));
    }
}

void CsvImportPanelViewModel::LoadProfiles()
{
    _profiles.clear();
    if (!_importDataAccess) return;
    try {
        _profiles = _importDataAccess->GetAllProfiles();
    } catch (...) {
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
    try {
        const CsvAutoDetectResult detected = CsvAutoDetector::DetectBytes(StatementBytes());
        SetSeparator(QString(detected.Separator));
        SetDateFormat(detected.DateFormat);
        SetDecimalMark(QString(detected.DecimalMark));
        SetSkipLines(detected.SkipLines);
        SetEncoding(detected.Encoding.isEmpty() ? QStringLiteral("UTF-8") : detected.Encoding.toUpper());
        Set(_dateFormatAmbiguous, detected.DateFormatAmbiguous, QStringLiteral("DateFormatAmbiguous"));
        if (!detected.ColumnMappings.empty()) {
            ImportProfile p;
            ImportProfileOps::ApplyColumnMappings(p, detected.ColumnMappings);
            ColDate = p.ColDate;
            ColAmount = p.ColAmount;
            ColNegativeAmount = p.ColNegativeAmount;
            ColText = p.ColText;
            ColVoucherID = p.ColVoucherID;
            ColRecipient = p.ColRecipient;
        }
        _lastDetected = detected;
        // A new statement starts without the previous one's profile, and without the account
        // that only the previous statement's IBAN had chosen.
        if (_accountFromDetection) SetSelectedBankAccount(std::nullopt);
        _accountFromDetection = false;
        _proposedProfileName.clear();
        TakeProfile(std::nullopt);
        if (detected.DetectedIban && !detected.DetectedIban->isEmpty()) {
            Set(_detectedIban, *detected.DetectedIban, QStringLiteral("DetectedIban"));
            SetStatus(Text("ImportCsvIbanDetected", {*detected.DetectedIban}));
            // The IBAN names the account: only its own profile is used, never one of another
            // account that merely shares the format.
            std::optional<ImportProfile> byIban;
            if (_importDataAccess) byIban = _importDataAccess->GetProfileByIban(*detected.DetectedIban);
            if (byIban) {
                for (const ImportAccountItem &item : _bankAccounts)
                    if (item.AccountId == byIban->AccountId) {
                        SetSelectedBankAccount(item);
                        _accountFromDetection = true;
                    }
                if (_selectedBankAccount && _selectedBankAccount->AccountId == byIban->AccountId)
                    TakeProfile(byIban);
            }
        } else {
            Set(_detectedIban, QStringLiteral(""), QStringLiteral("DetectedIban"));
            if (_selectedBankAccount) {
                TakeProfile(OwnProfileOf(_selectedBankAccount->AccountId));
                SetStatus(_selectedProfile
                              ? Text("ImportCsvProfileMatchedByFormat", {_selectedProfile->ProfileName})
                              : Text("ImportCsvDetectedSettings"));
            } else if (const std::optional<ImportProfile> byFormat = FindProfileByFormat(detected)) {
                // Without an IBAN the format only proposes: the user picks the account.
                _proposedProfileName = byFormat->ProfileName;
                SetStatus(Text("ImportCsvProfileProposedByFormat", {_proposedProfileName}));
            } else {
                SetStatus(Text("ImportCsvDetectedSettings"));
            }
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
}

bool CsvImportPanelViewModel::ProfileMatchesDetectedFormat(const ImportProfile &profile,
                                                           const CsvAutoDetectResult &detected,
                                                           bool compareSkipLines)
{
    return profile.Separator == detected.Separator && profile.DecimalMark == detected.DecimalMark &&
           profile.DateFormat.compare(detected.DateFormat, Qt::CaseInsensitive) == 0 &&
           (!compareSkipLines || profile.SkipLines == detected.SkipLines);
}

std::optional<ImportProfile>
CsvImportPanelViewModel::FindProfileByFormat(const CsvAutoDetectResult &detected) const
{
    if (!_importDataAccess) return std::nullopt;
    for (const ImportProfile &p : _profiles)
        if (ProfileMatchesDetectedFormat(p, detected)) return p;
    return std::nullopt;
}

std::optional<ImportProfile> CsvImportPanelViewModel::OwnProfileOf(int accountId) const
{
    const ImportProfile *byFormat = nullptr;
    for (const ImportProfile &p : _profiles) {
        if (p.AccountId != accountId) continue;
        if (!_detectedIban.isEmpty() && QString(p.BankAccountNumber).remove(QLatin1Char(' ')) ==
                                            QString(_detectedIban).remove(QLatin1Char(' ')))
            return p;
        // The account's own profile may hold the user's correction of the skipped lines.
        if (!byFormat && _lastDetected && ProfileMatchesDetectedFormat(p, *_lastDetected, false))
            byFormat = &p;
    }
    return byFormat ? std::optional<ImportProfile>(*byFormat) : std::nullopt;
}

void CsvImportPanelViewModel::TakeProfile(const std::optional<ImportProfile> &profile)
{
    const bool hadProfile = _selectedProfile.has_value();
    const bool suppress = _suppressProfileApply;
    _suppressProfileApply = true;
    SetSelectedProfile(profile);
    _suppressProfileApply = suppress;
    if (!profile) {
        if (hadProfile)
            SetProfileName(!_selectedBankAccount                        ? QString()
                           : _selectedBankAccount->AccountPath.isNull() ? _selectedBankAccount->DisplayName
                                                                        : _selectedBankAccount->AccountPath);
        return;
    }
    // Chosen by the program, the profile keeps the file's own encoding; a profile of another
    // format keeps only its name, account and rules.
    if (_lastDetected && ProfileMatchesDetectedFormat(*profile, *_lastDetected, false))
        ApplyProfile(*profile, true);
    else
        SetProfileName(profile->ProfileName);
}

void CsvImportPanelViewModel::BankAccountPicked()
{
    _accountFromDetection = false;
    if (!_selectedBankAccount) {
        if (_selectedProfile) TakeProfile(std::nullopt);
        return;
    }
    if (_selectedProfile && _selectedProfile->AccountId == _selectedBankAccount->AccountId) return;
    TakeProfile(OwnProfileOf(_selectedBankAccount->AccountId));
}

int CsvImportPanelViewModel::OwnedProfileId() const
{
    // Settings are never saved into a profile of another account.
    return _selectedProfile && _selectedBankAccount &&
                   _selectedProfile->AccountId == _selectedBankAccount->AccountId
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
    ColDate = profile.ColDate;
    ColAmount = profile.ColAmount;
    ColNegativeAmount = profile.ColNegativeAmount;
    ColText = profile.ColText;
    ColVoucherID = profile.ColVoucherID;
    ColRecipient = profile.ColRecipient;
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
    p.BankAccountNumber = _detectedIban;
    p.Separator = _separator.isEmpty() ? QLatin1Char(';') : _separator.at(0);
    p.EncodingName = _encoding;
    p.DateFormat = _dateFormat;
    p.DecimalMark = _decimalMark.isEmpty() ? QLatin1Char(',') : _decimalMark.at(0);
    p.SkipLines = _skipLines;
    p.ColDate = ColDate;
    p.ColAmount = ColAmount;
    p.ColNegativeAmount = ColNegativeAmount;
    p.ColText = ColText;
    p.ColVoucherID = ColVoucherID;
    p.ColRecipient = ColRecipient;
    return p;
}

void CsvImportPanelViewModel::ExecuteSaveProfile()
{
    if (!_importDataAccess) return;
    if (_profileName.trimmed().isEmpty()) {
        SetStatus(Text("ImportCsvProfileName"));
        return;
    }
    if (!_selectedBankAccount) {
        SetStatus(Text("ImportCsvSaveProfileNoBankAccount"));
        return;
    }
    const int targetId = OwnedProfileId();
    for (const ImportProfile &p : _profiles)
        if (p.ProfileName.compare(_profileName, Qt::CaseInsensitive) == 0 && p.ProfileId != targetId) {
            const int otherId = p.ProfileId;
            OverlayDialogHelper::ShowConfirmationDialog(
                Text("ImportCsvProfileOverwriteTitle"),
                Text("ImportCsvProfileOverwriteMessage", {_profileName}), [this, otherId](bool yes) {
                    if (yes) SaveProfileAs(otherId);
                });
            return;
        }
    SaveProfileAs(targetId);
}

void CsvImportPanelViewModel::SaveProfileAs(int targetId)
{
    ImportProfile profile = BuildProfileFromCurrentSettings();
    if (targetId > 0) profile.ProfileId = targetId;
    profile.ProfileId = _importDataAccess->SaveProfile(profile);
    LoadProfiles();
    for (const ImportProfile &p : _profiles)
        if (p.ProfileId == profile.ProfileId) SetSelectedProfile(p);
    _profileSavedDuringSession = true;
    SetStatus(Text("ImportCsvProfileSaved", {_profileName}));
    UpdateShowProfileSelector();
}

void CsvImportPanelViewModel::ExecuteDeleteProfile()
{
    if (!_importDataAccess || !_selectedProfile || _selectedProfile->ProfileId < 1) return;
    const ImportProfile profile = *_selectedProfile;
    OverlayDialogHelper::ShowConfirmationDialog(
        Text("ImportCsvDeleteProfileTitle"), Text("ImportCsvDeleteProfileMessage", {profile.ProfileName}),
        [this, profile](bool yes) {
            if (!yes) return;
            _importDataAccess->DeleteProfile(profile.ProfileId);
            LoadProfiles();
            SetSelectedProfile(std::nullopt);
            SetProfileName(QStringLiteral(""));
            SetStatus(Text("ImportCsvProfileDeleted", {profile.ProfileName}));
            UpdateShowProfileSelector();
        });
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
                QString voucher;
                const QString own = preview.GetField(*_voucherSourceCol);
                const auto m = VoucherPattern().match(own);
                if (m.hasMatch()) voucher = m.captured(0);
                for (int c = 0; voucher.isEmpty() && c < preview.FieldCount(); ++c) {
                    const auto other = VoucherPattern().match(preview.GetField(c));
                    if (other.hasMatch()) voucher = other.captured(0);
                }
                if (!voucher.isEmpty()) preview.VirtualFields.insert(QStringLiteral("voucher"), voucher);
            }
            _previewRawRows.push_back(std::move(preview));
        }
        const int columns = std::min(parsed.ColumnCount, MaxPreviewColumns);
        for (int i = 0; i < columns; ++i) {
            const QString cell = parsed.HeaderRow && i < parsed.HeaderRow->size()
                                     ? parsed.HeaderRow->at(i).trimmed()
                                     : QString();
            _previewColumnTitles.append(cell.isEmpty() ? QStringLiteral("Col %1").arg(i + 1) : cell);
        }
        if (_voucherSourceCol) _previewColumnTitles.append(QString::fromUtf16(u"\U0001F50D Voucher"));
        _previewModel->Reset(_previewColumnTitles, _previewRawRows, _voucherSourceCol.has_value());
        _hasPreviewSource = true;
        Raise({QStringLiteral("PreviewRawRows"), QStringLiteral("PreviewSource")});
        int parseable = 0;
        for (const CsvRow &row : parsed.Rows)
            if (CsvImportEngine::ExtractLine(row, profile).Success) ++parseable;
        for (std::size_t r = 0; r < shown; ++r)
            _previewRows.push_back(MappedPreviewRow(parsed.Rows[r], profile));
        Raise(QStringLiteral("PreviewRows"));
        SetFlag(_hasLivePreview, true, QStringLiteral("HasLivePreview"));
        UpdateCanImport();
        if (parsed.Rows.size() > 100) {
            SetStatus(Text("ImportCsvAnalyzing", {static_cast<qlonglong>(parsed.Rows.size())}));
            // Let the status be drawn before the counts over the whole file run.
            QTimer::singleShot(1, this,
                               [this, profile, parseable] { FinishLivePreview(profile, parseable); });
            return;
        }
        FinishLivePreview(profile, parseable);
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        SetStatusDetail(QStringLiteral(""));
        _insideUpdateLivePreview = false;
    }
}

void CsvImportPanelViewModel::FinishLivePreview(const ImportProfile &profile, int parseable)
{
    try {
        if (_lastParsed) UpdateStatusMessages(*_lastParsed, parseable, profile);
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
        preview.AmountStr = General::FormatMoney(Money::FromDouble(r.Line->Amount));
        preview.Text = r.Line->Text;
        preview.VoucherStr = r.Line->VoucherID.isNull() ? QStringLiteral("") : r.Line->VoucherID;
    } else {
        preview.LineNumber = row.LineNumber;
        preview.DateStr = QStringLiteral("?");
        preview.AmountStr = QStringLiteral("?");
        preview.Text = Cut(row.RawLine, 80);
        preview.Action = r.Error;
    }
    return preview;
}

bool CsvImportPanelViewModel::LooksLikeDate(const QString &text)
{
    return CsvAutoDetector::LooksLikeDateCell(text.trimmed());
}

bool CsvImportPanelViewModel::LooksLikeNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char('+'));
    if (NumberParser::TryParseInvariantDouble(t)) return true;
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}([.,]\\d{3})*([.,]\\d+)?$"));
    return grouped.match(t).hasMatch();
}

void CsvImportPanelViewModel::BuildColumnMappingItems(const CsvParseResult &parsed)
{
    _syncingColumnMappings = true;
    const int sample = static_cast<int>(std::min<std::size_t>(parsed.Rows.size(), 10));
    std::vector<ColumnAnalysis> analyses;
    for (int c = 0; c < parsed.ColumnCount; ++c) {
        ColumnAnalysis a;
        a.ColumnIndex = c;
        int dates = 0, numbers = 0, texts = 0;
        for (int r = 0; r < sample; ++r) {
            const CsvRow &row = parsed.Rows[static_cast<std::size_t>(r)];
            const QString value = c < row.Fields.size() ? row.Fields.at(c).trimmed() : QString();
            if (r == 0) a.FirstValue = Cut(value, 30);
            if (value.isEmpty()) continue;
            a.IsEmpty = false;
            if (LooksLikeDate(value)) {
                ++dates;
            } else if (LooksLikeNumber(value)) {
                ++numbers;
                QString plain = value;
                plain.remove(QLatin1Char('+'));
                plain = plain.trimmed();
                std::optional<double> v = NumberParser::TryParseInvariantDouble(plain);
                if (!v)
                    v = NumberParser::TryParseInvariantDouble(
                        QString(plain).replace(QLatin1Char(','), QLatin1Char('.')));
                if (v && *v > 0) a.HasPositive = true;
                if (v && *v < 0) a.HasNegative = true;
            } else {
                ++texts;
            }
        }
        a.IsDateLike = dates > sample * 0.5;
        a.IsNumberLike = numbers > sample * 0.5;
        a.IsTextLike = texts > sample * 0.3;
        analyses.push_back(a);
    }
    for (std::size_t s = 0; s < 6; ++s)
        _columnItems[s] = {ColumnMappingItem::None()};
    for (const ColumnAnalysis &a : analyses) {
        const QString header = parsed.HeaderRow && a.ColumnIndex < parsed.HeaderRow->size()
                                   ? parsed.HeaderRow->at(a.ColumnIndex).trimmed()
                                   : QString();
        const QString caption = header.isEmpty() ? QStringLiteral("Col %1").arg(a.ColumnIndex + 1) : header;
        ColumnMappingItem item{a.FirstValue.isEmpty() ? caption
                                                      : caption + QStringLiteral(": ") + a.FirstValue,
                               CsvColumnRole::Ignore, a.ColumnIndex};
        if (a.IsDateLike) Items(CsvColumnRole::Date).append(item);
        if (a.IsNumberLike) {
            Items(CsvColumnRole::Amount).append(item);
            Items(CsvColumnRole::NegativeAmount).append(item);
        }
        if (!a.IsEmpty) {
            Items(CsvColumnRole::Text).append(item);
            Items(CsvColumnRole::VoucherID).append(item);
            Items(CsvColumnRole::Recipient).append(item);
        }
    }
    _voucherSourceCol = DetectVoucherSourceColumn(parsed, sample);
    std::optional<ColumnMappingItem> virtualItem;
    if (_voucherSourceCol) {
        QString example;
        for (int r = 0; r < sample && example.isEmpty(); ++r) {
            const CsvRow &row = parsed.Rows[static_cast<std::size_t>(r)];
            if (*_voucherSourceCol < row.Fields.size()) {
                const auto m = VoucherPattern().match(row.Fields.at(*_voucherSourceCol));
                if (m.hasMatch()) example = m.captured(0);
            }
        }
        virtualItem =
            ColumnMappingItem{Text("ImportCsvVirtualVoucher", {example}), CsvColumnRole::Ignore, -1};
        Items(CsvColumnRole::VoucherID).append(*virtualItem);
    }
    auto find = [](const QList<ColumnMappingItem> &list, const std::optional<int> &index) {
        if (index)
            for (const ColumnMappingItem &i : list)
                if (i.ColumnIndex == index) return i;
        return list.front();
    };
    Selection(CsvColumnRole::Date) = find(Items(CsvColumnRole::Date), ColDate);
    Selection(CsvColumnRole::Amount) = find(Items(CsvColumnRole::Amount), ColAmount);
    Selection(CsvColumnRole::NegativeAmount) = find(Items(CsvColumnRole::NegativeAmount), ColNegativeAmount);
    Selection(CsvColumnRole::Text) = find(Items(CsvColumnRole::Text), ColText);
    Selection(CsvColumnRole::Recipient) = find(Items(CsvColumnRole::Recipient), ColRecipient);
    Selection(CsvColumnRole::VoucherID) =
        ColVoucherID ? find(Items(CsvColumnRole::VoucherID), ColVoucherID)
                     : (virtualItem ? *virtualItem : Items(CsvColumnRole::VoucherID).front());
    UpdateDebitColumnState(analyses);
    Raise({QStringLiteral("ColumnItems"), QStringLiteral("SelectedColumn")});
    _syncingColumnMappings = false;
}

std::optional<int> CsvImportPanelViewModel::DetectVoucherSourceColumn(const CsvParseResult &parsed,
                                                                      int sample) const
{
    std::optional<int> best;
    int bestCount = 0;
    for (int c = 0; c < parsed.ColumnCount; ++c) {
        int count = 0;
        for (int r = 0; r < sample; ++r) {
            const CsvRow &row = parsed.Rows[static_cast<std::size_t>(r)];
            if (c < row.Fields.size() && VoucherPattern().match(row.Fields.at(c)).hasMatch()) ++count;
        }
        if (count > sample * 0.5 && count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    return best;
}

void CsvImportPanelViewModel::UpdateDebitColumnState(const std::vector<ColumnAnalysis> &analyses)
{
    const bool bothSigns = ColAmount && *ColAmount >= 0 && *ColAmount < static_cast<int>(analyses.size()) &&
                           analyses[static_cast<std::size_t>(*ColAmount)].HasPositive &&
                           analyses[static_cast<std::size_t>(*ColAmount)].HasNegative;
    if (bothSigns) {
        SetFlag(_isDebitColumnEnabled, false, QStringLiteral("IsDebitColumnEnabled"));
        Set(_debitColumnTooltip, Text("ImportCsvDebitDisabled"), QStringLiteral("DebitColumnTooltip"));
        Selection(CsvColumnRole::NegativeAmount) = Items(CsvColumnRole::NegativeAmount).front();
    } else {
        SetFlag(_isDebitColumnEnabled, true, QStringLiteral("IsDebitColumnEnabled"));
        Set(_debitColumnTooltip, QString(), QStringLiteral("DebitColumnTooltip"));
    }
}

void CsvImportPanelViewModel::SyncColumnMappingsFromComboBoxes()
{
    if (_syncingColumnMappings || _insideUpdateLivePreview) return;
    auto index = [this](CsvColumnRole role) -> std::optional<int> {
        const std::optional<ColumnMappingItem> &s = Selection(role);
        return s ? s->ColumnIndex : std::nullopt;
    };
    ColDate = index(CsvColumnRole::Date);
    ColAmount = index(CsvColumnRole::Amount);
    ColNegativeAmount = index(CsvColumnRole::NegativeAmount);
    ColText = index(CsvColumnRole::Text);
    ColRecipient = index(CsvColumnRole::Recipient);
    const std::optional<ColumnMappingItem> &voucher = Selection(CsvColumnRole::VoucherID);
    ColVoucherID = voucher && !voucher->IsVirtual() ? voucher->ColumnIndex : std::nullopt;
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
    int parseable = 0;
    for (const CsvRow &row : _lastParsed->Rows)
        if (CsvImportEngine::ExtractLine(row, profile).Success) ++parseable;
    UpdateCanImport();
    UpdateStatusMessages(*_lastParsed, parseable, profile);
}

void CsvImportPanelViewModel::UpdateCanImport()
{
    SetFlag(_canImport,
            _selectedBankAccount && IsExistingFile(_filePath) && ColDate && ColAmount && ColText &&
                _hasLivePreview,
            QStringLiteral("CanImport"));
}

void CsvImportPanelViewModel::PrepareLookups(const CsvParseResult &parsed, const ImportProfile &profile)
{
    QList<QDate> dates;
    QStringList texts;
    for (const CsvRow &row : parsed.Rows) {
        if (!row.RawLine.isEmpty()) texts.append(row.RawLine);
        if (profile.ColDate && *profile.ColDate < row.Fields.size()) {
            QDate date;
            if (CsvImportEngine::TryParseDate(row.Fields.at(*profile.ColDate), profile.DateFormat, date))
                dates.append(date);
        }
    }
    _importDataAccess->PrepareLookups(dates, texts);
}

void CsvImportPanelViewModel::UpdateStatusMessages(const CsvParseResult &parsed, int parseable,
                                                   const ImportProfile &profile)
{
    const int rowCount = static_cast<int>(parsed.Rows.size());
    int duplicates = 0;
    std::optional<int> constraintYear;
    if (_importDataAccess) {
        const auto [year, on] = _importDataAccess->GetYearConstraintInfo();
        if (on && year) constraintYear = year;
    }
    if (_engine && _selectedBankAccount) {
        PrepareLookups(parsed, profile);
        duplicates = _engine->CountDuplicateLines(parsed);
    }
    if (Set(_duplicateCount, duplicates, QStringLiteral("DuplicateCount")))
        Raise(QStringLiteral("HasDuplicates"));
    int inBetween = 0, sinceLast = 0;
    if (_duplicateCount > 0) {
        const std::vector<ImportRule> rules = profile.ProfileId > 0
                                                  ? _importDataAccess->GetRulesForProfile(profile.ProfileId)
                                                  : std::vector<ImportRule>();
        std::vector<ImportLineAction> actions =
            CsvImportEngine::ProcessAllRows(parsed, profile, rules, _importDataAccess->GetAllTemplates());
        _engine->DetectDuplicates(actions);
        std::ptrdiff_t last = -1;
        for (std::size_t i = 0; i < actions.size(); ++i)
            if (actions[i].IsDuplicate) last = static_cast<std::ptrdiff_t>(i);
        if (last >= 0)
            for (std::size_t i = 0; i < actions.size(); ++i) {
                const ImportLineAction &a = actions[i];
                if (a.IsDuplicate) continue;
                if (constraintYear && a.TransactionDate.isValid() &&
                    a.TransactionDate.year() != *constraintYear)
                    continue;
                if (static_cast<std::ptrdiff_t>(i) < last)
                    ++inBetween;
                else
                    ++sinceLast;
            }
    }
    int outsideYear = 0;
    QDate earliest, latest;
    if (_engine && profile.ColDate) {
        for (const CsvRow &row : parsed.Rows) {
            const LineExtractionResult r = CsvImportEngine::ExtractLine(row, profile);
            if (!r.Success || !r.Line || !r.Line->Date.isValid()) continue;
            const QDate d = r.Line->Date;
            if (!earliest.isValid() || d < earliest) earliest = d;
            if (!latest.isValid() || d > latest) latest = d;
            if (constraintYear && d.year() != *constraintYear) ++outsideYear;
        }
    }
    QString message;
    if (parseable == rowCount) {
        QStringList parts = {Text("ImportCsvRowsParsed", {rowCount})};
        if (outsideYear > 0) parts.append(Text("ImportCsvYearSkippedPart", {outsideYear, *constraintYear}));
        if (_duplicateCount > 0) parts.append(Text("ImportCsvDuplicatesPart", {_duplicateCount}));
        if (_duplicateCount > 0 || outsideYear > 0 || inBetween > 0) {
            const int fresh = rowCount - _duplicateCount - outsideYear;
            if (fresh < 1) {
                parts.append(Text("ImportCsvNoNewRows"));
            } else {
                QString part = Text("ImportCsvNewPart", {fresh});
                QStringList sub;
                if (sinceLast >= 1) sub.append(Text("ImportCsvNewSinceLastImportPart", {sinceLast}));
                if (inBetween > 0) sub.append(Text("ImportCsvPreDuplicatePart", {inBetween}));
                if (!sub.isEmpty())
                    part += QStringLiteral(" (") + sub.join(QStringLiteral(", ")) + QLatin1Char(')');
                parts.append(part);
            }
        }
        message = parts.join(QStringLiteral(", "));
        if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
    } else {
        QString counts = Text("ImportCsvRowsPartial", {rowCount, parseable, rowCount - parseable});
        if (counts.endsWith(QLatin1Char('.'))) counts.chop(1);
        QStringList parts = {counts};
        if (outsideYear > 0) parts.append(Text("ImportCsvYearSkippedPart", {outsideYear, *constraintYear}));
        if (_duplicateCount > 0) parts.append(Text("ImportCsvDuplicatesPart", {_duplicateCount}));
        message = parts.join(QStringLiteral(", "));
        if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
    }
    SetStatus(message);
    QStringList detail;
    if (!_detectedIban.isEmpty()) detail.append(Text("ImportCsvIbanDetected", {_detectedIban}));
    if (!_selectedBankAccount && !_proposedProfileName.isEmpty())
        detail.append(Text("ImportCsvProfileProposedByFormat", {_proposedProfileName}));
    if (earliest.isValid() && latest.isValid()) {
        const QString format = General::GetLocalizedShortDateFormat();
        detail.append(Text("ImportCsvDateRange",
                           {QLocale().toString(earliest, format), QLocale().toString(latest, format)}));
    }
    if (_dateFormatAmbiguous) detail.append(Text("ImportCsvDateAmbiguous"));
    SetStatusDetail(detail.join(QStringLiteral("  |  ")));
}

// ---- Import run ----

void CsvImportPanelViewModel::ExecuteImport()
{
    if (!_engine || !_selectedBankAccount) return;
    Set(_importedCount, _importedLineNumbers ? static_cast<int>(_importedLineNumbers->size()) : 0,
        QStringLiteral("ImportedCount"));
    Set(_skippedCount, 0, QStringLiteral("SkippedCount"));
    _autoSkippedCount = 0;
    _preDuplicateSkippedCount = 0;
    Set(_failedCount, 0, QStringLiteral("FailedCount"));
    SetFlag(_showCloseButton, false, QStringLiteral("ShowCloseButton"));
    SetFlag(_showImportButton, true, QStringLiteral("ShowImportButton"));
    std::vector<ImportLineAction> actions;
    int preDuplicates = 0;
    try {
        const ImportProfile profile = BuildProfileFromCurrentSettings();
        // The run reads the file again: it may have changed since the preview.
        ++_fileReads;
        const QStringList lines =
            CsvParser::SplitLines(CsvFileReader::ReadText(_filePath, ImportProfileOps::GetEncoding(profile)));
        const CsvParseResult parsed =
            CsvParser::ParseLines(lines, ImportProfileOps::ToCsvParseConfig(profile));
        if (parsed.Rows.empty()) {
            SetStatus(Text("ImportCsvNoRows"));
            return;
        }
        const std::vector<ImportRule> rules = profile.ProfileId > 0
                                                  ? _importDataAccess->GetRulesForProfile(profile.ProfileId)
                                                  : std::vector<ImportRule>();
        actions =
            CsvImportEngine::ProcessAllRows(parsed, profile, rules, _importDataAccess->GetAllTemplates());
        _engine->DetectDuplicates(actions);
        if (_importedLineNumbers && !_importedLineNumbers->isEmpty())
            actions.erase(std::remove_if(actions.begin(), actions.end(),
                                         [this](const ImportLineAction &a) {
                                             return _importedLineNumbers->contains(a.Line.LineNumber);
                                         }),
                          actions.end());
        preDuplicates = CsvImportEngine::CountPreDuplicateNonDuplicateLines(actions);
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        return;
    }
    if (preDuplicates < 1) {
        ContinueImportAfterPreDuplicates(std::move(actions), false, 0);
        return;
    }
    if (const std::optional<bool> remembered = UserSettings::SkipPreDuplicateLines()) {
        ContinueImportAfterPreDuplicates(std::move(actions), *remembered, preDuplicates);
        return;
    }
    auto shared = std::make_shared<std::vector<ImportLineAction>>(std::move(actions));
    QPointer<CsvImportPanelViewModel> self(this);
    OverlayDialogHelper::ShowConfirmationDialogWithCheckbox(
        Text("ImportCsvPreDuplicateTitle"), Text("ImportCsvPreDuplicateMessage", {preDuplicates}),
        Text("ImportCsvPreDuplicateRemember"), Text("ImportCsvPreDuplicateYes"),
        Text("ImportCsvPreDuplicateNo"), [self, shared, preDuplicates](bool skip, bool remember) {
            if (!self) return;
            if (remember) UserSettings::SetSkipPreDuplicateLines(skip);
            self->ContinueImportAfterPreDuplicates(std::move(*shared), skip, preDuplicates);
        });
}

void CsvImportPanelViewModel::ContinueImportAfterPreDuplicates(std::vector<ImportLineAction> actions,
                                                               bool skip, int preDuplicates)
{
    try {
        if (skip && preDuplicates > 0) {
            actions = CsvImportEngine::FilterPreDuplicateLines(actions);
            _preDuplicateSkippedCount = preDuplicates;
            Set(_skippedCount, _skippedCount + preDuplicates, QStringLiteral("SkippedCount"));
        }
        if (_autoSkipDuplicates) {
            const auto before = actions.size();
            actions.erase(std::remove_if(actions.begin(), actions.end(),
                                         [](const ImportLineAction &a) { return a.IsDuplicate; }),
                          actions.end());
            _autoSkippedCount = static_cast<int>(before - actions.size());
        }
        Set(_yearSkippedCount, 0, QStringLiteral("YearSkippedCount"));
        _nonTransactionSkippedCount = 0;
        const auto [year, constrained] = _importDataAccess->GetYearConstraintInfo();
        if (constrained && year) {
            // A balance or total line has no date of its own: it is not a transaction, and
            // not one of another year either.
            int outside = 0, other = 0;
            actions.erase(std::remove_if(actions.begin(), actions.end(),
                                         [y = *year, &outside, &other](const ImportLineAction &a) {
                                             if (!a.TransactionDate.isValid()) return ++other, true;
                                             if (a.TransactionDate.year() != y) return ++outside, true;
                                             return false;
                                         }),
                          actions.end());
            _nonTransactionSkippedCount = other;
            if (outside > 0) Set(_yearSkippedCount, outside, QStringLiteral("YearSkippedCount"));
            if (outside + other > 0)
                Set(_skippedCount, _skippedCount + outside + other, QStringLiteral("SkippedCount"));
        }
        for (ImportLineAction &a : actions)
            FillBankSide(a);
        _engine->DetectPotentialDuplicates(actions);
        const int marked =
            static_cast<int>(std::count_if(actions.begin(), actions.end(), [](const ImportLineAction &a) {
                return a.IsDuplicate || a.IsPartiallyBooked || a.IsPotentialDuplicate;
            }));
        if (Set(_duplicateCount, marked, QStringLiteral("DuplicateCount")))
            Raise(QStringLiteral("HasDuplicates"));
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        return;
    }
    _pendingActions = std::move(actions);
    _currentActionIndex = 0;
    SetFlag(_isImporting, true, QStringLiteral("IsImporting"));
    Raise({QStringLiteral("TotalImportLines"), QStringLiteral("CurrentImportLine")});
    ProcessNextImportLine();
}

void CsvImportPanelViewModel::FillBankSide(ImportLineAction &action) const
{
    if (action.SourceAccountId && action.TargetAccountId) return;
    const int bank = _selectedBankAccount ? _selectedBankAccount->AccountId : 0;
    if (action.Line.Amount < 0)
        action.SourceAccountId = bank;
    else
        action.TargetAccountId = bank;
}

void CsvImportPanelViewModel::ProcessNextImportLine()
{
    if (!_pendingActions || _currentActionIndex >= static_cast<int>(_pendingActions->size())) {
        FinishImport();
        return;
    }
    if (_rulesChangedDuringImport) {
        _rulesChangedDuringImport = false;
        RebuildRemainingActions();
    }
    SetStatus(Text("ImportCsvProgress", {_currentActionIndex + 1, static_cast<int>(_pendingActions->size()),
                                         _importedCount, _skippedCount}));
    Raise(QStringLiteral("CurrentImportLine"));
    const ImportLineAction action = (*_pendingActions)[static_cast<std::size_t>(_currentActionIndex)];
    emit TransactionRequested(action);
}

void CsvImportPanelViewModel::AdvanceImport(bool wasImported)
{
    if (!_pendingActions) return; // no run (stopped, or the dialog finished meanwhile)
    if (wasImported) {
        Set(_importedCount, _importedCount + 1, QStringLiteral("ImportedCount"));
        if (!_importedLineNumbers) _importedLineNumbers.emplace();
        if (_currentActionIndex < static_cast<int>(_pendingActions->size()))
            _importedLineNumbers->insert(
                (*_pendingActions)[static_cast<std::size_t>(_currentActionIndex)].Line.LineNumber);
    } else {
        Set(_skippedCount, _skippedCount + 1, QStringLiteral("SkippedCount"));
    }
    ++_currentActionIndex;
    ProcessNextImportLine();
}

void CsvImportPanelViewModel::StopImport()
{
    if (_pendingActions)
        Set(_skippedCount, _skippedCount + static_cast<int>(_pendingActions->size()) - _currentActionIndex,
            QStringLiteral("SkippedCount"));
    FinishImport();
}

void CsvImportPanelViewModel::RebuildRemainingActions()
{
    if (!_pendingActions || !_importDataAccess || !_engine) return;
    const int profileId = BuildProfileFromCurrentSettings().ProfileId;
    const ImportRuleMatcher matcher(profileId > 0 ? _importDataAccess->GetRulesForProfile(profileId)
                                                  : std::vector<ImportRule>());
    const std::vector<ImportTemplateData> templates = _importDataAccess->GetAllTemplates();
    const int bank = _selectedBankAccount ? _selectedBankAccount->AccountId : 0;
    for (std::size_t i = static_cast<std::size_t>(_currentActionIndex); i < _pendingActions->size(); ++i) {
        const ImportedLine line = (*_pendingActions)[i].Line;
        ImportLineAction rebuilt = CsvImportEngine::BuildImportAction(
            line, matcher.Match(line.Text, std::abs(line.Amount)), bank, templates);
        FillBankSide(rebuilt);
        (*_pendingActions)[i] = std::move(rebuilt);
    }
}

void CsvImportPanelViewModel::FinishImport()
{
    SetFlag(_isImporting, false, QStringLiteral("IsImporting"));
    _pendingActions.reset();
    _currentActionIndex = 0;
    _rulesChangedDuringImport = false;
    Raise({QStringLiteral("TotalImportLines"), QStringLiteral("CurrentImportLine")});
    if (_skippedCount != 0 || _failedCount != 0)
        SetStatus(Text("ImportCsvPartialSuccess", {_importedCount, _skippedCount, _failedCount}));
    else
        SetStatus(Text("ImportCsvSuccess", {_importedCount}));
    QStringList detail;
    if (_autoSkippedCount > 0) detail.append(Text("ImportCsvDuplicatesSkipped", {_autoSkippedCount}));
    if (_preDuplicateSkippedCount > 0)
        detail.append(Text("ImportCsvPreDuplicateSkipped", {_preDuplicateSkippedCount}));
    if (_yearSkippedCount > 0 && _importDataAccess) {
        const auto info = _importDataAccess->GetYearConstraintInfo();
        detail.append(Text("ImportCsvYearSkipped",
                           {_yearSkippedCount, info.first ? QVariant(*info.first) : QVariant()}));
    }
    if (_nonTransactionSkippedCount > 0)
        detail.append(Text("ImportCsvNonTransactionSkipped", {_nonTransactionSkippedCount}));
    SetStatusDetail(detail.join(QStringLiteral("  |  ")));
    SetFlag(_showCloseButton, true, QStringLiteral("ShowCloseButton"));
    const bool again = _skippedCount >= 1;
    SetFlag(_showImportButton, again, QStringLiteral("ShowImportButton"));
    SetFlag(_canImport, again, QStringLiteral("CanImport"));
    if (_importedCount > 0) {
        emit ImportCompleted(_importedCount);
        if (!_profileSavedDuringSession && _selectedBankAccount) AutoSaveProfile();
    }
}

void CsvImportPanelViewModel::AutoSaveProfile()
{
    if (!_importDataAccess || !_selectedBankAccount) return;
    if (_profileName.trimmed().isEmpty())
        SetProfileName(_selectedBankAccount->AccountPath.isNull() ? _selectedBankAccount->DisplayName
                                                                  : _selectedBankAccount->AccountPath);
    ImportProfile profile = BuildProfileFromCurrentSettings();
    // The same name saves over that profile only when it is this account's own; a profile of
    // another account keeps its name and rules, and this one gets a free name (names are unique).
    const auto holder = [this](const QString &name) -> const ImportProfile * {
        for (const ImportProfile &p : _profiles)
            if (p.ProfileName.compare(name, Qt::CaseInsensitive) == 0) return &p;
        return nullptr;
    };
    if (const ImportProfile *same = holder(profile.ProfileName)) {
        if (same->AccountId == profile.AccountId) {
            profile.ProfileId = same->ProfileId;
        } else {
            const QString base = profile.ProfileName;
            for (int n = 2; holder(profile.ProfileName); ++n)
                profile.ProfileName = base + QStringLiteral(" (%1)").arg(n);
            SetProfileName(profile.ProfileName);
        }
    }
    const int id = _importDataAccess->SaveProfile(profile);
    _suppressProfileApply = true;
    LoadProfiles();
    for (const ImportProfile &p : _profiles)
        if (p.ProfileId == id) SetSelectedProfile(p);
    _suppressProfileApply = false;
    _profileSavedDuringSession = true;
    UpdateShowProfileSelector();
}

int CsvImportPanelViewModel::CreateOrUpdateImportRule(int existingRuleId, int templateId,
                                                      const QString &textPattern1,
                                                      const QString &textPattern2,
                                                      const QString &textPattern3,
                                                      std::optional<double> matchAmount,
                                                      std::optional<double> amountTolerancePercent)
{
    if (!_importDataAccess) return 0;
    if (OwnedProfileId() <= 0) AutoSaveProfile();
    if (OwnedProfileId() <= 0) return 0;
    const QString p2 = textPattern2.isNull() ? QStringLiteral("") : textPattern2;
    const QString p3 = textPattern3.isNull() ? QStringLiteral("") : textPattern3;
    int result;
    if (existingRuleId >= 1) {
        _importDataAccess->UpdateRule(existingRuleId, textPattern1, p2, p3, templateId, 0, matchAmount,
                                      amountTolerancePercent, QString(), true);
        result = existingRuleId;
    } else {
        result = _importDataAccess->CreateRule(OwnedProfileId(), textPattern1, p2, p3, templateId, 0,
                                               matchAmount, amountTolerancePercent, QString());
    }
    _rulesChangedDuringImport = true;
    return result;
}

void CsvImportPanelViewModel::UpdateRuleMatchAmount(int ruleId, double newAmount)
{
    if (_importDataAccess) _importDataAccess->UpdateRuleMatchAmount(ruleId, newAmount);
    _rulesChangedDuringImport = true;
}

void CsvImportPanelViewModel::UpdateRuleAutoUpdateFlag(int ruleId, const QString &flag)
{
    if (_importDataAccess) _importDataAccess->UpdateRuleAutoUpdateFlag(ruleId, flag);
    _rulesChangedDuringImport = true;
}
