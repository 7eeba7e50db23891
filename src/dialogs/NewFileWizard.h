/*
 * Declares a widget that shows one view model at a time and can be given another later. Its child
 * widgets are public pointers, set once during construction and owned by their Qt parents, so
 * callers may use them but must not delete them.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "dialogs/NewFileWizardViewModel.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The new-file wizard's view: step indicator, progress bar, the five step panels, the
// validation line and the button row.
class NewFileWizard : public QWidget
{
    Q_OBJECT

public:
    explicit NewFileWizard(QWidget *parent = nullptr);

    // Null is allowed and leaves the wizard without a view model.
    void SetDataContext(NewFileWizardViewModel *viewModel);
    NewFileWizardViewModel *DataContext() const { return _currentVm; }

    QLabel *StepIndicator = nullptr;
    QWidget *ProgressBarContainer = nullptr;
    QFrame *ProgressBarFill = nullptr;
    // Index 0 holds step 1.
    QList<QWidget *> StepPanels;
    QLineEdit *FolderPathTextBox = nullptr;
    QPushButton *BrowseFolderButton = nullptr;
    QLineEdit *FileNameTextBox = nullptr;
    QLineEdit *UsernameTextBox = nullptr;
    QLineEdit *CommentTextBox = nullptr;
    QSpinBox *YearUpDown = nullptr;
    QCheckBox *YearConstraintCheckBox = nullptr;
    QLineEdit *CurrencyTextBox = nullptr;
    QRadioButton *TemplateBlankRadio = nullptr;
    QRadioButton *TemplateBasicRadio = nullptr;
    QRadioButton *TemplateAdvancedRadio = nullptr;
    QCheckBox *SkipPasswordCheckBox = nullptr;
    QWidget *PasswordFields = nullptr;
    QLineEdit *PasswordTextBox = nullptr;
    QLineEdit *ConfirmPasswordTextBox = nullptr;
    QLabel *ValidationText = nullptr;
    // Step 1's message stands right under the name it is about.
    QLabel *Step1ValidationText = nullptr;
    QPushButton *BackButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *NextButton = nullptr;
    QPushButton *CreateButton = nullptr;
    // The values of the summary rows, from top to bottom.
    QList<QLabel *> SummaryValues;

    // Takes the step number counted from 1.
    void MoveFocusIntoStep(int step);
    void UpdateProgressFill();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitializeComponent();
    void Retranslate();

    // Becomes null by itself when the view model is destroyed; the wizard does not own it.
    QPointer<NewFileWizardViewModel> _currentVm;
    // Labels with their resource keys; the key strings are not copied.
    QList<QPair<QLabel *, const char *>> _texts;
    QList<QLabel *> _templateNames, _templateDescriptions;
    // Replaced with each new view model.
    QObject *_bindingContext = nullptr;
};
