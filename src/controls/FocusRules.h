#pragma once

#include "controls/IFocusRule.h"

// The eight steps of the main window's keyboard path, in the order the engine runs them:
// tool bar -> selected tab header -> the page's grid -> back, and never out of an open dialog.
// They keep no state; the latches live in the context's FocusOverrideState.

// Tab towards a widget outside the open modal dialog goes back into the dialog.
class PreventFocusEscapeFromModalRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};

// Tab on the tool bar's settings button goes to the selected tab header.
class TabFromSettingsToHeaderRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};

// Focus leaving the tool bar (not by mouse, not backwards, not into a dialog) lands on the header.
class FocusChangeFromToolbarToHeaderRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};

// While the header latch holds, a move from the header into the grid keeps the header.
class HoldHeaderOnceRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};

// Focus that reaches a grid as a whole lands on its preferred cell.
class RedirectGridToFirstCellRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};

// Shift+Tab out of a grid lands on the header.
class ShiftTabFromGridToHeaderRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};

// Shift+Tab on the header goes to the tool bar's settings button.
class ShiftTabFromHeaderToSettingsRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};

// Shift+Tab on the start page's open button goes to the header.
class ShiftTabFromStartTabToHeaderRule : public IFocusRule
{
public:
    bool TryHandle(FocusOverrideContext &context) override;
};
