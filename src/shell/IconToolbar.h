/*
 * Declares the icon bar as a QWidget whose buttons, menus and separators are public pointers, so
 * code outside the class can reach a single control directly; the main window hands SettingsButton
 * to the focus registry that way. Construction needs nothing but a parent, and the view model
 * arrives later through SetDataContext, because the window builds its widgets before the view
 * model exists.
 */
#pragma once

#include <QPointer>
#include <QWidget>

// Forward declarations are enough while the header holds mere pointers to these types; code that
// calls their members has to include the full definitions.
class MainWindowViewModel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

// The bar of icon buttons above the tabs: the File menu, the section of the selected data
// page and the settings menu. Everything is bound to the main view model.
class IconToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit IconToolbar(QWidget *parent = nullptr);

    // MainWindow::BindViewModel calls this once the view model has been created, after the bar is
    // already in the window's layout.
    void SetDataContext(MainWindowViewModel *viewModel);

    QWidget *MainIconToolbar = nullptr;
    QFrame *FileArea = nullptr;
    QToolButton *FileMenuButton = nullptr;
    // The QAction members are menu entries, not widgets, so they cannot be passed where a QWidget
    // is needed, as for the focus registry.
    QAction *CloseAndCarryForwardMenuItem = nullptr;
    QAction *FileSettingsButton = nullptr;
    QAction *CloseFileButton = nullptr;
    QFrame *FileSeparator = nullptr;
    QFrame *TransactionTabOperationsSection = nullptr;
    QToolButton *AddTransactionButton = nullptr;
    QToolButton *ImportCsvButton = nullptr;
    QToolButton *FilterTransactionsButton = nullptr;
    QLabel *FilterActiveIndicator = nullptr;
    QToolButton *EditTransactionButton = nullptr;
    QToolButton *DeleteTransactionButton = nullptr;
    QToolButton *ResetTransactionSortButton = nullptr;
    QFrame *TransactionTabSeparator = nullptr;
    QFrame *AccountTabOperationsSection = nullptr;
    QToolButton *AddAccountButton = nullptr;
    QToolButton *EditAccountButton = nullptr;
    QToolButton *DeleteAccountButton = nullptr;
    QToolButton *MoveAccountUpButton = nullptr;
    QToolButton *MoveAccountDownButton = nullptr;
    QToolButton *ResetAccountSortButton = nullptr;
    QFrame *AccountTabSeparator = nullptr;
    QFrame *TemplateTabOperationsSection = nullptr;
    QToolButton *AddTemplateButton = nullptr;
    QToolButton *EditTemplateButton = nullptr;
    QToolButton *DeleteTemplateButton = nullptr;
    QToolButton *ResetTemplateSortButton = nullptr;
    QFrame *TemplateTabSeparator = nullptr;
    QFrame *EvaluationTabOperationsSection = nullptr;
    QToolButton *ShowDeltaTotalToggle = nullptr;
    QToolButton *ShowDeltaOwnToggle = nullptr;
    QLabel *PeriodModeLabel = nullptr;
    QComboBox *EvaluationPeriodModeComboBox = nullptr;
    QToolButton *ResetEvaluationSortButton = nullptr;
    QFrame *EvaluationTabSeparator = nullptr;
    QFrame *InOutEvalTabOperationsSection = nullptr;
    QToolButton *ResetInOutReferenceButton = nullptr;
    QToolButton *ResetInOutEvalSortButton = nullptr;
    QFrame *InOutEvalTabSeparator = nullptr;
    QToolButton *SettingsButton = nullptr;
    QAction *ImportRulesMenuItem = nullptr;
    QAction *ImportRulesSeparator = nullptr;
    QAction *SettingsMenuItem = nullptr;
    QAction *AboutMenuItem = nullptr;
    QMenu *FileMenu = nullptr;
    QMenu *SettingsMenu = nullptr;

private:
    void InitializeComponent();
    void Retranslate();

    // Becomes null by itself when the view model is destroyed, so test it before use.
    QPointer<MainWindowViewModel> _viewModel;
};
