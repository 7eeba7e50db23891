#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>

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
class SQLiteDatabaseInterface;

// The transaction dialog's card, bound to one TransactionPanelViewModel for its life (the shell
// makes a new card for every dialog). Also holds the two entries the shell uses for stored
// transactions: the model for editing or viewing one, and the confirmed delete.
class TransactionPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TransactionPanel(TransactionPanelViewModel *viewModel, QWidget *parent = nullptr);

    TransactionPanelViewModel *DataContext() const { return _viewModel; }

    // The model of an existing transaction, editable or read-only.
    static TransactionPanelViewModel *ShowEdit(SQLiteDatabaseInterface *dbInterface, int journalEntryId,
                                               bool isReadOnly, QObject *parent = nullptr);
    // Asks, then deletes; errors go to the error display. A second request while one is being
    // asked is dropped, and the answer counts once. `done` runs when the flow has ended.
    static void ShowDeleteAsync(SQLiteDatabaseInterface *dbInterface, int journalEntryId,
                                std::function<void()> done = {});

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
