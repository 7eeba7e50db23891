#pragma once

#include <optional>

#include "database/ImportRule.h"

// Outcome of matching a statement line against the rules of a profile.
struct RuleMatchResult
{
    bool Matched = false;
    std::optional<ImportRule> MatchedRule;
    bool IsToleranceMatch = false; // matched by amount only, within the rule's tolerance
};
