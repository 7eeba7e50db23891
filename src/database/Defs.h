/*
 * Gives the code one shared spelling for the tables and columns of the data file, together with
 * the fixed account ids, the length limits and the rules that classify accounts and transactions.
 * Name prefixes group the columns by table, and the same column text can occur under several
 * prefixes. The numbers are compile-time constants, while the names are QString objects and cannot
 * serve as case labels or template arguments.
 */
#pragma once

#include <QString>

// Type of an account, stored in Accounts.AccountType.
enum class AccountTyp { Invalid = 0, Asset = 1, Income = 2, Expense = 3 };

// Kind of a transaction derived from its two accounts; Invalid also means "no restriction" in
// the journal filter.
enum class RecordType { Neutral = 0, Expense = 1, Income = 2, Invalid = 3 };

// Result of the account-tree check.
enum class CheckAccResult { OK = 0, ToDeep = 1, Circular = 2 };

// Table and column names of the data file, the computed columns and the fixed accounts.
class Defs
{
public:
    // Tables
    static inline const QString TableGeneral = QStringLiteral("General");
    // These texts must equal the names inside existing data files; changing one here makes
    // statements built from it miss the table in those files.
    static inline const QString TableAccounts = QStringLiteral("Accounts");
    static inline const QString TableTransactions = QStringLiteral("Transactions");
    static inline const QString TableTemplates = QStringLiteral("Templates");
    static inline const QString TableImportProfiles = QStringLiteral("ImportProfiles");
    static inline const QString TableImportRules = QStringLiteral("ImportRules");

    // General
    static inline const QString G_Username = QStringLiteral("Username");
    static inline const QString G_Comment = QStringLiteral("Comment");
    static inline const QString G_Year = QStringLiteral("Year");
    static inline const QString G_YearConstraint = QStringLiteral("YearConstraint");
    static inline const QString G_Currency = QStringLiteral("Currency");
    static inline const QString G_WriteProtect = QStringLiteral("WriteProtect");
    static inline const QString G_DBVersion = QStringLiteral("DBVersion");

    // Accounts
    static inline const QString A_AccountID = QStringLiteral("AccountID");
    static inline const QString A_AccountName = QStringLiteral("AccountName");
    static inline const QString A_Description = QStringLiteral("Description");
    // Holds the number of an AccountTyp, for example 3 for an expense account, so renumbering that
    // enum would change the meaning of stored rows.
    static inline const QString A_AccountType = QStringLiteral("AccountType");
    static inline const QString A_ParentAccountID = QStringLiteral("ParentAccountID");
    static inline const QString A_IsBookable = QStringLiteral("IsBookable");
    static inline const QString A_StartBalance = QStringLiteral("StartBalance");
    static inline const QString A_CreationDate = QStringLiteral("CreationDate");
    static inline const QString A_LastChangeDate = QStringLiteral("LastChangeDate");
    static inline const QString A_SortOrder = QStringLiteral("SortOrder");
    static inline const QString A_Abbreviation = QStringLiteral("Abbreviation");
    static inline const QString A_IconName = QStringLiteral("IconName");
    // Computed account columns
    static inline const QString A_OAccountName = QStringLiteral("OAccountName");
    // A computed column has no counterpart in the stored table, so it must stay out of statements
    // that write an account.
    static inline const QString A_Path = QStringLiteral("Path");
    static inline const QString A_PathName = QStringLiteral("PathName");

    // Transactions
    static inline const QString T_TransactionID = QStringLiteral("TransactionID");
    static inline const QString T_Date = QStringLiteral("Date");
    // Source and target are not interchangeable: GetRecordTyp takes the source first, and swapping
    // an Asset source with an Expense target turns Expense into Invalid.
    static inline const QString T_SourceAccountID = QStringLiteral("SourceAccountID");
    static inline const QString T_TargetAccountID = QStringLiteral("TargetAccountID");
    static inline const QString T_VoucherID = QStringLiteral("VoucherID");
    static inline const QString T_Text = QStringLiteral("Text");
    static inline const QString T_Amount = QStringLiteral("Amount");
    static inline const QString T_CreationDate = QStringLiteral("CreationDate");
    // Transactions use "ChangeDate" where accounts use "LastChangeDate"; a DataTable lookup with
    // the wrong one finds no column and reads as null.
    static inline const QString T_ChangeDate = QStringLiteral("ChangeDate");
    static inline const QString T_Other1 = QStringLiteral("Other1");
    static inline const QString T_Other2 = QStringLiteral("Other2");
    static inline const QString T_ImportText = QStringLiteral("ImportText");
    static inline const QString T_Recipient = QStringLiteral("Recipient");
    // Computed path columns of transactions and templates
    static inline const QString T_SourceAccountPath = QStringLiteral("SourceAccountPath");
    static inline const QString T_TargetAccountPath = QStringLiteral("TargetAccountPath");

    // Templates
    static inline const QString V_TemplateId = QStringLiteral("TemplateId");
    static inline const QString V_TemplateName = QStringLiteral("TemplateName");
    // Same text as T_SourceAccountID. If one result holds both columns under this name, a lookup
    // by name returns the first, so a join needs an alias to tell them apart.
    static inline const QString V_SourceAccountID = QStringLiteral("SourceAccountID");
    static inline const QString V_TargetAccountID = QStringLiteral("TargetAccountID");
    static inline const QString V_Text = QStringLiteral("Text");
    static inline const QString V_Amount = QStringLiteral("Amount");
    static inline const QString V_AutoMode = QStringLiteral("AutoMode");
    static inline const QString V_Abbreviation = QStringLiteral("Abbreviation");
    static inline const QString V_IsHidden = QStringLiteral("IsHidden");
    static inline const QString V_AutoUpdateAmount = QStringLiteral("AutoUpdateAmount");

    // Import profiles
    static inline const QString P_ProfileID = QStringLiteral("ProfileID");
    static inline const QString P_ProfileName = QStringLiteral("ProfileName");
    // Same text as A_AccountID, so the prefix tells a reader which table is meant but makes no
    // difference to a lookup.
    static inline const QString P_AccountID = QStringLiteral("AccountID");
    static inline const QString P_BankAccountNumber = QStringLiteral("BankAccountNumber");
    static inline const QString P_Separator = QStringLiteral("Separator");
    static inline const QString P_Encoding = QStringLiteral("Encoding");
    static inline const QString P_DateFormat = QStringLiteral("DateFormat");
    static inline const QString P_DecimalMark = QStringLiteral("DecimalMark");
    static inline const QString P_SkipLines = QStringLiteral("SkipLines");
    static inline const QString P_ColDate = QStringLiteral("ColDate");
    static inline const QString P_ColAmount = QStringLiteral("ColAmount");
    static inline const QString P_ColNegativeAmount = QStringLiteral("ColNegativeAmount");
    static inline const QString P_ColText = QStringLiteral("ColText");
    static inline const QString P_ColVoucherID = QStringLiteral("ColVoucherID");
    static inline const QString P_ColRecipient = QStringLiteral("ColRecipient");
    static inline const QString P_CreationDate = QStringLiteral("CreationDate");

    // Import rules
    static inline const QString R_RuleID = QStringLiteral("RuleID");
    static inline const QString R_ProfileID = QStringLiteral("ProfileID");
    static inline const QString R_TextPattern1 = QStringLiteral("TextPattern1");
    static inline const QString R_TextPattern2 = QStringLiteral("TextPattern2");
    static inline const QString R_TextPattern3 = QStringLiteral("TextPattern3");
    // Spelled with "Id", as in V_TemplateId, where most other keys end in "ID". DataTable lookups
    // ignore the difference, but a plain QString comparison does not.
    static inline const QString R_TemplateId = QStringLiteral("TemplateId");
    static inline const QString R_Priority = QStringLiteral("Priority");
    static inline const QString R_CreationDate = QStringLiteral("CreationDate");
    static inline const QString R_MatchAmount = QStringLiteral("MatchAmount");
    static inline const QString R_AmountTolerancePercent = QStringLiteral("AmountTolerancePercent");
    static inline const QString R_AutoUpdateMatchAmount = QStringLiteral("AutoUpdateMatchAmount");

    // Levels of the account tree, the invisible root included.
    static constexpr int i_A_MaxTreeDeep = 6;

    // Fixed accounts and their stored names.
    static constexpr int RootAccountId = 0;
    // The ids 1, 2 and 3 equal the AccountTyp values Asset, Income and Expense. They still mean
    // different things: an id names one account, while a type is shared by the accounts below that
    // root. Changing either side breaks the match.
    static constexpr int AssetsAccountId = 1;
    static constexpr int IncomeAccountId = 2;
    static constexpr int ExpensesAccountId = 3;
    static inline const QString RootAccountName = QStringLiteral("Root_Of_All_Accounts");
    // GetAccTypFromAccPathName compares the first path segment with this name and the next two,
    // ignoring case. Changing one makes the paths stored under the old name Invalid. The root name
    // is not compared, so a path that starts with it is Invalid too; paths have to begin at a type
    // root.
    static inline const QString AssetsAccountName = QStringLiteral("Assets");
    static inline const QString IncomeAccountName = QStringLiteral("Income");
    static inline const QString ExpensesAccountName = QStringLiteral("Expenses");

    // Column widths of the schema (not checked by the data-access object).
    static constexpr int MaxLenAccountName = 40;
    // When checking a QString against these limits, note that size() counts UTF-16 units, so a
    // character such as an emoji can count as two or more.
    static constexpr int MaxLenDescription = 200;
    static constexpr int MaxLenAbbreviation = 10;
    static constexpr int MaxLenIconName = 50;
    static constexpr int MaxLenCurrency = 3;
    static constexpr int MaxLenTransactionText = 200;
    static constexpr int MaxLenVoucher = 255;
    static constexpr int MaxLenImportText = 500;
    static constexpr int MaxLenRecipient = 200;
    static constexpr int MaxLenTemplateName = 100;
    static constexpr int MaxLenUserName = 100;
    static constexpr int MaxLenComment = 200;

    // The type of a stored account path (never a localized one): its first segment names the
    // type root.
    static AccountTyp GetAccTypFromAccPathName(const QString &accPath);
    // Four pairs are valid: Asset to Asset and Income to Expense give Neutral, Asset to Expense
    // gives Expense, and Income to Asset gives Income. Any other pair is Invalid, including every
    // pair with an Expense source. As the journal filter reads Invalid as "no restriction", check
    // the result before using it as a filter.
    static RecordType GetRecordTyp(AccountTyp srcType, AccountTyp dstType);
    // Classifies both paths and then applies the type overload: "Assets.Cash" to "Expenses.Food"
    // gives Expense. An empty or unknown path on either side gives Invalid.
    static RecordType GetRecordTyp(const QString &strAccPathFrom, const QString &strAccPathTo);
};
