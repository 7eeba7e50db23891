#pragma once

#include <QString>

#include "controls/NavigationMethod.h"

class DraggableOverlay;
class QAbstractButton;
class QTabBar;
class QWidget;

// Lookups the focus rules and the focus tracker share. The main window is the top-level widget
// named "MainWindow"; its tab widget is named "Tabs", its tool bar "MainIconToolbar" (or of
// class IconToolbar) with the button "SettingsButton". The selected tab header is the tab bar of
// "Tabs" while its current tab is visible and enabled.
class FocusHelpers
{
public:
    FocusHelpers() = delete;

    // The widget's main window, or nullptr when its window is another one.
    static QWidget *MainWindowOf(const QWidget *widget);
    static bool IsWithinIconToolbar(const QWidget *widget);
    // Inside a modal overlay frame that is shown.
    static bool IsWithinModalOverlay(const QWidget *widget);
    // Depth-first, the root itself first.
    static QWidget *FindNamedControl(QWidget *root, const QString &name);
    static QAbstractButton *TryFindSettingsButton(QWidget *mainWindow);
    static QTabBar *TryGetSelectedTabItem(QWidget *mainWindow);
    // Focuses the widget unless it has the focus already; the tracker records `method`.
    static void FocusControl(QWidget *control, NavigationMethod method);
    // The frame's first focus element when it can take the focus, else its first control that
    // can; nullptr when none can.
    static QWidget *FindFocusTargetInOverlay(DraggableOverlay *overlay);
    // Visible, enabled and accepting focus.
    static bool CanTakeFocus(const QWidget *widget);
    // The widget that has the keyboard focus in the widget's window.
    static QWidget *FocusedWidgetOf(const QWidget *widget);
};
