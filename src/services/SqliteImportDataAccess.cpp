/*
 * Passes the import's reads and writes on to the database object and answers the two duplicate
 * checks from a prepared index where it can. PrepareLookups builds that index for a set of dates
 * and import texts and records which keys it covers. The checks ask the index for covered keys and
 * the database for the others, so a missing preparation costs speed and not correctness. The
 * index, its two key sets and the scan counter are the only state kept here.
 */
#include "services/SqliteImportDataAccess.h"

#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"

namespace {

// Qt tells a null string from an empty one. This is applied to the optional texts that have to
// reach the database object as empty, and leaves other values unchanged.
QString EmptyWhenNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

SqliteImportDataAccess::SqliteImportDataAccess(SQLiteDatabaseInterface &dbInterface)
    : _dbInterface(dbInterface)
{
}

int SqliteImportDataAccess::CreateTransaction(const QDate &date, int sourceAccountId, int targetAccountId,
                                              const QString &text, const QString &voucherId, Money amount,
                                              const QString &importText, const QString &recipient)
{
    // Dropped before the insert, so no index from before it stays in use, even when the insert
    // throws. Until the next PrepareLookups both duplicate checks query the database.
    InvalidateLookups();
    // Only the voucher is turned from null to empty; the text, the import text and the recipient
    // go on as they came.
    return _dbInterface.CreateTransaction(date, sourceAccountId, targetAccountId, text,
                                          EmptyWhenNull(voucherId), amount, importText, recipient);
}

// Templates, rules and profiles are asked for on every call; only the duplicate look-ups are
// cached in this class.
std::vector<ImportTemplateData> SqliteImportDataAccess::GetAllTemplates()
{
    return _dbInterface.GetAllTemplatesImport();
}

int SqliteImportDataAccess::CreateTemplate(const QString &name, int sourceAccountId, int targetAccountId,
                                           const QString &text, double amount, bool isHidden)
{
    return _dbInterface.CreateTemplate(name, sourceAccountId, targetAccountId, text, amount, isHidden);
}

std::vector<ImportRule> SqliteImportDataAccess::GetRulesForProfile(int profileId)
{
    return _dbInterface.GetRulesForProfile(profileId);
}

int SqliteImportDataAccess::CreateRule(int profileId, const QString &textPattern1,
                                       const QString &textPattern2, const QString &textPattern3,
                                       int templateId, int priority)
{
    return _dbInterface.CreateImportRule(profileId, textPattern1, textPattern2, textPattern3, templateId,
                                         priority);
}

int SqliteImportDataAccess::CreateRule(int profileId, const QString &textPattern1,
                                       const QString &textPattern2, const QString &textPattern3,
                                       int templateId, int priority, std::optional<double> matchAmount,
                                       std::optional<double> amountTolerancePercent,
                                       const QString &autoUpdateMatchAmount)
{
    // Null second and third patterns become empty here, while the first goes on as it is. The
    // shorter overload passes all three unchanged.
    return _dbInterface.CreateImportRule(profileId, textPattern1, EmptyWhenNull(textPattern2),
                                         EmptyWhenNull(textPattern3), templateId, priority, matchAmount,
                                         amountTolerancePercent, autoUpdateMatchAmount);
}

void SqliteImportDataAccess::UpdateRuleMatchAmount(int ruleId, double newMatchAmount)
{
    _dbInterface.UpdateRuleMatchAmount(ruleId, newMatchAmount);
}

void SqliteImportDataAccess::UpdateRuleAutoUpdateFlag(int ruleId, const QString &autoUpdateFlag)
{
    _dbInterface.UpdateRuleAutoUpdateFlag(ruleId, autoUpdateFlag);
}

int SqliteImportDataAccess::GetProfileAccountId(int profileId)
{
    return _dbInterface.GetProfileAccountId(profileId);
}

std::vector<Money> SqliteImportDataAccess::GetTransactionAmountsByImportText(const QString &importText)
{
    // The index knows only the texts it was built with: for another text its empty answer would
    // mean "not scanned" and not "never booked". Such texts go to the database.
    const auto rows = _lookup && _lookupTexts.contains(importText)
                          ? _lookup->GetTransactionsByImportText(importText)
                          : _dbInterface.GetTransactionsByImportText(importText);
    std::vector<Money> amounts;
    amounts.reserve(rows.size());
    // One amount per row, equal amounts included, so a line booked twice with the same amount
    // gives two entries.
    for (const auto &row : rows)
        amounts.push_back(row.second);
    return amounts;
}

bool SqliteImportDataAccess::HasTransactionWithMatchingFields(const QDate &date, Money amount,
                                                              int sourceAccountId, int targetAccountId)
{
    // The date alone decides whether the index can answer; the amount and the accounts are simply
    // passed on.
    if (_lookup && _lookupDates.contains(date))
        return _lookup->HasTransactionWithMatchingFields(date, amount, sourceAccountId, targetAccountId);
    return _dbInterface.HasTransactionWithMatchingFields(date, amount, sourceAccountId, targetAccountId);
}

// Returns the year and whether the constraint is on. The two are read independently: a year of
// 2024 beside a NULL flag gives {2024, false}, and a missing column counts like a NULL.
std::pair<std::optional<int>, bool> SqliteImportDataAccess::GetYearConstraintInfo()
{
    const DataTable general = _dbInterface.GetGeneral();
    if (general.RowCount() == 0) return {std::nullopt, false};
    const DataRow &row = general.Rows().front();
    std::optional<int> year;
    const int yearColumn = general.ColumnIndex(Defs::G_Year);
    if (yearColumn >= 0 && !row.IsNull(yearColumn))
        year = static_cast<int>(row.Value(yearColumn).toLongLong());
    const int flagColumn = general.ColumnIndex(Defs::G_YearConstraint);
    // Only a value whose text is exactly "1" switches the constraint on; "true" or "01" reads as
    // off.
    const bool constraint =
        flagColumn >= 0 && !row.IsNull(flagColumn) && row.Value(flagColumn).toString() == QStringLiteral("1");
    return {year, constraint};
}

void SqliteImportDataAccess::PrepareLookups(const QList<QDate> &dates, const QStringList &importTexts)
{
    // The sets drop repeats: 40 lines that fall on 5 days ask for 5 dates.
    QSet<QDate> wantedDates(dates.begin(), dates.end());
    QSet<QString> wantedTexts(importTexts.begin(), importTexts.end());
    wantedDates.remove(QDate());
    // Qt treats a null and an empty string as equal, so this takes out both. A check for such a
    // text is then answered by the database.
    wantedTexts.remove(QString());
    // A wider index still serves: one built for 1, 2 and 3 May answers a call for 2 May without a
    // scan. One key outside it causes a rebuild for the new keys alone; the old ones are not
    // merged in.
    if (_lookup && _lookupDates.contains(wantedDates) && _lookupTexts.contains(wantedTexts)) return;
    // An empty restriction means "all" to the index; keep one impossible entry instead.
    QList<QDate> dateList(wantedDates.begin(), wantedDates.end());
    QStringList textList(wantedTexts.begin(), wantedTexts.end());
    if (dateList.isEmpty()) dateList.append(QDate(1, 1, 1));
    if (textList.isEmpty()) textList.append(QStringLiteral("\x01"));
    _lookup = _dbInterface.BuildImportLookup(dateList, textList);
    // The sets change only after the build has returned, so if it throws, the earlier index still
    // matches its keys. They hold the wanted keys without the filler entries.
    _lookupDates = std::move(wantedDates);
    _lookupTexts = std::move(wantedTexts);
    ++_scans;
}

void SqliteImportDataAccess::InvalidateLookups()
{
    // The index and its key sets must go together, since the checks trust the sets to describe the
    // index. The scan counter stays, as it counts over the whole life of the object.
    _lookup.reset();
    _lookupDates.clear();
    _lookupTexts.clear();
}

void SqliteImportDataAccess::EnsureImportTablesExist()
{
    _dbInterface.EnsureImportTablesExist();
}

int SqliteImportDataAccess::CreateRuleByTemplateName(int profileId, const QString &textPattern1,
                                                     const QString &textPattern2, const QString &textPattern3,
                                                     const QString &templateName, int priority)
{
    // The name is compared exactly, case included, and the first template that has it wins. With
    // no such template the id stays 0 and is passed on as 0.
    int templateId = 0;
    for (const ImportTemplateData &t : _dbInterface.GetAllTemplatesImport())
        if (t.TemplateName == templateName) {
            templateId = t.TemplateId;
            break;
        }
    return _dbInterface.CreateImportRule(profileId, textPattern1, textPattern2, textPattern3, templateId,
                                         priority);
}

int SqliteImportDataAccess::SaveProfile(const ImportProfile &profile)
{
    return _dbInterface.SaveImportProfile(profile);
}

std::vector<ImportProfile> SqliteImportDataAccess::GetAllProfiles()
{
    return _dbInterface.GetAllImportProfiles();
}

std::optional<ImportProfile> SqliteImportDataAccess::GetProfileById(int profileId)
{
    return _dbInterface.GetImportProfileById(profileId);
}

std::optional<ImportProfile> SqliteImportDataAccess::GetProfileByIban(const QString &iban)
{
    return _dbInterface.GetImportProfileByIban(iban);
}

void SqliteImportDataAccess::DeleteProfile(int profileId)
{
    _dbInterface.DeleteImportProfile(profileId);
}

std::vector<ImportRuleDisplayItem> SqliteImportDataAccess::GetAllRulesWithProfileInfo()
{
    return _dbInterface.GetAllRulesWithProfileInfo();
}

void SqliteImportDataAccess::UpdateRule(int ruleId, const QString &textPattern1, const QString &textPattern2,
                                        const QString &textPattern3, int templateId, int priority)
{
    _dbInterface.UpdateImportRule(ruleId, textPattern1, textPattern2, textPattern3, templateId, priority);
}

void SqliteImportDataAccess::UpdateRule(int ruleId, const QString &textPattern1, const QString &textPattern2,
                                        const QString &textPattern3, int templateId, int priority,
                                        std::optional<double> matchAmount,
                                        std::optional<double> amountTolerancePercent,
                                        const QString &autoUpdateMatchAmount, bool updateAmountFields)
{
    // Null patterns are treated as in the longer CreateRule: the second and third become empty,
    // the first stays as given.
    _dbInterface.UpdateImportRule(ruleId, textPattern1, EmptyWhenNull(textPattern2),
                                  EmptyWhenNull(textPattern3), templateId, priority, matchAmount,
                                  amountTolerancePercent, autoUpdateMatchAmount, updateAmountFields);
}

void SqliteImportDataAccess::DeleteRule(int ruleId)
{
    _dbInterface.DeleteImportRule(ruleId);
}
