#pragma once

#include "controls/FocusOverrideContext.h"

class QKeyEvent;

// A Tab key press seen before the focused widget gets it. Marking it handled accepts the event
// and keeps it from the widget.
class KeyOverrideContext : public FocusOverrideContext
{
public:
    KeyOverrideContext(QWidget *element, QKeyEvent *event, FocusOverrideState &state,
                       FocusNavigationDirection direction);

    QWidget *PreviousElement() const override { return nullptr; }
    QWidget *CurrentElement() const override { return _current; }
    QWidget *CandidateElement() const override { return _candidate; }
    void SetCandidateElement(QWidget *element) override { _candidate = element; }
    bool HasAdditionalModifiers() const override;
    FocusOverrideTrigger Trigger() const override { return FocusOverrideTrigger::KeyDown; }
    bool IsHandled() const override { return _handled; }
    void MarkHandled() override;

private:
    QKeyEvent *_event;
    QWidget *_current = nullptr;
    QWidget *_candidate = nullptr;
    bool _handled = false;
};
