#pragma once

#include "controls/FocusOverrideState.h"
#include "controls/NavigationMethod.h"

class QWidget;

enum class FocusNavigationDirection {
    Any = 0,
    Forward = 1,
    Backward = 2,
};

enum class FocusOverrideTrigger {
    KeyDown = 0,
    FocusChange = 1,
};

// What a focus rule sees of a Tab press or of a settled focus change. MainWindow is null when
// the element does not belong to the main window; then the rules that need it stand aside.
class FocusOverrideContext
{
public:
    FocusOverrideContext(FocusOverrideState &state, FocusNavigationDirection direction,
                         ::NavigationMethod navigationMethod, QWidget *mainWindow)
        : _state(state), _direction(direction), _navigationMethod(navigationMethod), _mainWindow(mainWindow)
    {
    }
    virtual ~FocusOverrideContext() = default;

    FocusOverrideState &State() const { return _state; }
    FocusNavigationDirection Direction() const { return _direction; }
    ::NavigationMethod NavigationMethod() const { return _navigationMethod; }
    QWidget *MainWindow() const { return _mainWindow; }

    virtual QWidget *PreviousElement() const = 0;
    virtual QWidget *CurrentElement() const = 0;
    virtual QWidget *CandidateElement() const = 0;
    virtual void SetCandidateElement(QWidget *element) = 0;
    virtual bool HasAdditionalModifiers() const { return false; }
    virtual FocusOverrideTrigger Trigger() const = 0;
    virtual bool IsHandled() const = 0;
    virtual void MarkHandled() = 0;

private:
    FocusOverrideState &_state;
    FocusNavigationDirection _direction;
    ::NavigationMethod _navigationMethod;
    QWidget *_mainWindow;
};
