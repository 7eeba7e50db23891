#pragma once

#include <QSet>

#include <optional>

#include "database/ImportLookupIndex.h"
#include "database/ImportProfile.h"
#include "database/ImportRuleDisplayItem.h"
#include "services/IImportDataAccess.h"

class SQLiteDatabaseInterface;

// The import's access to an open data file, over its data-access object (not owned; it must
// outlive this object). Errors of the database layer pass through unchanged.
//
// The duplicate look-ups are answered from one scan into an ImportLookupIndex once
// PrepareLookups has named the dates and raw lines; the index is kept until the journal
// changes (InvalidateLookups, called by the owner on a change event of the transactions, and
// by CreateTransaction here) or other lines are asked for. UI thread only.
class SqliteImportDataAccess : public IImportDataAccess
{
public:
    explicit SqliteImportDataAccess(SQLiteDatabaseInterface &dbInterface);

    int CreateTransaction(const QDate &date, int sourceAccountId, int targetAccountId, const QString &text,
                          const QString &voucherId, Money amount, const QString &importText,
                          const QString &recipient) override;
    std::vector<ImportTemplateData> GetAllTemplates() override;
    int CreateTemplate(const QString &name, int sourceAccountId, int targetAccountId, const QString &text,
                       double amount, bool isHidden) override;
    std::vector<ImportRule> GetRulesForProfile(int profileId) override;
    int CreateRule(int profileId, const QString &textPattern1, const QString &textPattern2,
                   const QString &textPattern3, int templateId, int priority) override;
    int CreateRule(int profileId, const QString &textPattern1, const QString &textPattern2,
                   const QString &textPattern3, int templateId, int priority,
                   std::optional<double> matchAmount, std::optional<double> amountTolerancePercent,
                   const QString &autoUpdateMatchAmount) override;
    void UpdateRuleMatchAmount(int ruleId, double newMatchAmount) override;
    void UpdateRuleAutoUpdateFlag(int ruleId, const QString &autoUpdateFlag) override;
    int GetProfileAccountId(int profileId) override;
    std::vector<Money> GetTransactionAmountsByImportText(const QString &importText) override;
    bool HasTransactionWithMatchingFields(const QDate &date, Money amount, int sourceAccountId,
                                          int targetAccountId) override;
    std::pair<std::optional<int>, bool> GetYearConstraintInfo() override;
    void PrepareLookups(const QList<QDate> &dates, const QStringList &importTexts) override;

    void InvalidateLookups();
    // How many journal scans PrepareLookups has made (for tests of the cache).
    int LookupScanCount() const { return _scans; }

    void EnsureImportTablesExist();
    int CreateRuleByTemplateName(int profileId, const QString &textPattern1, const QString &textPattern2,
                                 const QString &textPattern3, const QString &templateName, int priority);
    int SaveProfile(const ImportProfile &profile);
    std::vector<ImportProfile> GetAllProfiles();
    std::optional<ImportProfile> GetProfileById(int profileId);
    std::optional<ImportProfile> GetProfileByIban(const QString &iban);
    void DeleteProfile(int profileId);
    std::vector<ImportRuleDisplayItem> GetAllRulesWithProfileInfo();
    void UpdateRule(int ruleId, const QString &textPattern1, const QString &textPattern2,
                    const QString &textPattern3, int templateId, int priority);
    void UpdateRule(int ruleId, const QString &textPattern1, const QString &textPattern2,
                    const QString &textPattern3, int templateId, int priority,
                    std::optional<double> matchAmount, std::optional<double> amountTolerancePercent,
                    const QString &autoUpdateMatchAmount, bool updateAmountFields);
    void DeleteRule(int ruleId);

    SQLiteDatabaseInterface &Database() const { return _dbInterface; }

private:
    SQLiteDatabaseInterface &_dbInterface;
    std::optional<ImportLookupIndex> _lookup;
    QSet<QDate> _lookupDates;
    QSet<QString> _lookupTexts;
    int _scans = 0;
};
