#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "controls/FocusOverrideState.h"
#include "controls/NavigationMethod.h"

class FocusRuleEngine;
class QKeyEvent;
class QWidget;

// The application's keyboard-focus service. One event filter on the application sees every
// focus-in (with its reason) and every key press before the widgets do. It:
//  - records the widget that logically has the focus, and the one before it; a burst of focus
//    events is scored, the best kept, and processed once at background priority, where the
//    focus rules may redirect it (tool bar -> tab header -> grid, never out of a dialog);
//  - shapes the keys of the main window: Tab and Down on the tab header enter the page's grid at
//    the selected or remembered row, Shift+Tab from a grid and Up on its first row go back to the
//    header; other Tab presses go to the rules. Keys inside an open dialog are the dialog's;
//  - keeps the stack of focused widgets the dialog frames push and pop, and has the grid helper
//    remember the last focused row of each grid (so a reloaded grid returns to where it was).
// It finds the shell's widgets through FocusElements, where the shell registers them, and the
// dialog frames through ModalFocusScope. UI thread only.
class GlobalFocusTracker : public QObject
{
    Q_OBJECT

public:
    // Installs the filter; later calls do nothing.
    static void Initialize();
    static bool IsInitialized();

    static QWidget *CurrentFocused();
    static QWidget *LastFocused();
    static NavigationMethod CurrentNavigationMethod();

    // Saves the widget that has the keyboard focus (the recorded one when none has).
    static void PushFocus();
    // Restores the widget saved last: a tool bar button gives way to the tab header, anything
    // else gets the focus back without moving its grid's selection. Hidden or unfocusable
    // widgets are dropped.
    static void PopFocus();
    static int FocusStackDepth();
    static void ReleaseStickyHeaderLatchForModal();
    // Posts a move of the focus into the selected page's grid: to its preferred row when it
    // has one or when forced, else onto the tab header.
    static void RestoreFocusToGrid(QWidget *mainWindow, bool forceGridFocus);
    // Runs the focus rules on a settled change and returns the widget that should have the focus.
    static QWidget *ApplyFocusChangeOverrides(QWidget *previous, QWidget *candidate, NavigationMethod method);
    static QString GetElementDebugName(const QWidget *element);

    // The grid of the selected tab's page, or nullptr.
    static QWidget *TryFindSelectedTabContentGrid(QWidget *mainWindow);
    static int ScoreCandidate(const QWidget *element);
    static bool IsLowValueContainerTypeName(const QString &typeName);
    static bool IsInternalTemplatePartName(const QString &name);

    // For tests: the latches, and the coalesced processing run at once.
    static FocusOverrideState &State();
    static void ProcessPendingFocusChange();
    // For tests: forgets the recorded focus, the stack, the rows and the latches.
    static void ResetForTests();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GlobalFocusTracker();
    ~GlobalFocusTracker() override;
    static GlobalFocusTracker &Instance();

    void OnGotFocus(QWidget *element, Qt::FocusReason reason);
    bool OnKeyPress(QWidget *source, QKeyEvent *event);
    void ProcessPending();
    bool ShouldSkipGlobalKeyOverrides(QWidget *source) const;

    QPointer<QWidget> _current;
    QPointer<QWidget> _last;
    bool _initialized = false;
    std::vector<QPointer<QWidget>> _focusStack;
    bool _suppressNextSelectionSync = false;
    QPointer<QWidget> _pendingCandidate;
    int _pendingScore;
    NavigationMethod _pendingMethod = NavigationMethod::Unspecified;
    bool _coalesceScheduled = false;
    FocusOverrideState _state;
    std::unique_ptr<FocusRuleEngine> _engine;
    NavigationMethod _currentNavigationMethod = NavigationMethod::Unspecified;
    QPointer<QWidget> _lastEventWidget;
    NavigationMethod _lastEventMethod = NavigationMethod::Unspecified;
};
