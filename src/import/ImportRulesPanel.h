#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include "import/ImportRulesPanelViewModel.h"

class CurrencyTextBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

// The import rules editor's view: the filters with the rule counter, the rule grid, the edit
// box of the selected rule and the close button, all bound to an ImportRulesPanelViewModel.
// The edit box is enabled only while a rule is selected and the file may be changed.
class ImportRulesPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ImportRulesPanel(QWidget *parent = nullptr);

    ImportRulesPanelViewModel *DataContext() const { return _viewModel; }
    void SetDataContext(ImportRulesPanelViewModel *viewModel);

    QComboBox *ImportRulesProfileFilter;
    QComboBox *ImportRulesTemplateFilter;
    QLabel *RuleCounter;
    QTableView *ImportRulesDataGrid;
    QWidget *EditBox;
    QLineEdit *ImportRulesEditPattern1;
    QLineEdit *ImportRulesEditPattern2;
    QLineEdit *ImportRulesEditPattern3;
    QComboBox *ImportRulesEditTemplate;
    QSpinBox *ImportRulesEditPriority;
    QCheckBox *ImportRulesUseAmountToleranceCheckBox;
    QCheckBox *ImportRulesAutoUpdateAmountCheckBox;
    QWidget *MatchAmountStack;
    QWidget *ToleranceStack;
    CurrencyTextBox *ImportRulesEditMatchAmount;
    QLineEdit *ImportRulesEditTolerancePercent;
    QLabel *OrphanedWarning;
    QLabel *StatusText;
    QPushButton *ImportRulesSaveButton;
    QPushButton *ImportRulesDeleteRuleButton;
    QPushButton *ImportRulesDeleteProfileButton;
    QPushButton *ImportRulesCloseButton;

private:
    void Retranslate();
    void FitColumns();

    QPointer<ImportRulesPanelViewModel> _viewModel;
    QList<QPair<QWidget *, const char *>> _texts;
    QList<QMetaObject::Connection> _viewModelConnections;
    bool _selectingFromViewModel = false;
};
