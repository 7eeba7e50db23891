#pragma once

class MainWindow;
class MainWindowViewModel;

// Builds the views of the settings, file settings, import rules, About and terms panels and of
// the year-end close dialogs in their overlay hosts whenever the view model creates or drops
// their view models, and wires each frame's Enter, Escape and close button to the dialog's
// commands.
class PanelViews
{
public:
    PanelViews() = delete;
    static void Attach(MainWindow *window, MainWindowViewModel *viewModel);
};
