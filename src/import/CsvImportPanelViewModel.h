#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "database/ImportLineAction.h"
#include "database/ImportProfile.h"
#include "import/ColumnMappingItem.h"
#include "import/CsvPreviewRow.h"
#include "import/DecimalMarkItem.h"
#include "import/ImportAccountItem.h"
#include "import/ImportPreviewRow.h"
#include "import/SeparatorItem.h"
#include "mvvm/ViewModelBase.h"
#include "services/CsvAutoDetector.h"
#include "services/CsvImportEngine.h"
#include "services/CsvParser.h"

class AccountSelectorViewModel;
class Command;
class CsvPreviewTableModel;
class IStorageProvider;
class QAbstractItemModel;
class SQLiteDatabaseInterface;
class SqliteImportDataAccess;

// The CSV import dialog's logic: file choice, detection, profiles, the live preview with its
// column mapping and status lines, and the import run that hands one proposed transaction at
// a time to its host (TransactionRequested) and continues on the host's answer (AdvanceImport,
// StopImport). UI thread only. The data-access object must outlive the view model.
//
// The statement is read once per refresh of the preview (changes of the path, separator,
// decimal mark, skip lines, bank account or profile), never for a change of a column box.
// Duplicate look-ups come from one journal scan per refresh, kept until the journal changes.
class CsvImportPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    static constexpr int MaxPreviewRows = 32;
    static constexpr int MaxPreviewColumns = 16;
    // The six column boxes, in the order of their slots.
    static constexpr CsvColumnRole ColumnRoles[6] = {CsvColumnRole::Date,           CsvColumnRole::Amount,
                                                     CsvColumnRole::NegativeAmount, CsvColumnRole::Text,
                                                     CsvColumnRole::VoucherID,      CsvColumnRole::Recipient};

    explicit CsvImportPanelViewModel(SQLiteDatabaseInterface *dbInterface, QObject *parent = nullptr);
    ~CsvImportPanelViewModel() override;
    void Dispose() {}

    // ---- File, format and profile (state as the dialog shows it) ----
    const QString &FilePath() const { return _filePath; }
    void SetFilePath(const QString &path);
    const QString &Separator() const { return _separator; }
    void SetSeparator(const QString &value);
    const QString &Encoding() const { return _encoding; }
    void SetEncoding(const QString &value)
    {
        if (Set(_encoding, value, QStringLiteral("Encoding"))) UpdateLivePreview();
    }
    const QString &DateFormat() const { return _dateFormat; }
    void SetDateFormat(const QString &value)
    {
        if (Set(_dateFormat, value, QStringLiteral("DateFormat"))) UpdateLivePreview();
    }
    const QString &DecimalMark() const { return _decimalMark; }
    void SetDecimalMark(const QString &value);
    int SkipLines() const { return _skipLines; }
    void SetSkipLines(int value);
    // The columns the import uses: from detection, a profile or the column boxes.
    std::optional<int> ColDate() const { return _columns.ColDate; }
    std::optional<int> ColAmount() const { return _columns.ColAmount; }
    std::optional<int> ColNegativeAmount() const { return _columns.ColNegativeAmount; }
    std::optional<int> ColText() const { return _columns.ColText; }
    std::optional<int> ColVoucherID() const { return _columns.ColVoucherID; }
    std::optional<int> ColRecipient() const { return _columns.ColRecipient; }
    std::optional<int> ColumnInUse(CsvColumnRole role) const;

    const QString &StatusMessage() const { return _statusMessage; }
    const QString &StatusDetailMessage() const { return _statusDetailMessage; }
    const QString &DetectedIban() const { return _detectedIban; }
    bool DateFormatAmbiguous() const { return _dateFormatAmbiguous; }
    const QString &ProfileName() const { return _profileName; }
    void SetProfileName(const QString &value);
    const QString &HeaderText() const { return _headerText; }
    bool HasLivePreview() const { return _hasLivePreview; }
    bool CanPreview() const { return _canPreview; }
    bool CanImport() const { return _canImport; }
    bool CanSaveProfile() const { return _canSaveProfile; }
    bool CanDeleteProfile() const { return _canDeleteProfile; }
    bool IsDetailsExpanded() const { return _isDetailsExpanded; }
    void SetIsDetailsExpanded(bool value);
    QString DetailsToggleText() const;
    bool ShowProfileSelector() const { return _showProfileSelector; }

    const std::optional<ImportAccountItem> &SelectedBankAccount() const { return _selectedBankAccount; }
    void SetSelectedBankAccount(const std::optional<ImportAccountItem> &item);
    // Chooses the entry of BankAccounts with this id (none when there is none).
    void SelectBankAccountById(int accountId);
    // The picker the view shows for the bank account; kept in step with SelectedBankAccount.
    AccountSelectorViewModel *BankAccountSelectorVM() const { return _bankAccountSelectorVM; }
    const QList<ImportAccountItem> &BankAccounts() const { return _bankAccounts; }
    const std::vector<ImportProfile> &Profiles() const { return _profiles; }
    const std::optional<ImportProfile> &SelectedProfile() const { return _selectedProfile; }
    void SetSelectedProfile(const std::optional<ImportProfile> &profile);
    int CurrentProfileId() const { return _selectedProfile ? _selectedProfile->ProfileId : 0; }

    const QList<SeparatorItem> &SeparatorItems() const { return SeparatorItem::All(); }
    const SeparatorItem &SelectedSeparatorItem() const { return _selectedSeparatorItem; }
    void SetSelectedSeparatorItem(const SeparatorItem &item);
    const QList<DecimalMarkItem> &DecimalMarkItems() const { return DecimalMarkItem::All(); }
    const DecimalMarkItem &SelectedDecimalMarkItem() const { return _selectedDecimalMarkItem; }
    void SetSelectedDecimalMarkItem(const DecimalMarkItem &item);

    // The six column boxes: Date, Amount, NegativeAmount, Text, VoucherID, Recipient.
    const QList<ColumnMappingItem> &ColumnItems(CsvColumnRole role) const;
    const std::optional<ColumnMappingItem> &SelectedColumn(CsvColumnRole role) const;
    void SetSelectedColumn(CsvColumnRole role, const std::optional<ColumnMappingItem> &item);
    bool IsDebitColumnEnabled() const { return _isDebitColumnEnabled; }
    const QString &DebitColumnTooltip() const { return _debitColumnTooltip; }

    const std::vector<CsvPreviewRow> &PreviewRawRows() const { return _previewRawRows; }
    const QStringList &PreviewColumnTitles() const { return _previewColumnTitles; }
    // The preview grid's rows and columns; null while no preview is on display.
    QAbstractItemModel *PreviewSource() const;
    const std::vector<ImportPreviewRow> &PreviewRows() const { return _previewRows; }
    int DuplicateCount() const { return _duplicateCount; }
    bool HasDuplicates() const { return _duplicateCount > 0; }
    bool AutoSkipDuplicates() const { return _autoSkipDuplicates; }
    void SetAutoSkipDuplicates(bool value)
    {
        Set(_autoSkipDuplicates, value, QStringLiteral("AutoSkipDuplicates"));
    }
    void SetStorageProvider(IStorageProvider *provider) { _storageProvider = provider; }

    // The file as the last preview parsed it, and the settings as a profile.
    const std::optional<CsvParseResult> &LastParsed() const { return _lastParsed; }
    ImportProfile BuildProfileFromCurrentSettings() const;
    bool IsRefreshing() const { return _insideUpdateLivePreview; }
    // How often the statement was read from disk (once per chosen path, once per run).
    int FileReadCount() const { return _fileReads; }

    // ---- Import run ----
    int ImportedCount() const { return _importedCount; }
    int SkippedCount() const { return _skippedCount; }
    int FailedCount() const { return _failedCount; }
    int YearSkippedCount() const { return _yearSkippedCount; }
    bool IsImporting() const { return _isImporting; }
    bool ShowImportButton() const { return _showImportButton; }
    bool ShowCloseButton() const { return _showCloseButton; }
    int TotalImportLines() const { return _pendingActions ? static_cast<int>(_pendingActions->size()) : 0; }
    int CurrentImportLine() const { return _currentActionIndex + 1; }

    void AdvanceImport(bool wasImported);
    void StopImport();
    int CreateOrUpdateImportRule(int existingRuleId, int templateId, const QString &textPattern1,
                                 const QString &textPattern2, const QString &textPattern3,
                                 std::optional<double> matchAmount,
                                 std::optional<double> amountTolerancePercent);
    void UpdateRuleMatchAmount(int ruleId, double newAmount);
    void UpdateRuleAutoUpdateFlag(int ruleId, const QString &flag);

    Command *BrowseCommand() const { return _browseCommand; }
    Command *ImportCommand() const { return _importCommand; }
    Command *SaveProfileCommand() const { return _saveProfileCommand; }
    Command *DeleteProfileCommand() const { return _deleteProfileCommand; }
    Command *ToggleDetailsCommand() const { return _toggleDetailsCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *CloseCommand() const { return _closeCommand; }

    void UpdateLivePreview();
    void UpdateCanPreview();
    void SyncColumnMappingsFromComboBoxes();

signals:
    void Cancelled();
    void ImportCompleted(int importedCount);
    void TransactionRequested(const ImportLineAction &action);

private:
    struct ColumnSet
    {
        std::optional<int> ColDate, ColAmount, ColNegativeAmount, ColText, ColVoucherID, ColRecipient;
        static ColumnSet Of(const ImportProfile &p)
        {
            return {p.ColDate, p.ColAmount, p.ColNegativeAmount, p.ColText, p.ColVoucherID, p.ColRecipient};
        }
        void CopyTo(ImportProfile &p) const
        {
            p.ColDate = ColDate;
            p.ColAmount = ColAmount;
            p.ColNegativeAmount = ColNegativeAmount;
            p.ColText = ColText;
            p.ColVoucherID = ColVoucherID;
            p.ColRecipient = ColRecipient;
        }
    };

    static bool IsExistingFile(const QString &path);
    void LoadBankAccounts();
    void LoadProfiles();
    void AutoDetectSettings();
    void ApplyDetectedSettings(const CsvAutoDetectResult &detected);
    void TakeProfile(const std::optional<ImportProfile> &profile);
    void BankAccountPicked();
    // Asks before the statement of one IBAN goes to an account that is known for another.
    void ConfirmAccountForStatement();
    static QString AccountName(const ImportAccountItem &item);
    int OwnedProfileId() const;
    void ApplyProfile(const ImportProfile &profile, bool keepEncoding = false);
    void UpdateShowProfileSelector();
    void UpdateCanSaveProfile();
    void ExecuteSaveProfile();
    void SaveProfileAs(int targetId);
    void ExecuteDeleteProfile();
    void UpdateLivePreviewCore();
    void FinishLivePreview(const ImportProfile &profile);
    void BuildColumnMappingItems(const CsvParseResult &parsed);
    void UpdateMappedPreview();
    ImportPreviewRow MappedPreviewRow(const CsvRow &row, const ImportProfile &profile) const;
    void UpdateCanImport();
    void UpdateStatusMessages(const CsvParseResult &parsed, const ImportProfile &profile);
    void ExecuteImport();
    void ContinueImport(std::vector<ImportLineAction> actions, int preDuplicates);
    void ContinueImportAfterPreDuplicates(std::vector<ImportLineAction> actions, bool skip,
                                          int preDuplicates);
    void ProcessNextImportLine();
    void RebuildRemainingActions();
    void FillBankSide(ImportLineAction &action) const;
    void FinishImport();
    void AutoSaveProfile();
    // The statement's bytes, read once per chosen path.
    const QByteArray &StatementBytes();
    // A resource text with its placeholders filled in one pass.
    static QString Text(const char *key, const QVariantList &args = {});
    void SetStatus(const QString &message);
    void SetStatusDetail(const QString &message);
    void SetFlag(bool &field, bool value, const QString &name) { Set(field, value, name); }
    QList<ColumnMappingItem> &Items(CsvColumnRole role);
    std::optional<ColumnMappingItem> &Selection(CsvColumnRole role);

    SQLiteDatabaseInterface *_dbInterface;
    std::unique_ptr<SqliteImportDataAccess> _importDataAccess;
    std::unique_ptr<CsvImportEngine> _engine;
    IStorageProvider *_storageProvider = nullptr;

    QString _filePath = QStringLiteral("");
    QString _separator = QStringLiteral(";");
    QString _encoding = QStringLiteral("UTF-8");
    QString _dateFormat = QStringLiteral("dd.MM.yyyy");
    QString _decimalMark = QStringLiteral(",");
    int _skipLines = 0;
    QString _statusMessage = QStringLiteral("");
    QString _statusDetailMessage = QStringLiteral("");
    QString _detectedIban = QStringLiteral("");
    bool _dateFormatAmbiguous = false;
    QString _profileName = QStringLiteral("");
    QString _headerText = QStringLiteral("");
    bool _hasLivePreview = false, _canPreview = false, _canImport = false, _canSaveProfile = false;
    bool _canDeleteProfile = false, _isDetailsExpanded = false, _showProfileSelector = false;
    std::optional<ImportAccountItem> _selectedBankAccount;
    QList<ImportAccountItem> _bankAccounts;
    std::vector<ImportProfile> _profiles;
    std::optional<ImportProfile> _selectedProfile;
    SeparatorItem _selectedSeparatorItem;
    DecimalMarkItem _selectedDecimalMarkItem;
    QList<ColumnMappingItem> _columnItems[6];
    std::optional<ColumnMappingItem> _selectedColumns[6];
    AccountSelectorViewModel *_bankAccountSelectorVM = nullptr;
    bool _syncingBankAccount = false;
    CsvPreviewTableModel *_previewModel = nullptr;
    bool _hasPreviewSource = false;
    bool _isDebitColumnEnabled = true;
    QString _debitColumnTooltip;
    std::vector<CsvPreviewRow> _previewRawRows;
    QStringList _previewColumnTitles;
    std::vector<ImportPreviewRow> _previewRows;
    int _duplicateCount = 0;
    int _validRowCount = 0; // readable lines of the statement, once counted
    bool _autoSkipDuplicates = true;

    bool _suppressLivePreview = false;
    bool _insideUpdateLivePreview = false;
    bool _syncingColumnMappings = false;
    bool _suppressProfileApply = false;
    // A statement was chosen before in this dialog: the next one drops what it chose.
    bool _fileChosenBefore = false;
    std::optional<CsvAutoDetectResult> _lastDetected;
    QString _proposedProfileName; // matched by format only, while no account is chosen
    std::optional<CsvParseResult> _lastParsed;
    std::optional<QByteArray> _statementBytes;
    int _fileReads = 0;
    std::optional<int> _voucherSourceCol;
    ColumnSet _columns;

    int _importedCount = 0, _skippedCount = 0, _failedCount = 0, _yearSkippedCount = 0;
    bool _isImporting = false, _showImportButton = true, _showCloseButton = false;
    bool _profileSavedDuringSession = false;
    std::optional<std::vector<ImportLineAction>> _pendingActions;
    int _currentActionIndex = 0;
    bool _rulesChangedDuringImport = false;
    std::optional<QSet<int>> _importedLineNumbers;
    int _autoSkippedCount = 0, _preDuplicateSkippedCount = 0, _nonTransactionSkippedCount = 0;

    Command *_browseCommand, *_importCommand, *_saveProfileCommand, *_deleteProfileCommand;
    Command *_toggleDetailsCommand, *_cancelCommand, *_closeCommand;
};
