/*
 * Opens and closes the main window's dialog panels: settings, file settings, import rules, about
 * and terms. A Show method replaces the panel's view model, connects its Completed signal, raises
 * the property that exposes it and then opens the overlay. The matching completion handler hides
 * the overlay, drops the view model and raises the property again, so that bound views let go of
 * it. View models that need the database can fail to construct, which ends in an error message
 * instead of a panel. Changing the file's password adds a busy state that is followed through a
 * property change.
 */
#include "shell/PanelHosting.h"

#include <exception>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"
#include "core/Res.h"
#include "core/UserSettings.h"
#include "dialogs/AboutPanelViewModel.h"
#include "dialogs/DatabaseSettingsPanelViewModel.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "shell/MainWindowViewModel.h"

namespace {

// Drops a dialog's view model, which may be the sender of the signal running now.
template <typename T>
void Drop(QPointer<T> &vm, QObject *receiver)
{
    // An empty pointer is accepted, so the Show methods can call this without checking.
    // Disconnecting first keeps the old view model from reaching the receiver while its deletion
    // is pending.
    if (!vm) return;
    vm->disconnect(receiver);
    vm->deleteLater();
    vm = nullptr;
}

} // namespace

PanelHosting::PanelHosting(MainWindowViewModel *main) : ViewModelBase(main), _main(main)
{
}

void PanelHosting::Open(OverlayId overlay, const char *titleKey)
{
    // The title is set before the overlay becomes visible; callers raise their view model property
    // before calling this, so the content is announced by then as well.
    _main->SetOverlayTitle(overlay, Res(titleKey));
    _main->PrepareForModalFocus();
    _main->SetOverlayVisible(overlay, true);
}

bool PanelHosting::IsBusy() const
{
    // False when no file settings panel exists.
    return _databaseSettings && _databaseSettings->IsApplyingPassword();
}

// --- Application settings ---

void PanelHosting::ShowSettingsPanel()
{
    Drop(_settings, this);
    _settings = new SettingsPanelViewModel(this);
    connect(_settings, &SettingsPanelViewModel::Completed, this,
            [this](bool r) { OnSettingsPanelCompleted(r); });
    Raise(QStringLiteral("SettingsPanelViewModel"));
    Open(OverlayId::Settings, "Settings");
}

void PanelHosting::OnSettingsPanelCompleted(bool result)
{
    _main->SetOverlayVisible(OverlayId::Settings, false);
    // Raised on the main view model, not on this object, and only after the panel was confirmed.
    if (result) _main->Raise(QStringLiteral("AutoOpenFile"));
    Drop(_settings, this);
    Raise(QStringLiteral("SettingsPanelViewModel"));
}

// --- File settings ---

void PanelHosting::ShowFileSettingsPanel()
{
    // Besides needing an open database, this must not run during a password change: it would drop
    // the view model that is doing the work.
    if (!_main->DbInterface() || IsBusy()) return;
    DatabaseSettingsPanelViewModel *vm = nullptr;
    try {
        // Built into a local pointer first, so that a throwing constructor leaves the existing
        // panel state untouched and no overlay opens.
        vm = new DatabaseSettingsPanelViewModel(_main->DbInterface(), this);
    } catch (const LocalizedException &e) {
        _main->ShowErrorMessage(e.Message(), Res("DatabaseFileProperties"));
        return;
    } catch (const std::exception &e) {
        _main->ShowErrorMessage(ExceptionMessage(e), Res("DatabaseFileProperties"));
        return;
    }
    Drop(_databaseSettings, this);
    _databaseSettings = vm;
    connect(vm, &DatabaseSettingsPanelViewModel::Completed, this,
            [this](bool r) { OnDatabaseSettingsCompleted(r); });
    // The property name is compared as text and must match the one the view model raises.
    connect(vm, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name == QLatin1String("IsApplyingPassword")) OnPasswordWorkChanged();
    });
    Raise(QStringLiteral("DatabaseSettingsPanelViewModel"));
    Open(OverlayId::DatabaseSettings, "DatabaseFileProperties");
}

void PanelHosting::OnPasswordWorkChanged()
{
    // Runs at both ends of the work: when the flag becomes true the progress message goes up,
    // otherwise the code below takes it down.
    if (_databaseSettings && _databaseSettings->IsApplyingPassword()) {
        // The file is being rewritten: nothing may use it until that ends, and the message
        // cannot be dismissed.
        _passwordProgress =
            _main->ShowProgressDialog(Res("DatabaseFileProperties"), Res("PasswordChangeInProgress"));
        return;
    }
    // The handle is empty if no progress message was started, and calling an empty std::function
    // would throw. Resetting the handles afterwards prevents a second close.
    if (_passwordProgress.Close) _passwordProgress.Close();
    _passwordProgress = {};
    _main->NotifyBusyChanged();
}

void PanelHosting::OnDatabaseSettingsCompleted(bool result)
{
    // Read before Drop clears the pointer. After a cancel the text stays empty, so no message
    // follows at the end.
    const QString passwordMessage =
        result && _databaseSettings ? _databaseSettings->PasswordChangeMessage() : QString();
    _main->SetOverlayVisible(OverlayId::DatabaseSettings, false);
    Drop(_databaseSettings, this);
    Raise(QStringLiteral("DatabaseSettingsPanelViewModel"));
    if (result) _main->LoadWriteProtectionState();
    // Comes last, when the settings overlay is hidden and its view model released.
    if (!passwordMessage.isEmpty())
        _main->ShowInformationMessage(passwordMessage, Res("DatabaseFileProperties"));
}

// --- Import rules ---

void PanelHosting::ShowImportRulesPanel()
{
    if (!_main->DbInterface()) return;
    ImportRulesPanelViewModel *vm = nullptr;
    try {
        vm = new ImportRulesPanelViewModel(_main->DbInterface(), this);
    } catch (const LocalizedException &e) {
        _main->ShowErrorMessage(e.Message(), Res("ImportRulesDialogTitle"));
        return;
    } catch (const std::exception &e) {
        _main->ShowErrorMessage(ExceptionMessage(e), Res("ImportRulesDialogTitle"));
        return;
    }
    Drop(_importRules, this);
    _importRules = vm;
    // Set before the property is raised, so a view that binds to the panel finds the write
    // protection already applied.
    vm->SetIsReadOnly(_main->IsWriteProtected());
    connect(vm, &ImportRulesPanelViewModel::Completed, this, [this](bool) { OnImportRulesPanelCompleted(); });
    Raise(QStringLiteral("ImportRulesPanelViewModel"));
    Open(OverlayId::ImportRules, "ImportRulesDialogTitle");
}

void PanelHosting::OnImportRulesPanelCompleted()
{
    // The result plays no part here: confirming and cancelling close the panel in the same way.
    _main->SetOverlayVisible(OverlayId::ImportRules, false);
    Drop(_importRules, this);
    Raise(QStringLiteral("ImportRulesPanelViewModel"));
}

// --- About and terms ---

void PanelHosting::ShowAboutPanel()
{
    // Needs no database, so there is neither a check nor an error path; an earlier view model is
    // simply replaced.
    Drop(_about, this);
    _about = new AboutPanelViewModel(this);
    connect(_about, &AboutPanelViewModel::Completed, this, [this](bool) { OnAboutPanelCompleted(); });
    Raise(QStringLiteral("AboutPanelViewModel"));
    Open(OverlayId::About, "AboutDialogTitle");
}

void PanelHosting::OnAboutPanelCompleted()
{
    _main->SetOverlayVisible(OverlayId::About, false);
    Drop(_about, this);
    Raise(QStringLiteral("AboutPanelViewModel"));
}

void PanelHosting::ShowDisclaimerPanel()
{
    Drop(_disclaimer, this);
    _disclaimer = new DisclaimerPanelViewModel(this);
    connect(_disclaimer, &DisclaimerPanelViewModel::Completed, this,
            [this](bool accepted) { OnDisclaimerCompleted(accepted); });
    Raise(QStringLiteral("DisclaimerPanelViewModel"));
    Open(OverlayId::Disclaimer, "DisclaimerTitle");
}

void PanelHosting::OnDisclaimerCompleted(bool accepted)
{
    _main->SetOverlayVisible(OverlayId::Disclaimer, false);
    Drop(_disclaimer, this);
    Raise(QStringLiteral("DisclaimerPanelViewModel"));
    if (accepted) {
        // Stores the version of the terms that was accepted, not just a yes.
        UserSettings::SetDisclaimerAcceptedVersion(DisclaimerPanelViewModel::CurrentDisclaimerVersion);
        return;
    }
    // Declining the terms closes the main window; without a window nothing more happens.
    if (IShellView *window = _main->Window()) window->CloseWindow();
}
