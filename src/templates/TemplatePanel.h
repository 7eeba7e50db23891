/*
 * Declares the widget that shows the template form's fields and ties them to one view model at a
 * time, swapped through SetDataContext and handed back by DataContext.
 */
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include "templates/TemplatePanelViewModel.h"

class AccountSelectorControl;
class CurrencyTextBox;
class DialogActionBar;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The template dialog's card: lays the fields out and binds them to a TemplatePanelViewModel.
// Each new view model re-wires the account pickers; bindings to an earlier one end with it.
class TemplatePanel : public QWidget
{
    Q_OBJECT

public:
    explicit TemplatePanel(QWidget *parent = nullptr);

    // Null until a view model is set and again once the current one has been destroyed, because
    // _viewModel is a QPointer and clears itself.
    TemplatePanelViewModel *DataContext() const { return _viewModel; }
    void SetDataContext(TemplatePanelViewModel *viewModel);

    QLineEdit *TemplateNameTextBox;
    AccountSelectorControl *SourceAccountSelector;
    QToolButton *TemplateCreateSourceAccountButton;
    AccountSelectorControl *TargetAccountSelector;
    QToolButton *TemplateCreateTargetAccountButton;
    QFrame *ImportSection;
    QPlainTextEdit *TemplateImportRawTxtTextBox;
    QLineEdit *TemplateImportPatternTextBoxes[3];
    QToolButton *AddToPatternButtons[3];
    QLabel *ImportPatternWarning;
    QCheckBox *TemplateUseAmountToleranceCheckBox;
    QWidget *AmountMatchLine;
    CurrencyTextBox *TemplateMatchAmountTextBox;
    QLineEdit *TemplateTolerancePercentTextBox;
    QPlainTextEdit *TemplateTextTextBox;
    QComboBox *AutoTextComboBox;
    QPushButton *InsertAutoTextButton;
    CurrencyTextBox *TemplateAmountTextBox;
    QCheckBox *TemplateHiddenCheckBox;
    DialogActionBar *ActionBar;

private:
    void Retranslate();
    void UpdatePickersEnabled();

    QPointer<TemplatePanelViewModel> _viewModel;
    // The pairs hold plain pointers, so the text behind the second one must live as long as the
    // panel; a string literal does.
    QList<QPair<QLabel *, const char *>> _labels;
    // Keeping the handles lets one connection be cut without disturbing others between the same
    // objects.
    QList<QMetaObject::Connection> _viewModelConnections;
};
