/*
 * Declares the settings view, whose public widget pointers are filled by the constructor and bound
 * to the view model by SetDataContext.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class DialogActionBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SettingsPanelViewModel;

// The application settings dialog's view.
class SettingsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPanel(QWidget *parent = nullptr);
    void SetDataContext(SettingsPanelViewModel *viewModel);

    QComboBox *LanguageComboBox = nullptr;
    QCheckBox *SettingsAutoOpenCheckBox = nullptr;
    QCheckBox *SettingsSkipPreDuplicateCheckBox = nullptr;
    QPushButton *ResetSkipPreDuplicateButton = nullptr;
    QWidget *UpdateSection = nullptr;
    QComboBox *UpdateCheckComboBox = nullptr;
    QPushButton *CheckForUpdatesNowButton = nullptr;
    QLabel *UpdateStatusText = nullptr;
    DialogActionBar *ActionBar = nullptr;

private:
    // Becomes null by itself when the view model is destroyed; the panel neither deletes it nor
    // takes it as a child.
    QPointer<SettingsPanelViewModel> _viewModel;
};
