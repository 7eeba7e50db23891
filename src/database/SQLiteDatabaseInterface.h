#pragma once

#include <QChar>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/Events.h"
#include "core/Money.h"
#include "database/AccountUsage.h"
#include "database/CarriedRecords.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/ImportLookupIndex.h"
#include "database/ImportProfile.h"
#include "database/ImportRule.h"
#include "database/ImportRuleDisplayItem.h"
#include "database/ImportTemplateData.h"
#include "database/TemplateTable.h"
#include "database/TransactionTable.h"

class SQLiteDatabaseConnector;
struct SqlCommand;

// One stored transaction as the journal read meets it, before the journal drops the rows whose
// accounts do not exist. The texts are the stored UTF-8 bytes, valid during the visit only.
struct StoredTransaction
{
    std::int64_t Id = 0;
    std::int64_t SourceAccountId = 0;
    std::int64_t TargetAccountId = 0;
    Money Amount;
    const char *Date = nullptr;
    int DateLength = 0;
    const char *CreationDate = nullptr;
    int CreationDateLength = 0;
};
using StoredTransactionVisitor = std::function<void(const StoredTransaction &)>;
// A row a write reported, seen as the read meets it; valid while `row` lives.
inline StoredTransaction StoredOf(const StoredJournalRow &row)
{
    return {row.Id,
            row.SourceAccountId,
            row.TargetAccountId,
            row.Amount,
            row.Date.constData(),
            static_cast<int>(row.Date.size()),
            row.CreationDate.constData(),
            static_cast<int>(row.CreationDate.size())};
}
// Source, target and amount of one transaction.
using TransactionAmountVisitor =
    std::function<void(std::int64_t sourceAccountId, std::int64_t targetAccountId, Money amount)>;

// An account's id and type as the account table holds them.
struct AccountTypeEntry
{
    std::int64_t Id = 0;
    AccountTyp Type = AccountTyp::Invalid;
};

// The data-access object of one open data file: every read and write of accounts,
// transactions, templates, the general record and the import tables goes through it.
//
// Writes check and normalise their values first (nothing is written when that fails), run all
// their statements in one immediate transaction, and then announce the change on the message
// bus (TableChangedEvent; not for import profiles and rules). Values are always bound.
//
// It keeps two account caches (the account table and the path lookup); both are dropped by
// every account write made through this object, successful or not. Writes that bypass it are
// not seen by the caches. Not thread-safe: one thread at a time.
class SQLiteDatabaseInterface
{
public:
    // Throws std::invalid_argument for a null connector.
    explicit SQLiteDatabaseInterface(std::shared_ptr<SQLiteDatabaseConnector> connector);
    ~SQLiteDatabaseInterface();
    SQLiteDatabaseInterface(const SQLiteDatabaseInterface &) = delete;
    SQLiteDatabaseInterface &operator=(const SQLiteDatabaseInterface &) = delete;

    // The connector of the open file (password change, encryption, close).
    const std::shared_ptr<SQLiteDatabaseConnector> &Connector() const { return _connector; }

    // ---- Change events ----
    void NotifyAccountChanged(TableChangeType changeType, std::optional<int> newRecordId = std::nullopt);
    // Stamps the event with the next journal serial (JournalSerial). Without `change` the event
    // does not say what changed, and listeners read the journal again (bulk writes).
    void NotifyTransactionChanged(TableChangeType changeType, std::optional<int> newRecordId = std::nullopt,
                                  std::optional<JournalRowChange> change = std::nullopt);
    // Counts the journal changes announced so far; a read that starts at serial S sees every
    // change up to S, so a reader can skip the events it has already seen.
    std::uint64_t JournalSerial() const { return _journalSerial; }
    // A null key sends none.
    void NotifyTemplateChanged(TableChangeType changeType, const QString &newRecordKey);
    void NotifyGeneralChanged();

    // ---- Value rules ----
    // `labelKey` is the resource key of the field's label ("Text", "VoucherID"): a refused
    // value names the field as the user sees it, in the user's language.
    // Optional text: trimmed; blank or null gives NULL. Control characters other than TAB,
    // LF and CR fail with InvalidCharacter naming the field.
    static QVariant SQLString(const QString &value, const QString &labelKey);
    // Required text: blank or null fails with FieldRequired; otherwise as SQLString.
    static QVariant SQLNotNullString(const QString &value, const QString &labelKey);
    // LIKE pattern: blank gives "%%"; else the trimmed text, between '%' unless exact.
    static QString SQLSearchString(const QString &value, const QString &labelKey, bool exact);
    // '1' gives 1, '0' gives 0, anything else "%%" (any value).
    static QVariant SQLSearchBool(QChar value);

    // ---- Table functions ----
    static QHash<QString, std::vector<DataRow>> GetGroupedHashTable(const DataTable &table,
                                                                    const QString &column);
    static bool IsValueFree(const DataTable &table, const QString &column, const QString &value);
    // The table must be ordered ascending by the column: last value plus one, 0 when empty.
    static int GetNextFreeID(const DataTable &table, const QString &column);
    // The smallest free value of [min, max].
    static int GetNextFreeNumber(const DataTable &table, int min, int max, const QString &column);

    // ---- Accounts ----
    DataTable GetAccounts(int accountId, const QString &strName, const QString &strPath,
                          const QString &strDesc, AccountTyp accountTyp, const QString &strParent,
                          QChar postable, bool bWholeWord);
    // A copy of the cached table of every account (the invisible root included), in account order.
    DataTable GetAllAccounts();
    int CreateAccount(const QString &name, const QString &strDesc, AccountTyp type, int parentId,
                      bool postable, double amount);
    // Refused with "Error_AccountInUse" while transactions, templates or import profiles use it.
    void DeleteAccount(int accountId);
    CheckAccResult CheckAcc(bool isNew, bool bChange, int accountId, int parentId);
    void UpdateAccount(int accountId, const QString &name, const QString &strDesc, AccountTyp type,
                       int parentId, bool postable, double amount);
    // direction -1 up, +1 down; true when the order changed.
    bool MoveAccount(int accountId, int direction);
    bool CanMoveAccount(int accountId, int direction);
    DataTable GetSiblings(int parentId);
    void EnsureSortOrderForSiblings(int parentId, const DataTable &siblings);
    // Sends no event (its callers do).
    void UpdateAccountSortOrder(int accountId, int sortOrder);
    // Stored paths and types of every account, cached with the account table.
    std::shared_ptr<const AccountPathLookup> GetAccountPathLookup();
    // Every account's use by the transactions and its sums, from one pass over the journal,
    // in account order.
    std::vector<AccountUsage> GetAccountUsage();
    // Every account's id and type, read from the table now (not from the caches).
    std::vector<AccountTypeEntry> GetAccountTypes();
    // The rows of the account table (the invisible root included); reads the table itself.
    std::int64_t GetAccountCount();

    // ---- Transactions ----
    DataTable GetTransactions(const QDate &dateMin, const QDate &dateMax, const QString &sourceAccountName,
                              const QString &targetAccountName, const QString &strText,
                              const QString &voucherId, double amountMin, double amountMax,
                              RecordType recordType, bool useOrLogic, bool bWholeWord);
    DataTable GetAllTransactions();
    // The journal as typed rows (what the journal page and the calculations use). `eachStored`
    // sees every stored transaction in the same pass, for figures that one read can feed too;
    // without it the read is shared over several connections (GetTransactionRowsInParts).
    TransactionTable GetTransactionRows(const JournalFilter &filter = JournalFilter(),
                                        const StoredTransactionVisitor &eachStored = {});
    // How the whole journal is read: over how many connections at once (this one and fresh ones
    // on the same file, each on a thread of its own) and in chunks of how many consecutive ids.
    struct JournalReadPlan
    {
        int Connections = 1;
        // The largest chunk; smaller journals get smaller ones, about four per connection, so
        // that the connections end together.
        std::int64_t ChunkIds = std::int64_t(1) << 16;
        // A chunk is read in statements of at most this many ids: a write beside the read (the
        // file's connection, while a reload reads) waits for the statements being read.
        std::int64_t StatementIds = 4096;
        // Each further connection needs this many ids to read: its open and the join of its
        // rows cost about as much as reading a few thousand rows.
        std::int64_t MinIdsPerConnection = 1;
        // As many connections as help on this machine (the decryption of each page is the costly
        // part, and it runs on every connection at once; the readers share the file's key).
        static JournalReadPlan ForThisMachine();
        // Benchmarks only: the connections ForThisMachine gives (0: as the machine allows).
        static void SetConnectionsForBenchmarks(int connections);
    };
    // The visitor of connection `part` (0..Connections-1). The factory is called on the calling
    // thread, once per part, before any part reads; each visitor is then called on its
    // connection's thread only.
    using PartVisitorFactory = std::function<StoredTransactionVisitor(int part)>;
    // GetTransactionRows() without a filter, read by the plan: every stored transaction is visited
    // once, by the visitor of the connection that read it. An error or an exception of a visitor
    // ends every part and is thrown here once all have stopped (ParallelWork).
    TransactionTable GetTransactionRowsInParts(const JournalReadPlan &plan,
                                               const PartVisitorFactory &visitorOf);
    // The lowest and highest transaction id (highest < lowest: none), from the index alone.
    std::pair<std::int64_t, std::int64_t> TransactionIdRange();
    // Every stored transaction with the columns figures need, in one pass that builds no rows.
    // Rows whose accounts do not exist are visited too, as by GetTransactionRows' visitor.
    void ScanStoredTransactions(const StoredTransactionVisitor &visit);
    // Source, target and amount of every transaction the journal lists (its two accounts exist
    // in the account table, read now), in one pass. An amount beyond Money's range throws
    // OverflowException naming it.
    void ScanListedTransactionAmounts(const TransactionAmountVisitor &visit);
    // The same read by the plan, over several connections at once: each transaction is visited
    // once, by the visitor of the connection that read it (the factory as for
    // GetTransactionRowsInParts). Returns the number of parts (visitors made).
    using AmountVisitorFactory = std::function<TransactionAmountVisitor(int part)>;
    int ScanListedTransactionAmountsInParts(const JournalReadPlan &plan,
                                            const AmountVisitorFactory &visitorOf);
    // Every column of the row, or none.
    std::optional<DataRow> GetTransaction(int id);
    // The one row as the journal reads it; empty when it is not there or not in the journal.
    TransactionTable GetTransactionRow(int id);
    int CreateTransaction(const QString &strDate, int sourceAccountId, int targetAccountId,
                          const QString &strText, const QString &voucherId, double amount,
                          const QString &importText = QString(), const QString &recipient = QString());
    // The same with the date and the amount as values; they become the stored text and number here.
    int CreateTransaction(const QDate &date, int sourceAccountId, int targetAccountId, const QString &strText,
                          const QString &voucherId, Money amount, const QString &importText = QString(),
                          const QString &recipient = QString());
    void UpdateTransaction(int id, const QString &strDate, int sourceAccountId, int targetAccountId,
                           const QString &strText, const QString &voucherId, double amount);
    void UpdateTransaction(int id, const QDate &date, int sourceAccountId, int targetAccountId,
                           const QString &strText, const QString &voucherId, Money amount);
    void DeleteTransaction(int id);
    // The three writes above announce the row they changed (TableChangedEvent::JournalChange).
    std::vector<std::pair<int, Money>> GetTransactionsByImportText(const QString &importText);
    // Amounts match within ImportLookupIndex::MatchTolerance, compared in Money ticks.
    bool HasTransactionWithMatchingFields(const QDate &date, Money amount, int sourceAccountId,
                                          int targetAccountId);
    // Both look-ups for many statement lines from one pass (see ImportLookupIndex).
    ImportLookupIndex BuildImportLookup(const QList<QDate> &dates, const QStringList &importTexts);
    DataTable GetTransactionIDs();
    void FillWithAccPath(DataTable &table, const QString &sourceIdColumn, const QString &sourcePathColumn,
                         const QString &targetIdColumn, const QString &targetPathColumn);
    // Account id (decimal text) to the account's row.
    const QHash<QString, std::vector<DataRow>> &GetCachedAccountPathLookup();
    // The in-memory journal filter on a table of the journal's columns.
    static void ApplyRecordFilter(DataTable &table, const JournalFilter &filter);

    // ---- General record ----
    DataTable GetGeneral();
    void ChangeGeneral(const QString &strUserName, const QString &strComment, int year, bool bYearConstraint,
                       const QString &strCurrency, bool bWriteProtection);
    void ChangeWriteProtection(bool flag);
    static void UpdateGeneralSettings(SQLiteDatabaseConnector &connector, const QString &username,
                                      const QString &comment, int year, bool yearConstraint,
                                      const QString &currency);
    bool HasTransactionsOutsideYear(int year);
    // A failed query counts as "has transactions", so nothing is allowed on a guess.
    bool HasTransactionsForAccount(int accountId);
    // The first kind of row that still uses an account, in this order. A failed check counts as
    // no use: the deletion itself checks again and refuses.
    enum class AccountUse { None, Transactions, Templates, ImportProfiles };
    AccountUse GetAccountUse(int accountId);

    // ---- Templates ----
    DataTable GetTemplates(const QString &templateName);
    // Every template as typed rows with one query, ordered by name: what the template page lists.
    TemplateTable GetTemplateRows();
    // The same into `table`, whose storage a reader that loads again and again can hand back.
    void GetTemplateRows(TemplateTable &table);
    int CreateTemplate(const QString &templateName, int sourceAccountId, int targetAccountId,
                       const QString &strText, double amount, bool isHidden);
    void UpdateTemplate(int iTemplateId, const QString &templateName, int sourceAccountId,
                        int targetAccountId, const QString &strText, double amount, bool isHidden);
    // Also clears the template of the import rules that used it.
    void DeleteTemplate(int iTemplateId);

    // ---- Import profiles and rules (no events) ----
    void EnsureImportTablesExist();
    std::vector<ImportProfile> GetAllImportProfiles();
    std::optional<ImportProfile> GetImportProfileById(int profileId);
    std::optional<ImportProfile> GetImportProfileByIban(const QString &iban);
    int GetProfileAccountId(int profileId);
    int SaveImportProfile(const ImportProfile &profile);
    void DeleteImportProfile(int profileId);
    std::vector<ImportRule> GetRulesForProfile(int profileId);
    std::vector<ImportRuleDisplayItem> GetAllRulesWithProfileInfo();
    int CreateImportRule(int profileId, const QString &textPattern1, const QString &textPattern2,
                         const QString &textPattern3, int templateId, int priority,
                         std::optional<double> matchAmount = std::nullopt,
                         std::optional<double> amountTolerancePercent = std::nullopt,
                         const QString &autoUpdateMatchAmount = QString());
    void UpdateImportRule(int ruleId, const QString &textPattern1, const QString &textPattern2,
                          const QString &textPattern3, int templateId, int priority);
    void UpdateImportRule(int ruleId, const QString &textPattern1, const QString &textPattern2,
                          const QString &textPattern3, int templateId, int priority,
                          std::optional<double> matchAmount, std::optional<double> amountTolerancePercent,
                          const QString &autoUpdateMatchAmount, bool updateAmountFields);
    void UpdateRuleMatchAmount(int ruleId, double newMatchAmount);
    void UpdateRuleAutoUpdateFlag(int ruleId, const QString &autoUpdateFlag);
    void DeleteImportRule(int ruleId);
    std::vector<ImportTemplateData> GetAllTemplatesImport();

    static ImportProfile ImportProfileFromRow(const DataRow &row);

    // ---- The next period's file, as the year-end close fills it ----
    // No events: no session has that file open yet.
    // The accounts in one transaction, with their ids; the creation date is today.
    void InsertCarriedAccounts(const std::vector<CarriedAccount> &accounts);
    // The templates in one transaction; their new ids in the same order.
    std::vector<int> InsertCarriedTemplates(const std::vector<CarriedTemplate> &templates);
    // Empties the user name and the comment of the general record.
    void ClearUsernameAndComment();

private:
    void DropAccountCaches();
    bool Execute(const std::vector<SqlCommand> &statements);
    DataTable Query(const SqlCommand &query, const QString &tableName);
    QVariant Scalar(const QString &sql, const QVariantList &values);
    void ComputePaths(DataTable &accounts);
    void SortAccounts(DataTable &accounts);
    bool TableExists(const QString &name);
    TransactionTable LoadTransactionRows(const StoredTransactionVisitor &eachStored);
    // How a read of the whole journal by `plan` splits the ids of this file's transactions.
    struct JournalSplit
    {
        std::int64_t First = 0;
        std::int64_t Last = -1;
        std::int64_t ChunkIds = 1;
        std::int64_t Chunks = 0;
        int Connections = 1;
    };
    JournalSplit SplitJournal(const JournalReadPlan &plan);
    // Reads the chunks of `split` over its connections (this one and readers on their own
    // threads): readChunk(part, connector, chunk, from, to) for every chunk once, ids from..to.
    using ChunkReader = std::function<void(int part, SQLiteDatabaseConnector &connector, std::int64_t chunk,
                                           std::int64_t from, std::int64_t to)>;
    void ReadChunks(const JournalSplit &split, const ChunkReader &readChunk);

    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::optional<QHash<QString, std::vector<DataRow>>> _accountPathCache;
    std::optional<DataTable> _allAccountsCache;
    std::shared_ptr<const AccountPathLookup> _accountLookupCache;
    std::uint64_t _journalSerial = 0;
};
