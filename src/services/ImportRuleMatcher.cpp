/*
 * Decides whether a statement line's text and amount satisfy an import rule. Matches and
 * MatchesWithAmount test a single rule through MatchesInternal, while an instance sorts and folds
 * a rule list once, so that Match can walk it for line after line. Both ways share ToMoney and
 * AmountMatches, and both let the text decide alone when the rule has no usable amount.
 */
#include "services/ImportRuleMatcher.h"

#include <algorithm>
#include <cmath>

namespace {

// A value that is missing, NaN, infinite or refused by FromDouble becomes no amount, which the
// callers treat as no amount condition.
std::optional<Money> ToMoney(std::optional<double> value)
{
    if (!value || !std::isfinite(*value)) return std::nullopt;
    try {
        return Money::FromDouble(*value);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// Needs a set matchAmount; both callers check that first. The flag is only ever raised here, so
// callers pass it in as false.
bool ImportRuleMatcher::AmountMatches(const std::optional<Money> &matchAmount,
                                      const std::optional<double> &tolerance, Money amount,
                                      bool &isToleranceMatch)
{
    const std::int64_t difference = std::llabs(amount.Ticks() - matchAmount->Ticks());
    if (difference < Money::TicksPerUnit / 200) return true; // below half a cent
    if (tolerance && *tolerance > 0 && matchAmount->Ticks() > 0) {
        // A tolerance of 5 on a rule amount of 200.00 allows 10.00, so 190.00 to 210.00 match,
        // limits included.
        const auto allowed = static_cast<std::int64_t>(
            std::llround(*tolerance * static_cast<double>(matchAmount->Ticks()) / 100.0));
        if (difference <= allowed) {
            isToleranceMatch = true;
            return true;
        }
    }
    return false;
}

bool ImportRuleMatcher::MatchesInternal(const ImportRule &rule, const QString &csvText,
                                        std::optional<double> csvAbsAmount, bool &isToleranceMatch)
{
    // Cleared before the early returns, so a failed match never leaves an old value.
    isToleranceMatch = false;
    if (csvText.isEmpty() || rule.TextPattern1.isEmpty()) return false;
    if (!csvText.contains(rule.TextPattern1, Qt::CaseInsensitive)) return false;
    if (!rule.TextPattern2.isEmpty() && !csvText.contains(rule.TextPattern2, Qt::CaseInsensitive))
        return false;
    if (!rule.TextPattern3.isEmpty() && !csvText.contains(rule.TextPattern3, Qt::CaseInsensitive))
        return false;
    const std::optional<Money> match = ToMoney(rule.MatchAmount);
    const std::optional<Money> amount = ToMoney(csvAbsAmount);
    if (!match || !amount) return true;
    return AmountMatches(match, rule.AmountTolerancePercent, *amount, isToleranceMatch);
}

bool ImportRuleMatcher::Matches(const ImportRule &rule, const QString &csvText)
{
    bool tolerance = false;
    return MatchesInternal(rule, csvText, std::nullopt, tolerance);
}

// The amount is compared as given: -50.00 against a rule amount of 50.00 would differ by 100.00.
bool ImportRuleMatcher::MatchesWithAmount(const ImportRule &rule, const QString &csvText, double csvAbsAmount,
                                          bool &isToleranceMatch)
{
    return MatchesInternal(rule, csvText, csvAbsAmount, isToleranceMatch);
}

ImportRuleMatcher::ImportRuleMatcher(const std::vector<ImportRule> &rules)
{
    // A copy, so the caller's order stays and the rules can be moved out below.
    std::vector<ImportRule> ordered = rules;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ImportRule &a, const ImportRule &b) { return a.Priority > b.Priority; });
    _rules.reserve(ordered.size());
    for (ImportRule &rule : ordered) {
        if (rule.TextPattern1.isEmpty()) continue; // never matches
        Prepared p;
        p.Pattern1 = rule.TextPattern1.toCaseFolded();
        p.Pattern2 = rule.TextPattern2.toCaseFolded();
        p.Pattern3 = rule.TextPattern3.toCaseFolded();
        p.MatchAmount = ToMoney(rule.MatchAmount);
        // Moved last, since the patterns and the amount are read from the rule first.
        p.Rule = std::move(rule);
        _rules.push_back(std::move(p));
    }
}

RuleMatchResult ImportRuleMatcher::Match(const QString &text, Money absAmount) const
{
    RuleMatchResult result;
    if (_rules.empty() || text.isEmpty()) return result;
    const QString folded = text.toCaseFolded();
    const std::optional<Money> amount = absAmount;
    for (const Prepared &p : _rules) {
        if (!folded.contains(p.Pattern1)) continue;
        if (!p.Pattern2.isEmpty() && !folded.contains(p.Pattern2)) continue;
        if (!p.Pattern3.isEmpty() && !folded.contains(p.Pattern3)) continue;
        bool tolerance = false;
        // A wrong amount only rules out this rule; a later one may still match.
        if (p.MatchAmount && amount &&
            !AmountMatches(p.MatchAmount, p.Rule.AmountTolerancePercent, *amount, tolerance))
            continue;
        result.Matched = true;
        result.MatchedRule = p.Rule;
        result.IsToleranceMatch = tolerance;
        return result;
    }
    return result;
}
