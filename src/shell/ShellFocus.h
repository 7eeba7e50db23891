#pragma once

class QWidget;

// The focus moves the shell makes until the application-wide focus tracker takes them over.
class ShellFocus
{
public:
    // Puts the focus into the grid of the selected tab's page, else on the page itself.
    static void RestoreFocusToGrid(QWidget *window, bool forceGridFocus);
    // The selected page's first grid, or nullptr.
    static QWidget *FindGrid(QWidget *page);
};
