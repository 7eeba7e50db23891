#include "controls/FocusHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <functional>

#include "controls/DraggableOverlay.h"
#include "controls/GlobalFocusTracker.h"

namespace {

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

} // namespace

QWidget *FocusHelpers::MainWindowOf(const QWidget *widget)
{
    if (!widget) return nullptr;
    QWidget *window = widget->window();
    return window && window->objectName() == QLatin1String("MainWindow") ? window : nullptr;
}

bool FocusHelpers::IsWithinIconToolbar(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qstrcmp(w->metaObject()->className(), "IconToolbar") == 0 ||
            w->objectName() == QLatin1String("MainIconToolbar"))
            return true;
    }
    return false;
}

bool FocusHelpers::IsWithinModalOverlay(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        auto *overlay = qobject_cast<const DraggableOverlay *>(w);
        if (overlay && overlay->IsModal() && overlay->isVisible()) return true;
    }
    return false;
}

QWidget *FocusHelpers::FindNamedControl(QWidget *root, const QString &name)
{
    if (name.isEmpty()) return nullptr;
    return FindDepthFirst(root, [&name](QWidget *w) { return w->objectName() == name; });
}

QAbstractButton *FocusHelpers::TryFindSettingsButton(QWidget *mainWindow)
{
    const QString name = QStringLiteral("SettingsButton");
    return qobject_cast<QAbstractButton *>(FindDepthFirst(mainWindow, [&name](QWidget *w) {
        return w->objectName() == name && qobject_cast<QAbstractButton *>(w);
    }));
}

QTabBar *FocusHelpers::TryGetSelectedTabItem(QWidget *mainWindow)
{
    auto *tabs = qobject_cast<QTabWidget *>(FindNamedControl(mainWindow, QStringLiteral("Tabs")));
    if (!tabs) return nullptr;
    QTabBar *bar = tabs->tabBar();
    const int index = tabs->currentIndex();
    if (!bar || index < 0 || !bar->isVisible() || !bar->isEnabled() || !bar->isTabVisible(index) ||
        !bar->isTabEnabled(index))
        return nullptr;
    return bar;
}

void FocusHelpers::FocusControl(QWidget *control, NavigationMethod method)
{
    if (!control || FocusedWidgetOf(control) == control) return;
    GlobalFocusTracker::NoteRequestedNavigationMethod(control, method);
    Qt::FocusReason reason = Qt::OtherFocusReason;
    if (method == NavigationMethod::Tab) reason = Qt::TabFocusReason;
    if (method == NavigationMethod::Pointer) reason = Qt::MouseFocusReason;
    control->setFocus(reason);
}

bool FocusHelpers::CanTakeFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

QWidget *FocusHelpers::FindFocusTargetInOverlay(DraggableOverlay *overlay)
{
    if (!overlay) return nullptr;
    const QString first = overlay->FirstFocusElementName();
    if (!first.trimmed().isEmpty()) {
        if (QWidget *named = FindDepthFirst(
                overlay, [&first](QWidget *w) { return w->objectName() == first && CanTakeFocus(w); }))
            return named;
    }
    return FindDepthFirst(overlay, [overlay](QWidget *w) { return w != overlay && CanTakeFocus(w); });
}

QWidget *FocusHelpers::FocusedWidgetOf(const QWidget *widget)
{
    if (!widget) return nullptr;
    if (QWidget *window = widget->window()) {
        if (QWidget *focused = window->focusWidget()) return focused;
    }
    return QApplication::focusWidget();
}
