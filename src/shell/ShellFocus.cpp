/*
 * Gives the keyboard focus to the first usable item view on the current page of the tab widget
 * named "Tabs", or to the page itself.
 */
#include "shell/ShellFocus.h"

#include <QAbstractItemView>
#include <QTabWidget>

QWidget *ShellFocus::FindGrid(QWidget *page)
{
    if (!page) return nullptr;
    const auto views = page->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views) {
        // Visibility is judged relative to the page, so a window not yet shown does not rule a
        // view out.
        if (view->isVisibleTo(page) && view->focusPolicy() != Qt::NoFocus) return view;
    }
    return nullptr;
}

void ShellFocus::RestoreFocusToGrid(QWidget *window, bool)
{
    if (!window) return;
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("Tabs"));
    if (!tabs) return;
    QWidget *page = tabs->currentWidget();
    if (!page) return;
    if (QWidget *grid = FindGrid(page))
        grid->setFocus(Qt::TabFocusReason);
    else
        page->setFocus(Qt::TabFocusReason);
}
