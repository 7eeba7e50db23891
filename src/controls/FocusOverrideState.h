#pragma once

// The latches the focus rules and the focus tracker share. One instance, owned by the tracker.
struct FocusOverrideState
{
    // The pending Tab press was Shift+Tab.
    bool IsBackwardTabActive = false;
    // A Tab press without modifiers other than Shift is being processed.
    bool HasPendingTabNavigation = false;
    // Keep the focus on the selected tab header for the next focus change.
    bool HoldHeaderOnce = false;
    // Read and cleared with HoldHeaderOnce; nothing sets it today.
    bool ForceStickHeaderOnce = false;

    void ClearPendingNavigation()
    {
        IsBackwardTabActive = false;
        HasPendingTabNavigation = false;
    }
};
