/*
 * Finds the main window's focus targets and moves the focus to them, keeping one shared note of
 * which widget was asked to take the focus and by which navigation method. FocusControl writes
 * that note before it calls setFocus, and TakeRequestedNavigationMethod reads and forgets it when
 * the focus arrives, so a move made by code reports the method its caller chose. The lookups give
 * nullptr when the widget is absent or unusable, so callers test the result.
 */
#include "controls/FocusHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <functional>

#include "controls/FocusElements.h"
#include "controls/ModalFocusScope.h"

namespace {

// Tests the root before its children, so a caller that must not get the root back has to exclude
// it in match. Hidden widgets are walked too; visibility is up to match.
QWidget *FindDepthFirst(QWidget *root, const std::function<bool(QWidget *)> &match)
{
    if (!root) return nullptr;
    if (match(root)) return root;
    for (QObject *child : root->children()) {
        if (!child->isWidgetType()) continue;
        if (QWidget *found = FindDepthFirst(static_cast<QWidget *>(child), match)) return found;
    }
    return nullptr;
}

QTabWidget *TabsOf(QWidget *mainWindow)
{
    return qobject_cast<QTabWidget *>(FocusElements::Find(mainWindow, FocusElements::Tabs));
}

// Set just before a helper moves the focus, read by the tracker when the focus arrives.
struct RequestedNavigation
{
    QPointer<QWidget> Widget;
    NavigationMethod Method = NavigationMethod::Unspecified;
};

RequestedNavigation &Requested()
{
    static RequestedNavigation requested;
    return requested;
}

} // namespace

QWidget *FocusHelpers::MainWindowOf(const QWidget *widget)
{
    if (!widget) return nullptr;
    QWidget *window = widget->window();
    return FocusElements::Is(window, FocusElements::MainWindow) ? window : nullptr;
}

bool FocusHelpers::IsWithinIconToolbar(const QWidget *widget)
{
    return FocusElements::IsWithin(widget, FocusElements::MainIconToolbar);
}

bool FocusHelpers::IsWithinModalOverlay(const QWidget *widget)
{
    return ModalFocusScope::IsWithinShownModal(widget);
}

QAbstractButton *FocusHelpers::TryFindSettingsButton(QWidget *mainWindow)
{
    return qobject_cast<QAbstractButton *>(FocusElements::Find(mainWindow, FocusElements::SettingsButton));
}

QTabBar *FocusHelpers::TryGetSelectedTabItem(QWidget *mainWindow)
{
    QTabWidget *tabs = TabsOf(mainWindow);
    if (!tabs) return nullptr;
    QTabBar *bar = tabs->tabBar();
    const int index = tabs->currentIndex();
    // The index is -1 while the tab widget has no pages, so it is checked before the bar is asked
    // about that tab.
    if (!bar || index < 0 || !bar->isVisible() || !bar->isEnabled() || !bar->isTabVisible(index) ||
        !bar->isTabEnabled(index))
        return nullptr;
    return bar;
}

QWidget *FocusHelpers::SelectedTabPage(QWidget *mainWindow)
{
    QTabWidget *tabs = TabsOf(mainWindow);
    return tabs ? tabs->currentWidget() : nullptr;
}

void FocusHelpers::FocusControl(QWidget *control, NavigationMethod method)
{
    // setFocus on the widget that already has the focus sends no FocusIn, so a note written for it
    // would linger and could be taken for a later, unrelated arrival.
    if (!control || FocusedWidgetOf(control) == control) return;
    Requested().Widget = control;
    Requested().Method = method;
    // Directional and Unspecified both travel as OtherFocusReason; the note is what tells them
    // apart when the focus arrives.
    Qt::FocusReason reason = Qt::OtherFocusReason;
    if (method == NavigationMethod::Tab) reason = Qt::TabFocusReason;
    if (method == NavigationMethod::Pointer) reason = Qt::MouseFocusReason;
    control->setFocus(reason);
}

NavigationMethod FocusHelpers::TakeRequestedNavigationMethod(const QWidget *focused,
                                                             NavigationMethod fallback)
{
    RequestedNavigation &requested = Requested();
    // The pointer is tested first because a destroyed target reads as null and would otherwise
    // equal a null focused.
    const NavigationMethod method =
        requested.Widget && requested.Widget == focused ? requested.Method : fallback;
    // Dropped on a mismatch too, so a note counts for one focus arrival at most.
    requested.Widget = nullptr;
    return method;
}

bool FocusHelpers::CanTakeFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

QWidget *FocusHelpers::FindFocusTargetInOverlay(const ModalFocusScope *overlay)
{
    if (!overlay) return nullptr;
    QWidget *frame = overlay->ScopeWidget();
    const QString first = overlay->FirstFocusElementName();
    if (!first.trimmed().isEmpty()) {
        // A widget with the right name that cannot take the focus does not end the search; a later
        // one with the same name may still match.
        if (QWidget *named = FindDepthFirst(
                frame, [&first](QWidget *w) { return w->objectName() == first && CanTakeFocus(w); }))
            return named;
    }
    // The frame itself may accept focus, but the target has to be a control inside it.
    return FindDepthFirst(frame, [frame](QWidget *w) { return w != frame && CanTakeFocus(w); });
}

// The window remembers its focus widget even while another window is active; the fallback is
// application-wide and may lie in a different window.
QWidget *FocusHelpers::FocusedWidgetOf(const QWidget *widget)
{
    if (!widget) return nullptr;
    if (QWidget *window = widget->window()) {
        if (QWidget *focused = window->focusWidget()) return focused;
    }
    return QApplication::focusWidget();
}
