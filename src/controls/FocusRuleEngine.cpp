/*
 * Offers one key press or focus change to the rules in the order they were added, until one both
 * acts and marks the context handled.
 */
#include "controls/FocusRuleEngine.h"

#include "controls/FocusOverrideContext.h"
#include "controls/FocusRules.h"

void FocusRuleEngine::ApplyRules(FocusOverrideContext &context)
{
    for (const auto &rule : _rules) {
        if (rule->TryHandle(context) && context.IsHandled()) return;
    }
}

std::unique_ptr<FocusRuleEngine> FocusRuleEngine::CreateDefault()
{
    auto engine = std::make_unique<FocusRuleEngine>();
    // Stands first because it marks the context handled, which keeps the later rules from moving
    // the focus out of the dialog.
    engine->AddRule(std::make_unique<PreventFocusEscapeFromModalRule>());
    engine->AddRule(std::make_unique<TabFromSettingsToHeaderRule>());
    engine->AddRule(std::make_unique<FocusChangeFromToolbarToHeaderRule>());
    engine->AddRule(std::make_unique<HoldHeaderOnceRule>());
    engine->AddRule(std::make_unique<RedirectGridToFirstCellRule>());
    engine->AddRule(std::make_unique<ShiftTabFromGridToHeaderRule>());
    engine->AddRule(std::make_unique<ShiftTabFromHeaderToSettingsRule>());
    engine->AddRule(std::make_unique<ShiftTabFromStartTabToHeaderRule>());
    return engine;
}
