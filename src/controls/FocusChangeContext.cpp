/*
 * Derives the direction of a focus change from the navigation method and the shared tab state, and
 * hands it to the base class on construction.
 */
#include "controls/FocusChangeContext.h"

FocusChangeContext::FocusChangeContext(QWidget *previous, QWidget *candidate,
                                       ::NavigationMethod navigationMethod, QWidget *mainWindow,
                                       FocusOverrideState &state)
    : FocusOverrideContext(state, DetermineDirection(navigationMethod, state), navigationMethod, mainWindow),
      _previous(previous), _candidate(candidate)
{
}

FocusNavigationDirection FocusChangeContext::DetermineDirection(::NavigationMethod navigationMethod,
                                                                const FocusOverrideState &state)
{
    // A pending Tab press gives a direction even when the method is, say, Unspecified.
    if (navigationMethod != NavigationMethod::Tab && !state.HasPendingTabNavigation)
        return FocusNavigationDirection::Any;
    return state.IsBackwardTabActive ? FocusNavigationDirection::Backward : FocusNavigationDirection::Forward;
}
