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

// The dialog's state and setters; its accounts and profiles, its live preview and its run live
// in CsvImportPanelViewModelProfiles.cpp, CsvImportPanelViewModelPreview.cpp and
// CsvImportPanelViewModelRun.cpp.

namespace {

std::size_t RoleSlot(CsvColumnRole role)
{
    for (std::size_t i = 0; i < 6; ++i)
        if (CsvImportPanelViewModel::ColumnRoles[i] == role) return i;
    return 0;
}

} // namespace

bool CsvImportPanelViewModel::IsExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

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
