#pragma once

#include <QPointer>
#include <QWidget>

#include "accounts/AccountPanelViewModel.h"

class AccountSelectorControl;
class CurrencyTextBox;
class DialogActionBar;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The account dialog's content: name, description, type, parent, opening balance and postable
// flag on the common card, with the action bar at its foot. The overlay frame around it gives
// the title; Enter and Escape run the model's OK and Cancel commands there.
class AccountPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPanel(QWidget *parent = nullptr);

    AccountPanelViewModel *DataContext() const { return _viewModel; }
    void SetDataContext(AccountPanelViewModel *viewModel);

    QLineEdit *AccountNameTextBox;
    QLineEdit *AccountDescriptionTextBox;
    QRadioButton *AssetRadioButton;
    QRadioButton *IncomeRadioButton;
    QRadioButton *ExpenseRadioButton;
    AccountSelectorControl *AccountSelector;
    CurrencyTextBox *StartBalanceCurrencyTextBox;
    QCheckBox *BookableCheckBox;
    DialogActionBar *ActionBar;

private:
    void Retranslate();

    QPointer<AccountPanelViewModel> _viewModel;
    QList<QPair<QLabel *, const char *>> _labels;
};
