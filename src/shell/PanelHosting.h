#pragma once

#include <QPointer>

#include "core/OverlayDialogHelper.h"
#include "dialogs/AboutPanelViewModel.h"
#include "dialogs/DatabaseSettingsPanelViewModel.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"
#include "shell/ShellHub.h"

class MainWindowViewModel;

// The main view model's side of the settings, file settings, import rules, About and terms
// panels: each is shown by creating its view model and raising its overlay flag, and ends
// through its Completed event, after which the panel is hidden and its view model dropped.
// Part of MainWindowViewModel; its show commands are registered in ShellParts.cpp.
class PanelHosting : public ViewModelBase
{
    Q_OBJECT

public:
    explicit PanelHosting(MainWindowViewModel *main);

    SettingsPanelViewModel *GetSettingsPanelViewModel() const { return _settings; }
    DatabaseSettingsPanelViewModel *GetDatabaseSettingsPanelViewModel() const { return _databaseSettings; }
    AboutPanelViewModel *GetAboutPanelViewModel() const { return _about; }
    DisclaimerPanelViewModel *GetDisclaimerPanelViewModel() const { return _disclaimer; }
    // The import-rules editor's place until the editor exists: a panel that only closes.
    Command *ImportRulesCloseCommand() const { return _importRulesClose; }
    bool IsImportRulesReadOnly() const { return _importRulesReadOnly; }

    void ShowSettingsPanel();
    void ShowFileSettingsPanel();
    void ShowImportRulesPanel();
    void ShowAboutPanel();
    void ShowDisclaimerPanel();

    // True while the file settings rewrite the file for a password change.
    bool IsBusy() const;

private:
    void Open(OverlayId overlay, const char *titleKey);
    void OnSettingsPanelCompleted(bool result);
    void OnDatabaseSettingsCompleted(bool result);
    void OnImportRulesPanelCompleted();
    void OnAboutPanelCompleted();
    void OnDisclaimerCompleted(bool accepted);
    void OnPasswordWorkChanged();

    MainWindowViewModel *_main;
    QPointer<SettingsPanelViewModel> _settings;
    QPointer<DatabaseSettingsPanelViewModel> _databaseSettings;
    QPointer<AboutPanelViewModel> _about;
    QPointer<DisclaimerPanelViewModel> _disclaimer;
    Command *_importRulesClose = nullptr;
    bool _importRulesReadOnly = false;
    ProgressDialogHandles _passwordProgress;
};
