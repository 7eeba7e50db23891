/*
 * Checks the string tables in three ways: each on its own, against a list of required keys, and
 * the translations against English. ReadRawTable parses the embedded JSON directly, so the first
 * test can compare it with what StringTables::ReadTable returns; the other tests work on ReadTable
 * alone. PlaceholdersOf reduces a text to its set of placeholder indexes, which the translation
 * and formatting tests use, and Describe prints such a set in a failure message. Each test fetches
 * the tables it needs itself, so none relies on another having run.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/CompositeFormatter.h"
#include "core/StringTables.h"

// Every text the program looks up must exist in English, German and French, with the same
// placeholders, so that a language switch never shows a bare key or drops a value.
namespace {

// The tests of single tables loop over this list, while the two tests that compare tables name
// "en" as the reference and loop over "de" and "fr" themselves. A language added here is therefore
// checked for its texts, required keys and formatting, but is compared with English only once
// those two loops name it too.
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")};

// Every key the program looks up.
const char16_t *const kRequiredKeys[] = {
    u"FileMenu",
    u"ViewMenu",
    u"EvaluateMenu",
    u"HelpMenu",
    u"Transactions",
    u"Language",
    u"AutoOpenLastFile",
    u"System",
    u"New",
    u"OK",
    u"Apply",
    u"Cancel",
    u"Yes",
    u"No",
    u"Path",
    u"Name",
    u"Description",
    u"Type",
    u"ParentAcc",
    u"StartBalance",
    u"OwnStartBalance",
    u"Bookable",
    u"New_File",
    u"InvalidPathMessage",
    u"NewFile_EnterPathAndName",
    u"NewFile_EnterPath",
    u"NewFile_EnterName",
    u"NewFile_PathDoesNotExist",
    u"NewFile_SelectFolder",
    u"NewFile_CreateDatabaseError",
    u"NotADataFileError",
    u"FolderNotWritableError",
    u"NewFile_NoPermissionError",
    u"NewFile_ReadOnlyFolderError",
    u"NewFile_NameTooLongError",
    u"NewFile_DiskFullError",
    u"NewFile_NameHasSlash",
    u"NewFile_NameStartsWithDot",
    u"NewFile_FileExists",
    u"Account",
    u"Close",
    u"FileSettings",
    u"ErrorDialogTitle",
    u"NewAccount",
    u"EditAccount",
    u"ViewAccount",
    u"AccountStartBalanceBookableError",
    u"AccountCreateError",
    u"AccountCreateErrorDetails",
    u"Open",
    u"Create",
    u"AddMenu",
    u"AddRecord",
    u"AddAccount",
    u"AddTemplate",
    u"OpenFileDialogTitle",
    u"FileOpenError",
    u"FailedToOpenDatabase",
    u"FileNotFoundMessage",
    u"InvalidFileTypeMessage",
    u"AccountTypeAsset",
    u"AccountTypeIncome",
    u"AccountTypeExpense",
    u"AccountTypeAssetParent",
    u"AccountTypeIncomeParent",
    u"AccountTypeExpenseParent",
    u"AccountTab",
    u"TemplateTab",
    u"CreationDate",
    u"ChangeDate",
    u"Delete",
    u"DeleteTransaction",
    u"DeleteAccount",
    u"DeleteTemplate",
    u"Edit",
    u"NewMenuItem",
    u"MoveUp",
    u"MoveDown",
    u"ResetSort",
    u"DeleteAccountConfirmTitle",
    u"DeleteTemplateConfirmTitle",
    u"Date",
    u"DateWithWeekdayFormat",
    u"DatePreviousDay",
    u"DateNextDay",
    u"SourceAccount",
    u"TargetAccount",
    u"Text",
    u"Amount",
    u"VoucherID",
    u"NewTransaction",
    u"EditTransaction",
    u"ViewTransaction",
    u"NewTemplate",
    u"EditTemplate",
    u"ViewTemplate",
    u"TemplateName",
    u"TemplateHidden",
    u"TemplateHiddenCheckBox",
    u"DeleteTransactionConfirmTitle",
    u"DeleteTransactionConfirmMessage",
    u"DeleteTransactionConfirmMessageWithText",
    u"TransactionCreateError",
    u"TransactionCreateErrorDetails",
    u"TransactionUpdateError",
    u"TransactionUpdateErrorDetails",
    u"TransactionDeleteError",
    u"TransactionDeleteErrorDetails",
    u"DeleteAccountConfirmMessage",
    u"DeleteTemplateConfirmMessage",
    u"StartTab",
    u"RecentFiles",
    u"GetStarted",
    u"OpenExistingFile",
    u"CreateNewFile",
    u"RemoveFromRecentFiles",
    u"Settings",
    u"Information",
    u"Warning",
    u"ApplicationSettings",
    u"DeleteAccountError",
    u"DeleteAccountErrorDetails",
    u"UnknownError",
    u"TechnicalDetails",
    u"DatabaseConnectionError",
    u"DatabaseFileNotFoundError",
    u"DatabaseFileInUseError",
    u"FileAlreadyOpenError",
    u"FileAlreadyOpenTitle",
    u"DatabaseInvalidPasswordError",
    u"DatabaseQueryError",
    u"DatabaseTableCreationError",
    u"DatabaseInvalidPathError",
    u"DatabaseDirectoryCreationError",
    u"DatabaseFileCreationError",
    u"DatabaseFileAlreadyExistsError",
    u"DatabaseConnectivityError",
    u"DatabaseNoFileNameError",
    u"DatabaseCreationError",
    u"DatabaseOpenError",
    u"DatabaseInvalidLocationError",
    u"DatabaseInvalidNameError",
    u"DatabaseLocationChangeWhileOpenError",
    u"DatabaseNameChangeWhileOpenError",
    u"DatabaseSqlExecutionError",
    u"AccountInvalidNameError",
    u"AccountInvalidCharacterError",
    u"AccountUpdateError",
    u"AccountFetchError",
    u"AccountNotFoundError",
    u"AccountDotNotAllowedError",
    u"ValidationInvalidAmountError",
    u"ValidationAmountTooLargeError",
    u"ValidationAmountMustBePositiveError",
    u"ValidationTooManyDecimalsError",
    u"ValidationInvalidCharactersError",
    u"ValidationFieldRequiredError",
    u"ValidationSelectSourceAccount",
    u"ValidationSelectTargetAccount",
    u"ValidationSourceAccountNotBookable",
    u"ValidationTargetAccountNotBookable",
    u"ValidationSourceTargetDifferent",
    u"ValidationEnterTransactionDescription",
    u"ValidationAmountGreaterThanZero",
    u"ValidationAccountCannotUncheckBookableHasTransactions",
    u"ValidationEnterTemplateName",
    u"ValidationDuplicateTemplateName",
    u"ValidationTemplateAtLeastOneField",
    u"Error_LoadingJournalEntry",
    u"Error_AccountInUse",
    u"Error_AccountsInUse",
    u"Error_WriteProtected",
    u"Error_CannotDeleteRootAccount",
    u"Error_AccountStructure",
    u"Error_AccountCircularReference",
    u"Error_AccountMaxDepthExceeded",
    u"DatabaseTableCreationErrorDetails",
    u"Balance",
    u"OwnBalance",
    u"Template",
    u"UpdateTemplateTooltip",
    u"CreateNewTemplatePlaceholder",
    u"EnterTemplateName",
    u"UpdateTemplate",
    u"UpdateTemplateConfirm",
    u"StoreWithoutAmount",
    u"DatabaseFileProperties",
    u"Username",
    u"Comment",
    u"Year",
    u"YearConstraint",
    u"Currency",
    u"WriteProtect",
    u"YearConstraintError",
    u"Password",
    u"AccessConversionTitle",
    u"AccessConversionMessage",
    u"AccessConversionNotSupported",
    u"AccessConversionError",
    u"AccessConversionSuccess",
    u"AccessConversionSuccessTitle",
    u"AccessDatabasePasswordTitle",
    u"AccessDatabasePasswordMessage",
    u"AccessDatabasePasswordMessageWithOptions",
    u"AccessDatabaseInvalidPassword",
    u"AccessConversionInProgress",
    u"ApplyExistingPasswordToConvertedFile",
    u"NewPassword",
    u"ConfirmPassword",
    u"PasswordMismatch",
    u"NewFile_Password",
    u"NewFile_ConfirmPassword",
    u"NewFile_PasswordMismatch",
    u"EncryptedDatabasePasswordTitle",
    u"EncryptedDatabasePasswordMessage",
    u"InvalidDatabasePassword",
    u"PasswordProtected",
    u"ChangePassword",
    u"CurrentPassword",
    u"RemovePassword",
    u"SetPassword",
    u"PasswordChanged",
    u"PasswordRemoved",
    u"PasswordSet",
    u"PasswordRequired",
    u"CurrentPasswordRequired",
    u"DatabaseNotOpenError",
    u"DatabaseEncryptionError",
    u"DatabasePasswordChangeError",
    u"ReadOnly",
    u"WriteProtectionCannotEdit",
    u"WriteProtectionCannotDelete",
    u"WriteProtectionCannotAdd",
    u"EvaluationTab",
    u"DeltaTotal",
    u"DeltaOwn",
    u"PeriodModeAll",
    u"PeriodModeYearly",
    u"PeriodModeQuarterly",
    u"PeriodModeMonthly",
    u"PeriodMode",
    u"ShowDeltaTotal",
    u"ShowDeltaTotalTooltip",
    u"ShowDeltaOwn",
    u"ShowDeltaOwnTooltip",
    u"InOutEvalTab",
    u"MonthColumnHeader",
    u"InOutIncomeHeader",
    u"InOutExpensesHeader",
    u"InOutTopIncomeHeader",
    u"InOutTopExpensesHeader",
    u"InOutSetReferenceValue",
    u"InOutResetReferenceValue",
    u"InOutResetReferenceValueTooltip",
    u"InOutEvalTotal",
    u"InOutEvalAverage",
    u"Insert",
    u"AutoTextCaption",
    u"AutoTextCurrentMonth",
    u"AutoTextPreviousMonth",
    u"AutoTextNextMonth",
    u"AutoTextCurrentMonthLong",
    u"AutoTextPreviousMonthLong",
    u"AutoTextNextMonthLong",
    u"AutoTextCurrentQuarter",
    u"AutoTextPreviousQuarter",
    u"AutoTextNextQuarter",
    u"AutoTextCurrentYear",
    u"AutoTextLastYear",
    u"AutoTextQuarterFormat",
    u"AutoTextPattern1",
    u"AutoTextPattern2",
    u"AutoTextPattern3",
    u"ImportPatterns",
    u"ImportPatternsHint",
    u"ImportRawText",
    u"ImportPattern1Label",
    u"ImportPattern2Label",
    u"ImportPattern3Label",
    u"AddPatternTooltip",
    u"CopyRawTextToTextTooltip",
    u"ImportRuleNoAutoMatch",
    u"ImportRuleAutoMatched",
    u"ImportRuleAutoMatchedAmount",
    u"ImportPatternDuplicate",
    u"Wizard_Title",
    u"Wizard_Step1Title",
    u"Wizard_Step1Description",
    u"Wizard_Step2Title",
    u"Wizard_Step2Description",
    u"Wizard_Step3Title",
    u"Wizard_Step3Description",
    u"Wizard_Step4Title",
    u"Wizard_Step4Description",
    u"Wizard_Step5Title",
    u"Wizard_Step5Description",
    u"Wizard_Back",
    u"Wizard_Next",
    u"Wizard_Folder",
    u"Wizard_Filename",
    u"Wizard_Browse",
    u"Wizard_Template_Blank",
    u"Wizard_Template_BlankDescription",
    u"Wizard_Template_Basic",
    u"Wizard_Template_BasicDescription",
    u"Wizard_Template_Advanced",
    u"Wizard_Template_AdvancedDescription",
    u"Wizard_SkipPassword",
    u"Wizard_Summary_Location",
    u"Wizard_Summary_Username",
    u"Wizard_Summary_Year",
    u"Wizard_Summary_YearConstraint",
    u"Wizard_Summary_Currency",
    u"Wizard_Summary_Template",
    u"Wizard_Summary_Password",
    u"Wizard_Summary_Enabled",
    u"Wizard_Summary_Disabled",
    u"Wizard_CreateFile",
    u"Wizard_StepIndicator",
    u"FileMenuToolTip",
    u"CloseAndCarryForward",
    u"CloseAndCarryForward_Title",
    u"CarryForward_OptionsMessage",
    u"CarryForward_OptionsInfo",
    u"CarryForward_IncludeAccounts",
    u"CarryForward_IncludeTemplates",
    u"CarryForward_IncludeGeneralData",
    u"CarryForward_IncludeImportRules",
    u"CloseAndCarryForward_Confirmation",
    u"CloseAndCarryForward_UnusedAccountsTitle",
    u"CloseAndCarryForward_UnusedAccountsLine1",
    u"CloseAndCarryForward_UnusedAccountsLine2",
    u"SelectAll",
    u"UnselectAll",
    u"CloseAndCarryForward_ExcludeFromNew",
    u"CloseAndCarryForward_AccountName",
    u"CloseAndCarryForward_Success",
    u"CloseAndCarryForward_NewFileCreated",
    u"CloseAndCarryForward_Error",
    u"CloseAndCarryForward_ErrorCreatingFile",
    u"CloseAndCarryForward_ErrorCopyingData",
    u"CarryForward_OpeningBalanceUnreadable",
    u"CarryForward_BalanceOutOfRange",
    u"CloseAndCarryForward_SelectNewFileLocation",
    u"CloseAndCarryForward_NewFileName",
    u"CloseAndCarryForward_NewFileNameHint",
    u"CloseAndCarryForward_Continue",
    u"CloseAndCarryForward_CreatingFile",
    u"FilterTransactions",
    u"FilterDateFrom",
    u"FilterDateTo",
    u"FilterAccountPlaceholder",
    u"FilterAmountMin",
    u"FilterAmountMax",
    u"FilterRecordType",
    u"FilterOrLogic",
    u"FilterWholeWord",
    u"FilterReset",
    u"FilterApply",
    u"FilterClose",
    u"RecordTypeNeutral",
    u"RecordTypeExpense",
    u"RecordTypeIncome",
    u"ImportCsv",
    u"ImportCsvDialogTitle",
    u"ImportCsvFile",
    u"ImportCsvBrowse",
    u"ImportCsvSelectFile",
    u"ImportCsvSeparator",
    u"ImportCsvEncoding",
    u"ImportCsvDateFormat",
    u"ImportCsvDecimalMark",
    u"ImportCsvSkipLines",
    u"ImportCsvBankAccount",
    u"ImportCsvProfileName",
    u"ImportCsvProfile",
    u"ImportCsvSaveProfile",
    u"ImportCsvDeleteProfile",
    u"ImportCsvLoadProfile",
    u"ImportCsvPreview",
    u"ImportCsvImport",
    u"ImportCsvClose",
    u"ImportCsvStatus",
    u"ImportCsvLineNumber",
    u"ImportCsvMatchedRule",
    u"ImportCsvNoMatch",
    u"ImportCsvImported",
    u"ImportCsvSkipped",
    u"ImportCsvError",
    u"ImportCsvDetectedSettings",
    u"ImportCsvColumnMappings",
    u"ImportCsvColumnPreview",
    u"ImportCsvColDate",
    u"ImportCsvColAmount",
    u"ImportCsvColNegAmount",
    u"ImportCsvColText",
    u"ImportCsvColVoucher",
    u"ImportCsvColRecipient",
    u"ImportCsvColumnCaption",
    u"ImportCsvDebitDisabled",
    u"ImportCsvVirtualVoucher",
    u"ImportCsvVoucherPreviewColumn",
    u"ImportCsvColNone",
    u"ImportCsvProfilesLoadError",
    u"ImportCsvNoFileSelected",
    u"ImportCsvFileNotFound",
    u"FileErrorReason_PermissionDenied",
    u"FileErrorReason_NotFound",
    u"FileErrorReason_TooManyOpenFiles",
    u"FileErrorReason_OutOfResources",
    u"FileErrorReason_InputOutput",
    u"FileErrorReason_Read",
    u"FileErrorReason_Open",
    u"FileErrorReason_System",
    u"FileErrorReason_Unknown",
    u"ImportCsvParseError",
    u"ImportCsvNoRows",
    u"ImportCsvSuccess",
    u"ImportCsvPartialSuccess",
    u"ImportCsvProgress",
    u"ImportCsvTransactionTitle",
    u"ImportCsvImportLine",
    u"ImportCsvSkip",
    u"ImportCsvDuplicatesSkipped",
    u"ImportCsvYearSkipped",
    u"ImportCsvDuplicateDetected",
    u"ImportCsvPotentialDuplicateDetected",
    u"ImportCsvAutoSkipDuplicates",
    u"ImportCsvSelectBankAccount",
    u"ImportCsvIbanDetected",
    u"ImportCsvNewProfile",
    u"ImportCsvProfileOverwriteTitle",
    u"ImportCsvProfileOverwriteMessage",
    u"ImportCsvProfileSaved",
    u"ImportCsvDeleteProfileTitle",
    u"ImportCsvDeleteProfileMessage",
    u"ImportCsvProfileDeleted",
    u"ImportCsvSaveProfileNoBankAccount",
    u"ImportCsvProfileMatchedByFormat",
    u"ImportCsvSaveProfilePromptTitle",
    u"ImportCsvSaveProfilePromptMessage",
    u"ImportCsvDetailsExpand",
    u"ImportCsvDetailsCollapse",
    u"ImportCsvSelectedProfile",
    u"ImportCsvRowsPartial",
    u"ImportCsvRowsParsed",
    u"ImportCsvStatusPartSeparator",
    u"ImportCsvAnalyzing",
    u"ImportCsvDuplicatesPart",
    u"ImportCsvYearSkippedPart",
    u"ImportCsvNewPart",
    u"ImportCsvNoNewRows",
    u"ImportCsvDateRange",
    u"ImportCsvProfileAutoSaved",
    u"ImportCsvPreDuplicateTitle",
    u"ImportCsvPreDuplicateMessage",
    u"ImportCsvPreDuplicateYes",
    u"ImportCsvPreDuplicateNo",
    u"ImportCsvPreDuplicateRemember",
    u"ImportCsvPreDuplicateSkipped",
    u"ImportCsvPreDuplicatePart",
    u"ImportCsvNewSinceLastImportPart",
    u"SettingsSkipPreDuplicateLines",
    u"SettingsSkipPreDuplicateLinesReset",
    u"ImportRulesDialogTitle",
    u"ImportRulesMenuItemText",
    u"SettingsMenuItemText",
    u"MoreMenuTooltip",
    u"Filter",
    u"AllProfiles",
    u"AllTemplates",
    u"Profile",
    u"Rule",
    u"Priority",
    u"Pattern1",
    u"Pattern2",
    u"Pattern3",
    u"Save",
    u"Confirm",
    u"DeleteRule",
    u"DeleteProfile",
    u"RuleSaved",
    u"RuleDeleted",
    u"ProfileDeleted",
    u"ConfirmDeleteProfile",
    u"OrphanedRuleWarning",
    u"ImportRulesClose",
    u"UseAmountTolerance",
    u"MatchAmount",
    u"TolerancePercent",
    u"DoNotAskAmountUpdate",
    u"ImportToleranceUpdateTitle",
    u"ImportToleranceUpdateMessage",
    u"ImportToleranceDoNotAskAgain",
    u"AboutMenuItemText",
    u"AboutDialogTitle",
    u"AboutLicense",
    u"Website",
    u"PrivacyPolicy",
    u"DisclaimerTitle",
    u"DisclaimerIntro",
    u"DisclaimerWarrantyHeader",
    u"DisclaimerWarranty",
    u"DisclaimerLiabilityHeader",
    u"DisclaimerLiability",
    u"DisclaimerPrivacyHeader",
    u"DisclaimerPrivacy",
    u"DisclaimerResponsibilityHeader",
    u"DisclaimerResponsibility",
    u"DisclaimerGoverningLawHeader",
    u"DisclaimerGoverningLaw",
    u"DisclaimerAcceptButton",
    u"DisclaimerDeclineButton",
    u"UpdateCheckFrequency",
    u"UpdateNever",
    u"UpdateWeekly",
    u"UpdateMonthly",
    u"CheckForUpdatesNow",
    u"UpdateChecking",
    u"UpdateUpToDate",
    u"UpdateAvailable",
    u"UpdateError",
    u"UpdateNewerVersionAvailable",
    u"UpdateNewerVersionTitle",
    u"UpdateNewerVersionMessage",
    u"QuickActions",
    u"AccountNotFound",
    u"Error",
    u"Error_DetectingUnusedAccounts",
    u"Error_CopyingTemplates",
    u"Error_CopyingImportRules",
    u"Error_SettingWriteProtection",
    u"PasswordChangeInProgress",
    u"CloseAndCarryForward_DetectingUnusedAccounts",
    u"FileErrorReason_NoSpace",
    u"FileErrorReason_ReadOnlyFileSystem",
    u"FileErrorReason_AlreadyExists",
    u"FileOp_Create",
    u"FileOp_Read",
    u"FileOp_Write",
    u"FileOp_Move",
    u"FileOp_Folder",
    u"DatabaseErrorReason_Code",
    u"AccountChartLoadError",
    u"AccountChartIncomplete",
    u"CloseAndCarryForward_ErrorBackup",
    u"StorageProviderNotAvailable",
    u"NewFile_CreateFileError",
    u"UpdateNoSource",
    u"FileTypeQuorvell",
    u"FileTypeLegacy",
    u"FileTypeCsv",
    u"LabelValue",
    u"LockFileError",
    u"LockFileReason_SymbolicLink",
    u"LockFileReason_HardLink",
    u"LockFileReason_NotRegular",
};

// Reads a table as plain JSON from the Qt resources, without going through StringTables, so that
// the result can serve as a yardstick for ReadTable. Failure shows as an empty object, which the
// caller has to check for.
QJsonObject ReadRawTable(const QString &language)
{
    QFile file(QStringLiteral(":/strings/") + language + QStringLiteral(".json"));
    // A table that can't be opened adds no failure here; the caller's check for an empty object
    // reports it.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // This has to be an EXPECT: a fatal ASSERT returns without a value, which doesn't compile in a
    // function that returns an object. After a parse error the document is null, so the function
    // goes on to return an empty object and the caller stops there.
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << language.toStdString() << ": " << error.errorString().toStdString();
    // object() is also empty when the root of the document is an array, so a table of the wrong
    // shape ends at the same check in the caller as one that can't be parsed.
    return document.object();
}

// The placeholder indexes of a text, e.g. {0, 2} for "{0} of {2}".
QSet<int> PlaceholdersOf(const QString &text)
{
    // Only digits directly after the brace make a placeholder, and whatever follows them up to the
    // closing brace is ignored: "{0}" and "{0:N2}" both give 0, while "{name}" gives nothing. The
    // expression is static because this function runs for each text of each table, and compiling
    // it once is enough.
    static const QRegularExpression item(QStringLiteral("\\{(\\d+)[^}]*\\}"));
    // A set drops order and repetition, which a translation may change freely: "{1}: {0} ({0})"
    // and "{0} of {1}" both give {0, 1}.
    QSet<int> result;
    for (auto it = item.globalMatch(text); it.hasNext();)
        result.insert(it.next().captured(1).toInt());
    return result;
}

// Formats a set for a failure message, so {2, 0} becomes "{0,2}" and an empty set becomes "{}".
// QSet has no defined order, so the indexes are sorted first; otherwise the same set could read
// differently from one message to the next.
QString Describe(const QSet<int> &set)
{
    QList<int> sorted(set.begin(), set.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int index : sorted)
        parts << QString::number(index);
    return QStringLiteral("{") + parts.join(QStringLiteral(",")) + QStringLiteral("}");
}

} // namespace

// Looks at the raw JSON first and then at the reader. The raw view is needed because only there
// can a value that isn't a string be told from a text; the second half then shows that ReadTable
// accepts the same table and keeps its entries.
TEST(StringTableIntegrityTest, EveryTableIsAFlatObjectOfNonEmptyTexts)
{
    for (const QString &language : kLanguages) {
        SCOPED_TRACE(language.toStdString());
        const QJsonObject raw = ReadRawTable(language);
        // An unreadable or broken table arrives here as an empty object. Without this stop the
        // loop below would run zero times and report nothing about the texts.
        ASSERT_FALSE(raw.isEmpty());
        for (auto it = raw.begin(); it != raw.end(); ++it) {
            // Being fatal, this ends the test at the first value of another type, so the languages
            // after it aren't looked at in that run. It comes before the check for emptiness
            // because toString() gives an empty string for a number or a nested object, which
            // would be reported misleadingly as a missing text.
            ASSERT_TRUE(it.value().isString()) << it.key().toStdString() << " is not a text";
            // Trimming makes a text of blanks or line breaks alone count as empty. This check
            // isn't fatal, so one run lists all such keys.
            EXPECT_FALSE(it.value().toString().trimmed().isEmpty())
                << it.key().toStdString() << " has no text";
        }
        // Duplicate keys would silently collapse in a JSON object; the reader refuses them.
        EXPECT_NO_THROW(StringTables::ReadTable(language));
        // Equal counts show that the reader neither dropped nor added entries compared with the
        // raw object. The texts themselves aren't compared.
        EXPECT_EQ(StringTables::ReadTable(language).size(), raw.size());
    }
}

// Compares each translation with English in both directions. German and French needn't be compared
// with each other: when both hold exactly the English keys, they hold the same keys. A key that is
// absent from all three tables passes here and is caught only by the test against kRequiredKeys.
TEST(StringTableIntegrityTest, AllTablesHoldTheSameKeys)
{
    const auto english = StringTables::ReadTable(QStringLiteral("en"));
    for (const QString &language : {QStringLiteral("de"), QStringLiteral("fr")}) {
        const auto other = StringTables::ReadTable(language);
        // This direction finds keys the translation lacks, the next loop those that only the
        // translation has. With en = {A, B} and de = {A, C} the first reports "de lacks B" and the
        // second "en lacks C (found in de)"; comparing the sizes alone would see two keys on each
        // side and pass.
        for (auto it = english.begin(); it != english.end(); ++it)
            EXPECT_TRUE(other.contains(it.key()))
                << language.toStdString() << " lacks " << it.key().toStdString();
        for (auto it = other.begin(); it != other.end(); ++it)
            EXPECT_TRUE(english.contains(it.key()))
                << "en lacks " << it.key().toStdString() << " (found in " << language.toStdString() << ")";
    }
}

// Works from the list to the tables, so a required key is missed even when no language has it. The
// reverse isn't checked: a key that is in the tables but not in kRequiredKeys causes no failure,
// so a newly used key is covered here only after it has been added to the list.
TEST(StringTableIntegrityTest, EveryKeyTheProgramUsesHasATextInEveryLanguage)
{
    for (const QString &language : kLanguages) {
        const auto table = StringTables::ReadTable(language);
        for (const char16_t *key : kRequiredKeys) {
            // fromUtf16 without a length reads up to the terminating zero, which each u"" literal
            // in the list has.
            const QString name = QString::fromUtf16(key);
            const auto found = table.constFind(name);
            // This must be fatal, because the next line dereferences the iterator and the end
            // iterator points at no entry. The price is that a run names only the first missing
            // key, in the order of kLanguages and then of the list.
            ASSERT_NE(found, table.constEnd()) << language.toStdString() << " lacks " << name.toStdString();
            EXPECT_FALSE(found->trimmed().isEmpty()) << language.toStdString() << " " << name.toStdString();
        }
    }
}

// Compares only the sets of indexes, so a translation may reorder or repeat placeholders and may
// use another format after the index. For the English "{0} of {1}" the German "{1}: {0}" passes,
// while a text with "{0}" alone fails with "{0} instead of {0,1}". An index that only the
// translation has fails as well.
TEST(StringTableIntegrityTest, TranslationsKeepThePlaceholdersOfTheEnglishText)
{
    const auto english = StringTables::ReadTable(QStringLiteral("en"));
    for (const QString &language : {QStringLiteral("de"), QStringLiteral("fr")}) {
        const auto other = StringTables::ReadTable(language);
        for (auto it = english.begin(); it != english.end(); ++it) {
            // Without this, a key the translation lacks would be looked up as an empty text and
            // reported a second time, as lost placeholders, whenever the English text has some.
            if (!other.contains(it.key())) continue; // reported by AllTablesHoldTheSameKeys
            const QSet<int> expected = PlaceholdersOf(it.value());
            const QSet<int> actual = PlaceholdersOf(other.value(it.key()));
            EXPECT_EQ(actual, expected)
                << language.toStdString() << " " << it.key().toStdString() << ": "
                << Describe(actual).toStdString() << " instead of " << Describe(expected).toStdString();
        }
    }
}

// Formats each text with as many made-up values as its highest index calls for, then looks for
// those values in the result. Texts without placeholders go through the formatter too, with an
// empty list, since a stray brace can occur in them as well.
TEST(StringTableIntegrityTest, EveryTextFormatsWithItsValues)
{
    // An unbalanced brace or a placeholder gap would make formatting fail at run time and
    // leave the raw text with its braces on screen.
    for (const QString &language : kLanguages) {
        const auto table = StringTables::ReadTable(language);
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QSet<int> indexes = PlaceholdersOf(it.value());
            // The number of values needed is the highest index plus one: {0, 2} needs three. The
            // empty set is handled apart because max_element then returns the end iterator, which
            // must not be dereferenced.
            const int count = indexes.isEmpty() ? 0 : *std::max_element(indexes.begin(), indexes.end()) + 1;
            // The indexes are distinct and lie between 0 and count - 1, so their number equals
            // count only if none is skipped. "{0} {2}" has two indexes but a count of three and
            // fails; "{0} {1} {0}" has two and two and passes.
            EXPECT_EQ(indexes.size(), count)
                << language.toStdString() << " " << it.key().toStdString() << " skips a placeholder";
            // Each value carries its own index between angle brackets, as in "<v0>" and "<v1>". A
            // bare digit might already stand in the text and hide a lost value, and the closing
            // bracket keeps "<v1>" from being found inside "<v10>".
            QVariantList values;
            for (int i = 0; i < count; ++i)
                values << QStringLiteral("<v%1>").arg(i);
            const auto formatted = CompositeFormatter::TryFormat(it.value(), values);
            // Fatal because the loop below reads the optional, which holds no text when formatting
            // has failed.
            ASSERT_TRUE(formatted.has_value())
                << language.toStdString() << " " << it.key().toStdString() << " does not format";
            // Successful formatting alone doesn't prove that a value was used, so each one is
            // searched for in the result. An index skipped in the text therefore shows up here
            // again, after the count check above.
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(formatted->contains(QStringLiteral("<v%1>").arg(i)))
                    << language.toStdString() << " " << it.key().toStdString();
        }
    }
}

TEST(StringTableIntegrityTest, FrenchPunctuationKeepsItsNoBreakSpace)
{
    // French sets a no-break space before ":" and inside « », and a narrow or ordinary no-break
    // space before ";", "!" and "?", so that a line never breaks before the mark. Names are quoted
    // « {0} », not '{0}'. Format items are left out, and so is a colon between two letters or
    // digits (a time or a pattern such as "HH:mm"), and a mark alone in parentheses, which names
    // the character itself (the separator "Point-virgule (;)").
    const QChar nbsp(0x00A0);
    const QChar narrow(0x202F);
    // The whole item is matched here, whatever its content, so that the colon in something like
    // "{0:N2}" isn't taken for punctuation.
    static const QRegularExpression formatItem(QStringLiteral("\\{[^}]*\\}"));
    // Both quotes are required, so an elision before a name, as in "d'{0}", isn't reported, while
    // "'{0}'" and "'{0:d}'" are.
    static const QRegularExpression quotedItem(QStringLiteral("'\\{\\d+[^}]*\\}'"));
    const auto table = StringTables::ReadTable(QStringLiteral("fr"));
    // The loop below would pass without a single check on an empty table.
    ASSERT_FALSE(table.isEmpty());
    for (auto it = table.begin(); it != table.end(); ++it) {
        QString text = it.value();
        // Items are shortened to "{}" and not deleted, because deletion would make their
        // neighbours touch. "a{0}:b" would become "a:b" and pass as a time or pattern, and
        // "({0};)" would become "(;)" and pass as a mark named in parentheses. With the braces
        // left in place, the character before the mark is "}" and both are reported.
        text.replace(formatItem, QStringLiteral("{}"));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // At either end of the text the missing neighbour is the null character, which is no
            // space, letter or digit. A text that starts with ":" or "!" or ends with "«"
            // therefore fails like one with a wrong neighbour, and at() is never called out of
            // range.
            const QChar before = i > 0 ? text.at(i - 1) : QChar();
            const QChar after = i + 1 < text.size() ? text.at(i + 1) : QChar();
            // Characters that none of the branches below deals with keep this value and pass.
            bool spaced = true;
            // The exception for a mark alone in parentheses has to come first, since the later
            // branches would see "(" before the mark and report it. Of those, the colon is the
            // strictest about spaces: it takes U+00A0 but not the narrow U+202F that ";", "!" and
            // "?" also accept. "HH:mm" passes through the letters on both sides, while a colon
            // after an ordinary space fails.
            if (before == u'(' && after == u')')
                spaced = true;
            else if (c == u':')
                spaced = before == nbsp || (before.isLetterOrNumber() && after.isLetterOrNumber());
            else if (c == u';' || c == u'!' || c == u'?')
                spaced = before == nbsp || before == narrow;
            else if (c == u'«')
                spaced = after == nbsp;
            else if (c == u'»')
                spaced = before == nbsp;
            // Not fatal, so one run lists each wrongly spaced mark in the whole table, with its
            // key and text.
            EXPECT_TRUE(spaced) << it.key().toStdString() << ": no no-break space at \""
                                << QString(c).toStdString() << "\" (position " << i << ") in \""
                                << it.value().toStdString() << '"';
        }
        // This searches the untouched value: in the shortened copy the items have lost the digits
        // the expression looks for, so nothing would match.
        EXPECT_FALSE(it.value().contains(quotedItem))
            << it.key().toStdString() << ": quote names as « {0} »: " << it.value().toStdString();
    }
}

// Two searches for fixed character sequences over each text. Both report without stopping, so a
// single run shows all the texts concerned in the three languages.
TEST(StringTableIntegrityTest, TranslationsUseOneEllipsisCharacterAndNoLayoutIndent)
{
    // The texts are written, not copied from a layout: a German or French ellipsis is "…", and
    // in no language is a line break followed by the blanks of an indented source line (a
    // message would show a break in mid-sentence).
    for (const QString &language : kLanguages) {
        const auto table = StringTables::ReadTable(language);
        for (auto it = table.begin(); it != table.end(); ++it) {
            // English is left out of the ellipsis rule only, so its texts may hold three dots; the
            // check for indented line breaks below applies to it as well.
            if (language != QLatin1String("en")) {
                EXPECT_FALSE(it.value().contains(QStringLiteral("...")))
                    << language.toStdString() << " " << it.key().toStdString();
            }
            // One blank directly after the line break is enough to fail: "first\n    second" is
            // reported, while "first\nsecond" and an empty line between paragraphs, "\n\n", pass.
            // A list indented with blanks inside a message would fail too.
            EXPECT_FALSE(it.value().contains(QStringLiteral("\n ")))
                << language.toStdString() << " " << it.key().toStdString();
        }
    }
}
