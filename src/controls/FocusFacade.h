#pragma once

#include <QString>

class QObject;
class QWidget;

// How focus last moved, as the dialogs distinguish it.
enum class NavigationMethod {
    Unspecified = 0,
    Tab = 1,
    Directional = 2,
    Pointer = 3,
};

// What the overlay frame and the action bar need of the application's focus tracker.
// The shell registers its tracker; until then a plain stack of focused widgets serves.
class IFocusTracker
{
public:
    virtual ~IFocusTracker() = default;
    // Saves the widget that has focus now (possibly none).
    virtual void PushFocus() = 0;
    // Restores the widget saved last, when it is still visible, enabled and focusable.
    virtual void PopFocus() = 0;
    virtual void ReleaseStickyHeaderLatchForModal() = 0;
    virtual QWidget *CurrentFocused() const = 0;
    virtual QWidget *LastFocused() const = 0;
    virtual NavigationMethod CurrentNavigationMethod() const = 0;
    virtual QString GetElementDebugName(const QObject *element) const = 0;
};

// Static entry to the registered tracker (or the built-in stack).
class FocusFacade
{
public:
    FocusFacade() = delete;

    // Not owned; nullptr returns to the built-in stack.
    static void SetTracker(IFocusTracker *tracker);
    static IFocusTracker &Tracker();

    static void PushFocus() { Tracker().PushFocus(); }
    static void PopFocus() { Tracker().PopFocus(); }
    static void ReleaseStickyHeaderLatchForModal() { Tracker().ReleaseStickyHeaderLatchForModal(); }
    static QWidget *CurrentFocused() { return Tracker().CurrentFocused(); }
    static QWidget *LastFocused() { return Tracker().LastFocused(); }
    static NavigationMethod CurrentNavigationMethod() { return Tracker().CurrentNavigationMethod(); }
    static QString GetElementDebugName(const QObject *element)
    {
        return Tracker().GetElementDebugName(element);
    }

    // Size of the built-in stack (for tests).
    static int BuiltInStackDepth();
};
