/*
 * Holds the settings dialog's state between opening and closing. The constructor copies the stored
 * settings into fields and turns stored codes into list indexes; the setters change only those
 * fields, and OnOk turns the indexes back into codes and writes them out. The update check runs
 * asynchronously beside this and reports through the status text, its colour and
 * CanCheckForUpdates, which also governs the check command.
 */
#include "dialogs/SettingsPanelViewModel.h"

#include <QFuture>
#include <QLocale>

#include "core/AppUpdateManager.h"
#include "core/General.h"
#include "core/Res.h"
#include "core/UiContinuation.h"
#include "core/UserSettings.h"
#include "dialogs/AppLanguage.h"

namespace {

// Status colours: grey while a check is running, green for an answer, red for a failure.
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// Returns the position of the first entry with this code, or the fallback for an unknown one.
// Among the update options "monthly" gives 2, while an unlisted code gives the fallback 1, which
// is weekly.
int IndexOfCode(const QList<SettingsOption> &options, const QString &code, int fallback)
{
    for (int i = 0; i < options.size(); ++i)
        if (options[i].Code == code) return i;
    return fallback;
}

} // namespace

SettingsPanelViewModel::SettingsPanelViewModel(QObject *parent) : ViewModelBase(parent)
{
    // Flatpak and Snap set these variables inside their sandboxes and deliver updates themselves,
    // so the option is hidden there. Being set is enough; the value is not looked at.
    _showUpdateCheckOption = !qEnvironmentVariableIsSet("FLATPAK_ID") && !qEnvironmentVariableIsSet("SNAP");
    // The System entry must stay first, because index 0 is the fallback for an unknown stored
    // language. Its caption names the language in effect: a locale "de_AT" is cut to "de" and
    // shown as "Deutsch", while "it_IT" gives "English".
    _languageOptions = {
        {Res(u"System") + QStringLiteral(" (") + LanguageDisplayName(QLocale::system().name().left(2)) +
             QStringLiteral(")"),
         QStringLiteral("System")},
        {QStringLiteral("English"), QStringLiteral("en")},
        {QStringLiteral("Deutsch"), QStringLiteral("de")},
        {QStringLiteral("Français"), QStringLiteral("fr")},
    };
    _selectedLanguageIndex = IndexOfCode(_languageOptions, UserSettings::Language(), 0);
    _autoOpenLastFile = UserSettings::AutoOpenFile();
    // The stored answer has three states: yes, no and not yet given. The check box shows the last
    // two alike as unticked, so whether an answer exists is kept separately for the reset button.
    const std::optional<bool> skip = UserSettings::SkipPreDuplicateLines();
    _skipPreDuplicateLines = skip.value_or(false);
    _canResetSkipPreDuplicate = skip.has_value();
    _updateCheckOptions = {
        {Res(u"UpdateNever"), QStringLiteral("never")},
        {Res(u"UpdateWeekly"), QStringLiteral("weekly")},
        {Res(u"UpdateMonthly"), QStringLiteral("monthly")},
    };
    _selectedUpdateCheckIndex = IndexOfCode(_updateCheckOptions, UserSettings::UpdateCheckFrequency(), 1);
    _hasUpdateSource = AppUpdateManager::HasUpdateSource();
    // The fields are set directly, as nobody can be listening for changes during construction. The
    // status colour keeps its default grey.
    if (!_hasUpdateSource) {
        _canCheckForUpdates = false;
        _updateStatusMessage = Res(u"UpdateNoSource");
    }

    _okCommand = Command::Create(this, [this] { OnOk(); });
    _cancelCommand = Command::Create(this, [this] { OnCancel(); });
    // Disabled while a check runs, so a second one cannot start.
    _checkForUpdatesNowCommand = Command::Create(
        this, [this] { OnCheckForUpdatesNow(); }, [this] { return _canCheckForUpdates; });
    // Lets the command follow the property, so that SetCanCheckForUpdates also updates the
    // button's enabled state.
    _checkForUpdatesNowCommand->ObserveProperties(this, {QStringLiteral("CanCheckForUpdates")});
    _resetSkipPreDuplicateCommand = Command::Create(this, [this] { OnResetSkipPreDuplicate(); });
}

QString SettingsPanelViewModel::LanguageDisplayName(const QString &twoLetterCode)
{
    if (twoLetterCode == QLatin1String("de")) return QStringLiteral("Deutsch");
    if (twoLetterCode == QLatin1String("fr")) return QStringLiteral("Français");
    return QStringLiteral("English");
}

void SettingsPanelViewModel::SetSelectedLanguageIndex(int value)
{
    // Ignores the -1 that a combo box reports when nothing is selected. An index outside the list
    // would make SelectedLanguageOption return an entry with an empty code, which OnOk would then
    // store.
    if (value < 0 || value >= _languageOptions.size()) return;
    if (Set(_selectedLanguageIndex, value, QStringLiteral("SelectedLanguageIndex")))
        Raise(QStringLiteral("SelectedLanguageOption"));
}

void SettingsPanelViewModel::SetSelectedUpdateCheckIndex(int value)
{
    // With three options the accepted indexes are 0 to 2; others leave the selection as it was.
    if (value < 0 || value >= _updateCheckOptions.size()) return;
    if (Set(_selectedUpdateCheckIndex, value, QStringLiteral("SelectedUpdateCheckIndex")))
        Raise(QStringLiteral("SelectedUpdateCheckOption"));
}

void SettingsPanelViewModel::SetCanCheckForUpdates(bool value)
{
    Set(_canCheckForUpdates, value, QStringLiteral("CanCheckForUpdates"));
}

void SettingsPanelViewModel::SetUpdateStatus(const QString &message, const QColor &color)
{
    Set(_updateStatusMessage, message, QStringLiteral("UpdateStatusMessage"));
    Set(_updateStatusColor, color, QStringLiteral("UpdateStatusColor"));
}

// Writes the settings first, then switches the running application's language, and emits Completed
// last so that its receiver finds everything in place. The update frequency is written even if its
// section is hidden, and an unknown stored code is replaced by "weekly", the fallback selected at
// opening.
void SettingsPanelViewModel::OnOk()
{
    const QString language = SelectedLanguageOption().Code;
    UserSettings::SetLanguage(language);
    UserSettings::SetAutoOpenFile(_autoOpenLastFile);
    UserSettings::SetUpdateCheckFrequency(SelectedUpdateCheckOption().Code);
    // An unticked box without a stored answer keeps the import asking.
    if (UserSettings::SkipPreDuplicateLines().has_value() || _skipPreDuplicateLines)
        UserSettings::SetSkipPreDuplicateLines(_skipPreDuplicateLines);
    AppLanguage::SetLanguage(language);
    emit Completed(true);
}

// Writes nothing and restores nothing: a reset of the import answer made before cancelling stays
// in effect.
void SettingsPanelViewModel::OnCancel()
{
    emit Completed(false);
}

// Erases the stored answer and unticks the box as well. With both done, a following OK finds no
// stored answer and an unticked box, so it stores nothing and the question stays open; ticking the
// box again before OK stores yes.
void SettingsPanelViewModel::OnResetSkipPreDuplicate()
{
    UserSettings::SetSkipPreDuplicateLines(std::nullopt);
    SetSkipPreDuplicateLines(false);
    Set(_canResetSkipPreDuplicate, false, QStringLiteral("CanResetSkipPreDuplicate"));
}

void SettingsPanelViewModel::OnCheckForUpdatesNow()
{
    // Repeats the command's condition because this method is public and can be called without
    // going through the command.
    if (!_canCheckForUpdates || !_hasUpdateSource) return;
    // Locked before the check starts; both the result handler and the failure handler unlock it
    // again.
    SetCanCheckForUpdates(false);
    SetUpdateStatus(Res(u"UpdateChecking"), kGrey);
    // A check that ends without its answer is a failed one: the button comes back either way.
    auto failed = [this](std::exception_ptr) {
        SetUpdateStatus(Res(u"UpdateError"), kRed);
        SetCanCheckForUpdates(true);
    };
    UiContinuation::Then(
        AppUpdateManager::CheckForUpdateNowAsync(), this,
        [this](UpdateCheckResult result) {
            switch (result) {
            case UpdateCheckResult::UpToDate:
                SetUpdateStatus(Res(u"UpdateUpToDate"), kGreen);
                break;
            case UpdateCheckResult::UpdateAvailable:
                // Nothing is downloaded: the user is only told that a newer release exists.
                SetUpdateStatus(Res(u"UpdateNewerVersionAvailable"), kGreen);
                break;
            case UpdateCheckResult::UpdateDownloaded:
                // The resource keys do not line up with the result names: "UpdateAvailable" is the
                // text for a downloaded update, while the UpdateAvailable result uses
                // "UpdateNewerVersionAvailable".
                SetUpdateStatus(Res(u"UpdateAvailable"), kGreen);
                break;
            case UpdateCheckResult::Error:
                SetUpdateStatus(Res(u"UpdateError"), kRed);
                break;
            }
            SetCanCheckForUpdates(true);
        },
        std::move(failed));
}
