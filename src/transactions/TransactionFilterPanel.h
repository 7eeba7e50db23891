#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class DateField;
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
    DateField *_dateMin;
    DateField *_dateMax;
};
