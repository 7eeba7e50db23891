#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class AccountSelectorControl;
class TransactionFilterPanelViewModel;

// The journal filter dialog's content, bound to one dialog view model for its life.
class TransactionFilterPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TransactionFilterPanel(TransactionFilterPanelViewModel *viewModel, QWidget *parent = nullptr);

private:
    void ApplyLocalizedDateFormats();

    QPointer<TransactionFilterPanelViewModel> _viewModel;
    QDateEdit *_dateMin;
    QDateEdit *_dateMax;
};
