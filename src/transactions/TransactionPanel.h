#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include "transactions/TransactionPanelViewModel.h"

class AccountSelectorControl;
class CurrencyTextBox;
class DateField;
class DialogActionBar;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The transaction dialog's card, bound to one TransactionPanelViewModel for its life (the shell
// makes a new card for every dialog). Also holds the two entries the shell uses for stored
// transactions: the model for editing or viewing one, and the confirmed delete.
class TransactionPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TransactionPanel(TransactionPanelViewModel *viewModel, QWidget *parent = nullptr);

    TransactionPanelViewModel *DataContext() const { return _viewModel; }

    QWidget *TemplateRow;
    QComboBox *TemplateComboBox;
    QToolButton *TemplateUpdateButton;
    CurrencyTextBox *TransactionAmountTextBox;
    QToolButton *DateBackButton;
    DateField *DatePicker;
    QToolButton *DateForwardButton;
    AccountSelectorControl *SourceAccountSelector;
    QToolButton *CreateSourceAccountButton;
    AccountSelectorControl *TargetAccountSelector;
    QToolButton *CreateTargetAccountButton;
    QFrame *ImportSection;
    QPlainTextEdit *TransactionImportRawTextBox;
    QLabel *TransactionImportProblem;
    QToolButton *CopyRawTextToTextButton;
    QLabel *TransactionRuleMatchStatus;
    QWidget *ImportRecipientRow;
    QLabel *TransactionImportRecipient;
    QPlainTextEdit *TransactionTextTextBox;
    QWidget *VoucherRow;
    QLineEdit *VoucherIdTextBox;
    DialogActionBar *ActionBar;

private:
    void ApplyLocalizedDateFormat();
    void Bind();
    void FillTemplates();
    void UpdateEnabled();

    QPointer<TransactionPanelViewModel> _viewModel;
};
