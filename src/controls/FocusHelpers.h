#pragma once

#include "controls/NavigationMethod.h"

class ModalFocusScope;
class QAbstractButton;
class QTabBar;
class QWidget;

// Lookups the focus rules and the focus tracker share, over the widgets the shell registers in
// FocusElements. The selected tab header is the tab bar of the registered tab widget while its
// current tab is visible and enabled.
class FocusHelpers
{
public:
    FocusHelpers() = delete;

    // The widget's main window, or nullptr when its window is another one.
    static QWidget *MainWindowOf(const QWidget *widget);
    static bool IsWithinIconToolbar(const QWidget *widget);
    // Inside a modal dialog frame that is shown.
    static bool IsWithinModalOverlay(const QWidget *widget);
    static QAbstractButton *TryFindSettingsButton(QWidget *mainWindow);
    static QTabBar *TryGetSelectedTabItem(QWidget *mainWindow);
    // The page of the selected tab, or nullptr.
    static QWidget *SelectedTabPage(QWidget *mainWindow);
    // Focuses the widget unless it has the focus already, noting `method` for the tracker.
    static void FocusControl(QWidget *control, NavigationMethod method);
    // The method noted for the widget that just got the focus, else `fallback`; forgets the note.
    static NavigationMethod TakeRequestedNavigationMethod(const QWidget *focused, NavigationMethod fallback);
    // The frame's first focus element when it can take the focus, else its first control that
    // can; nullptr when none can.
    static QWidget *FindFocusTargetInOverlay(const ModalFocusScope *overlay);
    // Visible, enabled and accepting focus.
    static bool CanTakeFocus(const QWidget *widget);
    // The widget that has the keyboard focus in the widget's window.
    static QWidget *FocusedWidgetOf(const QWidget *widget);
};
