/*
 * Declares the unused-accounts view; its fixed widgets exist after construction, its rows only
 * after SetDataContext.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class DialogActionBar;
class QLabel;
class QPushButton;
class QVBoxLayout;
class UnusedAccountsPanelViewModel;

// The year-end close's unused-accounts dialog view: one ticked row per account.
class UnusedAccountsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit UnusedAccountsPanel(QWidget *parent = nullptr);
    void SetDataContext(UnusedAccountsPanelViewModel *viewModel);

    QLabel *MessageLine1Text = nullptr;
    QLabel *MessageLine2Text = nullptr;
    QPushButton *SelectAllButton = nullptr;
    QPushButton *UnselectAllButton = nullptr;
    QWidget *Rows = nullptr;
    DialogActionBar *ActionBar = nullptr;

private:
    // The layout of Rows, kept so that SetDataContext can append to it.
    QVBoxLayout *_rowsLayout = nullptr;
    // Clears itself when the view model is destroyed; the panel does not delete it.
    QPointer<UnusedAccountsPanelViewModel> _viewModel;
};
