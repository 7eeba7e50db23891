#pragma once

#include <memory>
#include <vector>

#include "controls/IFocusRule.h"

// The focus rules in a fixed order. A rule that acts without marking the context handled lets
// the later rules run, and they see its change of the candidate.
class FocusRuleEngine
{
public:
    void AddRule(std::unique_ptr<IFocusRule> rule) { _rules.push_back(std::move(rule)); }
    void ApplyRules(FocusOverrideContext &context);
    std::size_t RuleCount() const { return _rules.size(); }

    // The eight rules of the main window, in order.
    static std::unique_ptr<FocusRuleEngine> CreateDefault();

private:
    std::vector<std::unique_ptr<IFocusRule>> _rules;
};
