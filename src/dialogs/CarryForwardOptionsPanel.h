/*
 * Declares the options view, whose widgets exist after construction and follow a view model after
 * SetDataContext.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class CarryForwardOptionsPanelViewModel;
class DialogActionBar;
class QCheckBox;
class QLabel;

// The year-end close's options dialog view.
class CarryForwardOptionsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CarryForwardOptionsPanel(QWidget *parent = nullptr);
    void SetDataContext(CarryForwardOptionsPanelViewModel *viewModel);

    QLabel *MessageText = nullptr;
    // Shown ticked and disabled; SetDataContext does not bind it.
    QCheckBox *IncludeAccountsCheckBox = nullptr;
    QCheckBox *IncludeTemplatesCheckBox = nullptr;
    QCheckBox *IncludeGeneralDataCheckBox = nullptr;
    QCheckBox *IncludeImportRulesCheckBox = nullptr;
    QLabel *AdditionalInfoText = nullptr;
    DialogActionBar *ActionBar = nullptr;

private:
    // Not owned; turns null when the model is destroyed.
    QPointer<CarryForwardOptionsPanelViewModel> _viewModel;
};
