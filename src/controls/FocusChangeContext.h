#pragma once

#include "controls/FocusOverrideContext.h"

// A settled focus change: the rules may replace the candidate, which is also the current element.
class FocusChangeContext : public FocusOverrideContext
{
public:
    FocusChangeContext(QWidget *previous, QWidget *candidate, ::NavigationMethod navigationMethod,
                       QWidget *mainWindow, FocusOverrideState &state);

    // Any for a change that is neither by Tab nor follows a pending Tab press.
    static FocusNavigationDirection DetermineDirection(::NavigationMethod navigationMethod,
                                                       const FocusOverrideState &state);

    QWidget *PreviousElement() const override { return _previous; }
    QWidget *CurrentElement() const override { return _candidate; }
    QWidget *CandidateElement() const override { return _candidate; }
    void SetCandidateElement(QWidget *element) override { _candidate = element; }
    FocusOverrideTrigger Trigger() const override { return FocusOverrideTrigger::FocusChange; }
    bool IsHandled() const override { return _handled; }
    void MarkHandled() override { _handled = true; }

private:
    QWidget *_previous;
    QWidget *_candidate;
    bool _handled = false;
};
