#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/Money.h"
#include "database/ImportRule.h"
#include "database/RuleMatchResult.h"

// Rule matching of the import. Amounts are compared in Money ticks: an exact match is a
// difference below half a cent, a tolerance match one within the rule's percentage.
class ImportRuleMatcher
{
public:
    static bool Matches(const ImportRule &rule, const QString &csvText);
    static bool MatchesWithAmount(const ImportRule &rule, const QString &csvText, double csvAbsAmount,
                                  bool &isToleranceMatch);
    static bool MatchesInternal(const ImportRule &rule, const QString &csvText,
                                std::optional<double> csvAbsAmount, bool &isToleranceMatch);

    // The rules in trial order (priority, highest first, stable), with their patterns
    // case-folded once; then Match gives the first rule that matches a line.
    explicit ImportRuleMatcher(const std::vector<ImportRule> &rules);
    RuleMatchResult Match(const QString &text, Money absAmount) const;
    bool IsEmpty() const { return _rules.empty(); }

private:
    struct Prepared
    {
        ImportRule Rule;
        QString Pattern1, Pattern2, Pattern3; // case-folded; 2 and 3 empty when unused
        std::optional<Money> MatchAmount;
    };
    static bool AmountMatches(const std::optional<Money> &matchAmount, const std::optional<double> &tolerance,
                              Money amount, bool &isToleranceMatch);
    std::vector<Prepared> _rules;
};
