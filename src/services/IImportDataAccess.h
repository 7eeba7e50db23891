/*
 * Puts the reads and writes of an import behind an abstract interface, so the import logic does
 * not depend on how the journal, templates and rules are stored. Rules refer to a profile and a
 * template by id, so both ids must be known before a rule is created. An implementation has to
 * supply every method except PrepareLookups, which has an empty default.
 */
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "core/Money.h"
#include "database/ImportRule.h"
#include "database/ImportTemplateData.h"

// What the import engine needs of the data file.
class IImportDataAccess
{
public:
    virtual ~IImportDataAccess() = default;

    // The amount is Money here, while templates and rules take a double, so a value passed between
    // them needs a conversion.
    virtual int CreateTransaction(const QDate &date, int sourceAccountId, int targetAccountId,
                                  const QString &text, const QString &voucherId, Money amount,
                                  const QString &importText, const QString &recipient) = 0;
    virtual std::vector<ImportTemplateData> GetAllTemplates() = 0;
    virtual int CreateTemplate(const QString &name, int sourceAccountId, int targetAccountId,
                               const QString &text, double amount, bool isHidden) = 0;
    // Highest priority first.
    virtual std::vector<ImportRule> GetRulesForProfile(int profileId) = 0;
    virtual int CreateRule(int profileId, const QString &textPattern1, const QString &textPattern2,
                           const QString &textPattern3, int templateId, int priority) = 0;
    // An empty optional means that no amount or tolerance is given, which is different from 0.0.
    virtual int CreateRule(int profileId, const QString &textPattern1, const QString &textPattern2,
                           const QString &textPattern3, int templateId, int priority,
                           std::optional<double> matchAmount, std::optional<double> amountTolerancePercent,
                           const QString &autoUpdateMatchAmount) = 0;
    virtual void UpdateRuleMatchAmount(int ruleId, double newMatchAmount) = 0;
    virtual void UpdateRuleAutoUpdateFlag(int ruleId, const QString &autoUpdateFlag) = 0;
    virtual int GetProfileAccountId(int profileId) = 0;
    // Returns a list because several transactions can carry the same import text.
    virtual std::vector<Money> GetTransactionAmountsByImportText(const QString &importText) = 0;
    // Texts, voucher and recipient are not passed, so two bookings that differ only in those look
    // the same to this check.
    virtual bool HasTransactionWithMatchingFields(const QDate &date, Money amount, int sourceAccountId,
                                                  int targetAccountId) = 0;
    // (year, year constraint on)
    virtual std::pair<std::optional<int>, bool> GetYearConstraintInfo() = 0;

    // Announces the dates and raw lines the next look-ups will ask about, so that an
    // implementation can answer them from one pass over the journal. Optional.
    virtual void PrepareLookups(const QList<QDate> &dates, const QStringList &importTexts)
    {
        // Doing nothing is valid: the look-ups must give the same answers whether or not they were
        // announced.
        Q_UNUSED(dates);
        Q_UNUSED(importTexts);
    }
};
