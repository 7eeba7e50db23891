#include "services/CarryForwardService.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "core/Money.h"
#include "core/PlatformExceptions.h"
#include "database/DataFileOps.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/IdMap.h"
#include "database/ImportProfile.h"
#include "database/ImportRule.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"

namespace {

// Ids 0 to 3 are the invisible root and the three type roots every file has.
constexpr int FirstUserAccountId = 4;

bool IsFixedAccount(qint64 id)
{
    return id >= 0 && id < FirstUserAccountId;
}

// What one scan over the journal tells about an account.
struct AccountActivity
{
    qint64 Transactions = 0;
    Money Change; // incoming minus outgoing
    bool Overflow = false;
};

// Usage and balance change of every account, from one pass over the transactions.
class JournalActivity
{
public:
    explicit JournalActivity(qint64 maxAccountId) : _activity(maxAccountId) {}

    void Add(qint64 accountId, Money change)
    {
        AccountActivity &activity = _activity.At(accountId);
        ++activity.Transactions;
        if (activity.Overflow) return;
        try {
            activity.Change += change;
        } catch (const OverflowException &) {
            activity.Overflow = true;
        }
    }

    // Adds what another scan over other transactions counted.
    void Merge(const JournalActivity &other)
    {
        other._activity.ForEach([&](std::int64_t accountId, const AccountActivity &theirs) {
            if (theirs.Transactions == 0 && !theirs.Overflow) return;
            AccountActivity &activity = _activity.At(accountId);
            activity.Transactions += theirs.Transactions;
            activity.Overflow = activity.Overflow || theirs.Overflow;
            if (activity.Overflow) return;
            try {
                activity.Change += theirs.Change;
            } catch (const OverflowException &) {
                activity.Overflow = true;
            }
        });
    }

    const AccountActivity &Get(qint64 accountId) const { return _activity.Get(accountId); }

    bool IsUsed(qint64 accountId) const { return Get(accountId).Transactions > 0; }

private:
    IdMap<AccountActivity> _activity;
};

JournalActivity ScanJournal(SQLiteDatabaseInterface &db, const DataTable &accounts)
{
    qint64 maxId = 0;
    for (const DataRow &row : accounts.Rows())
        maxId = std::max(maxId, row.GetInt(Defs::A_AccountID));
    // The journal leaves out rows whose source or target account is missing, so the
    // closing balances do too: the new year starts where the accounts page ends. Read over
    // several connections, each counting on its own; the counts add up at the end.
    std::deque<JournalActivity> parts; // keeps its elements in place as it grows
    db.ScanListedTransactionAmountsInParts(
        SQLiteDatabaseInterface::JournalReadPlan::ForThisMachine(), [&](int) -> TransactionAmountVisitor {
            JournalActivity &activity = parts.emplace_back(maxId);
            return [&activity](std::int64_t source, std::int64_t target, Money amount) {
                activity.Add(source, -amount);
                activity.Add(target, amount);
            };
        });
    JournalActivity activity = std::move(parts.front());
    for (std::size_t part = 1; part < parts.size(); ++part)
        activity.Merge(parts[part]);
    return activity;
}

// The old file through a connection of the service's own, closed when this goes
// away.
class SourceReader
{
public:
    // Opens with the open file's key: no derivation.
    explicit SourceReader(const SQLiteDatabaseConnector &source) : _connector(source.Reader())
    {
        _connector->Open();
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
    }
    ~SourceReader()
    {
        _db.reset();
        try {
            _connector->Close();
        } catch (...) {
        }
    }

    SQLiteDatabaseInterface &Db() { return *_db; }

private:
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
};

DataTable AllAccounts(SQLiteDatabaseInterface &db)
{
    return db.GetAccounts(-1, QString(), QString(), QString(), AccountTyp::Invalid, QString(), u' ', false);
}

// Children of every account, by parent id.
QHash<qint64, QList<int>> ChildrenByParent(const DataTable &accounts)
{
    QHash<qint64, QList<int>> children;
    for (int i = 0; i < accounts.RowCount(); ++i) {
        const DataRow &row = accounts.Row(i);
        const qint64 id = row.GetInt(Defs::A_AccountID);
        const qint64 parent = row.GetInt(Defs::A_ParentAccountID);
        if (id != parent) children[parent].append(i);
    }
    return children;
}

// NULL or exactly 0 is no opening balance; anything that is not a number counts
// as one.
bool HasStartBalance(const QVariant &cell)
{
    if (!cell.isValid() || cell.isNull()) return false;
    bool ok = false;
    const double value =
        cell.typeId() == QMetaType::QString ? cell.toString().trimmed().toDouble(&ok) : cell.toDouble(&ok);
    return !ok || value != 0.0;
}

// Half to even, to whole cents.
Money RoundToCentsHalfEven(Money value)
{
    constexpr qint64 TicksPerCent = Money::TicksPerUnit / 100;
    const qint64 ticks = value.Ticks();
    qint64 cents = ticks / TicksPerCent;
    const qint64 rest = ticks % TicksPerCent;
    const qint64 twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > TicksPerCent || (twice == TicksPerCent && cents % 2 != 0)) cents += ticks < 0 ? -1 : 1;
    return Money::FromCents(cents);
}

std::mutex stepHookMutex;
std::function<void(const char *)> stepHook;

void Step(const char *step)
{
    std::function<void(const char *)> hook;
    {
        std::lock_guard lock(stepHookMutex);
        hook = stepHook;
    }
    if (hook) hook(step);
}

bool NameIsTaken(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Ids of the old file that the new one does not get: the chosen accounts with
// everything below them, and whatever cannot be reached from a type root (its
// parent chain is broken).
struct AccountSelection
{
    QSet<qint64> Copied;
    QSet<qint64> Dropped;
};

AccountSelection SelectAccounts(const DataTable &accounts, const QList<UnusedAccount> &unusedAccounts)
{
    QSet<qint64> excluded;
    for (const UnusedAccount &account : unusedAccounts)
        if (account.ExcludeFromNew && !IsFixedAccount(account.AccountID)) excluded.insert(account.AccountID);

    const QHash<qint64, QList<int>> children = ChildrenByParent(accounts);
    AccountSelection selection;
    QList<qint64> pending = {Defs::AssetsAccountId, Defs::IncomeAccountId, Defs::ExpensesAccountId};
    QSet<qint64> seen(pending.begin(), pending.end());
    while (!pending.isEmpty()) {
        const qint64 parent = pending.takeLast();
        for (const int index : children.value(parent)) {
            const qint64 id = accounts.Row(index).GetInt(Defs::A_AccountID);
            if (IsFixedAccount(id) || excluded.contains(id) || seen.contains(id)) continue;
            seen.insert(id);
            selection.Copied.insert(id);
            pending.append(id);
        }
    }
    for (const DataRow &row : accounts.Rows()) {
        const qint64 id = row.GetInt(Defs::A_AccountID);
        if (!IsFixedAccount(id) && !selection.Copied.contains(id)) selection.Dropped.insert(id);
    }
    return selection;
}

// Copies the chosen accounts with their ids and sort orders; a postable asset
// account starts with its closing balance. All rows go in one transaction: the
// new file is discarded as a whole when anything fails.
void CopyAccounts(const DataTable &accounts, const AccountSelection &selection,
                  const JournalActivity &journal, SQLiteDatabaseInterface &target)
{
    QList<const DataRow *> rows;
    for (const DataRow &row : accounts.Rows())
        if (selection.Copied.contains(row.GetInt(Defs::A_AccountID))) rows.append(&row);
    std::sort(rows.begin(), rows.end(), [](const DataRow *a, const DataRow *b) {
        return a->GetInt(Defs::A_AccountID) < b->GetInt(Defs::A_AccountID);
    });

    std::vector<CarriedAccount> carried;
    carried.reserve(static_cast<size_t>(rows.size()));
    for (const DataRow *row : rows) {
        const qint64 id = row->GetInt(Defs::A_AccountID);
        const QString name = row->GetText(Defs::A_AccountName);
        if (name.trimmed().isEmpty()) throw std::runtime_error("Account Name cannot be null or empty");
        const auto type = static_cast<AccountTyp>(row->GetInt(Defs::A_AccountType));
        const bool postable = row->GetText(Defs::A_IsBookable) == u"1";

        std::optional<Money> startBalance;
        if (type == AccountTyp::Asset && postable) {
            const QVariant cell = row->Value(Defs::A_StartBalance);
            Money opening;
            if (cell.isValid() && !cell.isNull()) {
                bool ok = false;
                const double value = cell.toDouble(&ok);
                if (!ok)
                    throw LocalizedException(QStringLiteral("CarryForward_OpeningBalanceUnreadable"), {name});
                opening = Money::FromDouble(value);
            }
            const AccountActivity &activity = journal.Get(id);
            if (activity.Overflow)
                throw LocalizedException(QStringLiteral("CarryForward_BalanceOutOfRange"), {name});
            startBalance = RoundToCentsHalfEven(opening + activity.Change);
        }
        carried.push_back({id, name, row->GetText(Defs::A_Description), type,
                           row->GetInt(Defs::A_ParentAccountID), postable, startBalance,
                           row->Value(Defs::A_SortOrder)});
    }
    target.InsertCarriedAccounts(carried);
}

// Copies the templates that refer to no dropped account; returns old id -> new
// id.
QHash<int, int> CopyTemplates(SQLiteDatabaseInterface &source, const AccountSelection &selection,
                              SQLiteDatabaseInterface &target)
{
    QHash<int, int> newIds;
    try {
        const DataTable templates = source.GetTemplates(QStringLiteral("%"));
        const auto idOf = [](const QVariant &id) {
            return id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
        };
        std::vector<CarriedTemplate> carried;
        std::vector<int> oldIds;
        for (const DataRow &row : templates.Rows()) {
            const std::optional<std::int64_t> sourceId = idOf(row.Value(Defs::V_SourceAccountID));
            const std::optional<std::int64_t> targetId = idOf(row.Value(Defs::V_TargetAccountID));
            if ((sourceId && selection.Dropped.contains(*sourceId)) ||
                (targetId && selection.Dropped.contains(*targetId)))
                continue;
            const QString name = row.GetText(Defs::V_TemplateName);
            if (name.trimmed().isEmpty()) throw std::runtime_error("Template Name cannot be null or empty");
            CarriedTemplate copy;
            copy.Name = name;
            copy.SourceAccountId = sourceId;
            copy.TargetAccountId = targetId;
            copy.Text = row.GetText(Defs::V_Text);
            if (!row.IsNull(Defs::V_Amount))
                copy.Amount = RoundToCentsHalfEven(Money::FromDouble(row.GetDouble(Defs::V_Amount)));
            copy.Abbreviation = row.GetText(Defs::V_Abbreviation);
            copy.IsHidden = row.GetText(Defs::V_IsHidden) == u"1";
            if (!row.IsNull(Defs::V_AutoUpdateAmount))
                copy.AutoUpdateAmount = row.GetText(Defs::V_AutoUpdateAmount) == u"1";
            carried.push_back(std::move(copy));
            oldIds.push_back(static_cast<int>(row.GetInt(Defs::V_TemplateId)));
        }
        const std::vector<int> created = target.InsertCarriedTemplates(carried);
        for (std::size_t i = 0; i < created.size(); ++i)
            newIds.insert(oldIds[i], created[i]);
    } catch (...) {
        throw LocalizedException(QStringLiteral("Error_CopyingTemplates"), std::current_exception());
    }
    return newIds;
}

// Copies the import profiles of accounts that were carried over, and those
// rules whose template was carried over.
void CopyImportProfiles(SQLiteDatabaseInterface &source, const AccountSelection &selection,
                        const QHash<int, int> &templateIds, SQLiteDatabaseInterface &target)
{
    try {
        for (const ImportProfile &profile : source.GetAllImportProfiles()) {
            if (selection.Dropped.contains(profile.AccountId)) continue;
            ImportProfile copy = profile;
            copy.ProfileId = 0;
            copy.CreationDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            const int newProfileId = target.SaveImportProfile(copy);
            for (const ImportRule &rule : source.GetRulesForProfile(profile.ProfileId)) {
                if (rule.TemplateId < 1 || !templateIds.contains(rule.TemplateId)) continue;
                target.CreateImportRule(newProfileId, rule.TextPattern1,
                                        rule.TextPattern2.isNull() ? QStringLiteral("") : rule.TextPattern2,
                                        rule.TextPattern3.isNull() ? QStringLiteral("") : rule.TextPattern3,
                                        templateIds.value(rule.TemplateId), rule.Priority, rule.MatchAmount,
                                        rule.AmountTolerancePercent, rule.AutoUpdateMatchAmount);
            }
        }
    } catch (...) {
        throw LocalizedException(QStringLiteral("Error_CopyingImportRules"), std::current_exception());
    }
}

} // namespace

CarryForwardService::CarryForwardService(SQLiteDatabaseInterface *sourceDb) : _sourceDb(sourceDb)
{
    if (!sourceDb) throw ArgumentNullException(QStringLiteral("sourceDb"));
    const std::shared_ptr<SQLiteDatabaseConnector> &connector = sourceDb->Connector();
    // Made here, on the file's thread: the workers make their readers from it.
    _source = connector->Reader();
}

QList<UnusedAccount> CarryForwardService::DetectUnusedAccounts() const
{
    try {
        SourceReader reader(*_source);
        const DataTable postable = reader.Db().GetAccounts(-1, QString(), QString(), QString(),
                                                           AccountTyp::Invalid, QString(), u'1', false);
        const DataTable accounts = AllAccounts(reader.Db());
        const JournalActivity journal = ScanJournal(reader.Db(), accounts);
        const QHash<qint64, QList<int>> children = ChildrenByParent(accounts);

        // Depth first below `id`: a child with transactions, or (below an asset
        // account) with an opening balance, makes the account used.
        const auto subtreeUsed = [&](qint64 id, bool asset) {
            QList<qint64> pending = {id};
            QSet<qint64> seen = {id};
            while (!pending.isEmpty()) {
                for (const int index : children.value(pending.takeLast())) {
                    const DataRow &child = accounts.Row(index);
                    const qint64 childId = child.GetInt(Defs::A_AccountID);
                    if (seen.contains(childId)) continue;
                    seen.insert(childId);
                    if (journal.IsUsed(childId) ||
                        (asset && HasStartBalance(child.Value(Defs::A_StartBalance))))
                        return true;
                    pending.append(childId);
                }
            }
            return false;
        };

        QList<UnusedAccount> unused;
        for (const DataRow &row : postable.Rows()) {
            const qint64 id = row.GetInt(Defs::A_AccountID);
            if (id < FirstUserAccountId || journal.IsUsed(id)) continue;
            const auto type = static_cast<AccountTyp>(row.GetInt(Defs::A_AccountType));
            const bool asset = type == AccountTyp::Asset;
            if (asset && HasStartBalance(row.Value(Defs::A_StartBalance))) continue;
            if (subtreeUsed(id, asset)) continue;
            UnusedAccount account;
            account.AccountID = static_cast<int>(id);
            account.AccountName = row.GetText(Defs::A_AccountName);
            account.AccountPath = row.GetText(Defs::A_PathName);
            account.AccountType = type;
            unused.append(account);
        }
        return unused;
    } catch (...) {
        throw LocalizedException(QStringLiteral("Error_DetectingUnusedAccounts"), std::current_exception());
    }
}

CarryForwardResult CarryForwardService::CarryForwardToNewPeriod(
    const QString &newFilePath, const QString &password, const QList<UnusedAccount> &unusedAccounts,
    bool includeTemplates, bool includeImportRules, std::shared_ptr<const RawKey> *newFileKey) const
{
    CarryForwardResult result;
    result.UnusedAccounts = unusedAccounts;

    // The new file is built under a temp name and renamed to its own only when complete and
    // verified, so a crash never leaves an incomplete file that opens like a good one.
    QString finalPath;
    QString tempPath;
    bool tempCreated = false;
    std::shared_ptr<SQLiteDatabaseConnector> target;
    try {
        SourceReader reader(*_source);
        if (newFilePath.isEmpty()) throw LocalizedExceptions::Database::NoFileNameProvided();
        finalPath = SQLiteDatabaseCreator::FullPath(newFilePath);
        if (finalPath.isEmpty() || !SQLiteDatabaseCreator::IsValidDatabasePath(newFilePath))
            throw LocalizedExceptions::Database::InvalidPath(finalPath.isEmpty() ? newFilePath : finalPath);
        // Someone else's file at the path is never touched.
        if (NameIsTaken(finalPath)) throw LocalizedExceptions::Database::FileAlreadyExists(finalPath);
        tempPath = finalPath + QStringLiteral(".carryforward.tmp");
        // What an earlier, interrupted attempt left; anything not ours makes CreateDB refuse.
        DataFileOps::RemoveOwnLeftover(tempPath);
        DataFileOps::RemoveOwnLeftover(tempPath + QStringLiteral("-journal"));
        target = SQLiteDatabaseCreator().CreateDB(tempPath, password, 0600);
        tempCreated = true;
        SQLiteDatabaseInterface newDb(target);

        const DataTable general = reader.Db().GetGeneral();
        if (general.RowCount() == 0)
            throw std::runtime_error("Failed to read General table from source database");
        const DataRow &record = general.Row(0);
        const QString currency = record.GetText(Defs::G_Currency);
        newDb.ChangeGeneral(record.GetText(Defs::G_Username), record.GetText(Defs::G_Comment),
                            NewPeriodYear(record.Value(Defs::G_Year)),
                            record.GetText(Defs::G_YearConstraint) == u"1",
                            currency.isEmpty() ? QStringLiteral("€") : currency, false);

        const DataTable accounts = AllAccounts(reader.Db());
        const AccountSelection selection = SelectAccounts(accounts, unusedAccounts);
        const JournalActivity journal = ScanJournal(reader.Db(), accounts);
        CopyAccounts(accounts, selection, journal, newDb);
        Step("accounts");

        QHash<int, int> templateIds;
        if (includeTemplates) templateIds = CopyTemplates(reader.Db(), selection, newDb);
        if (includeTemplates && includeImportRules)
            CopyImportProfiles(reader.Db(), selection, templateIds, newDb);
        Step("copied");

        target->Close();
        target.reset();
        // The file has its salt now: its key is derived once, for the check and for the caller.
        std::shared_ptr<const RawKey> key =
            SQLiteDatabaseCreator::VerifyNewFileAndKeepKey(tempPath, password);
        DataFileOps::SyncFile(tempPath);
        Step("verified");
        // It keeps the mode it was built with: a book is for its owner's eyes only.
        try {
            DataFileOps::RenameNoReplace(tempPath, finalPath);
        } catch (const FileOpError &e) {
            // A file that appeared at the path meanwhile stays as it is.
            if (e.Errno == EEXIST) throw LocalizedExceptions::Database::FileAlreadyExists(finalPath);
            throw;
        }
        tempCreated = false;
        try {
            DataFileOps::SyncFolderOf(finalPath);
        } catch (const FileOpError &) {
            // The complete file has its name; reporting a failure now would hide it from the user.
        }

        result.Success = true;
        result.NewFilePath = newFilePath;
        if (newFileKey) *newFileKey = std::move(key);
    } catch (...) {
        result.Error = std::current_exception();
    }

    if (target) {
        try {
            target->Close();
        } catch (const std::exception &) {
            // The failure that got us here is the one to report.
        }
        target.reset();
    }
    if (tempCreated) {
        QFile::remove(tempPath);
        QFile::remove(tempPath + QStringLiteral("-journal"));
    }
    return result;
}

int CarryForwardService::NewPeriodYear(const QVariant &closedYear)
{
    bool ok = false;
    const int year = closedYear.isNull() ? 0 : closedYear.toInt(&ok);
    // The schema holds years of four digits.
    if (ok && year > 999 && year < 9999) return year + 1;
    return QDate::currentDate().year();
}

void CarryForwardService::SetStepHookForTests(std::function<void(const char *step)> hook)
{
    std::lock_guard lock(stepHookMutex);
    stepHook = std::move(hook);
}

void CarryForwardService::SetWriteProtection(bool writeProtect) const
{
    try {
        _sourceDb->ChangeWriteProtection(writeProtect);
    } catch (...) {
        throw LocalizedException(QStringLiteral("Error_SettingWriteProtection"), std::current_exception());
    }
}
