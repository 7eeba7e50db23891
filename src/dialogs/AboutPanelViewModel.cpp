/*
 * Supplies the panel's texts and commands. The constructor fixes the texts once; both link
 * commands end in OpenOrSay, which warns if the address did not open, and both closing commands
 * end in OnOk, which emits Completed.
 */
#include "dialogs/AboutPanelViewModel.h"

#include <QLocale>

#include "core/AppUpdateManager.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/OverlayDialogHelper.h"
#include "dialogs/DisclaimerPanelViewModel.h"

namespace {

// A desktop without a browser opens nothing: the user is told, with the address to type in elsewhere.
void OpenOrSay(const QUrl &address, const DisclaimerPanelViewModel::UrlOpener &opener)
{
    if (DisclaimerPanelViewModel::OpenWebAddress(address, opener)) return;
    OverlayDialogHelper::ShowWarningMessage(CompositeFormatter::Format(
        General::GetResource(QStringLiteral("LinkOpenFailed")), {address.toDisplayString()}));
}

} // namespace

AboutPanelViewModel::AboutPanelViewModel(QObject *parent, DisclaimerPanelViewModel::UrlOpener opener)
    : ViewModelBase(parent)
{
    const QString built = AppUpdateManager::CurrentVersion();
    // A null string means no version and becomes "unknown"; an empty one that is not null would be
    // shown as it is.
    _version = VersionFromInformational(built.isNull() ? std::nullopt : std::optional<QString>(built));
    _copyright = QStringLiteral("© Quorvell developers");
    _license = General::GetResource(QStringLiteral("AboutLicense"));
    _okCommand = Command::Create(this, [this] { OnOk(); });
    // There is nothing to discard, so cancelling also reports true.
    _cancelCommand = Command::Create(this, [this] { OnOk(); });
    _websiteCommand = Command::Create(this, [opener] { OpenWebsite(opener); });
    // The opener is captured by value, as the constructor's parameter is gone when the command
    // runs.
    _privacyPolicyCommand = Command::Create(this, [opener] {
        // The default locale's name, such as "de_DE", is cut to its language, "de".
        OpenOrSay(DisclaimerPanelViewModel::PrivacyPolicyAddress(QLocale().name().left(2)), opener);
    });
}

QString AboutPanelViewModel::VersionFromInformational(const std::optional<QString> &informationalVersion)
{
    if (!informationalVersion) return QStringLiteral("unknown");
    // "1.4.2+abc" has its plus at 5 and gives "1.4.2"; without a plus the text is returned whole.
    const qsizetype plus = informationalVersion->indexOf(QLatin1Char('+'));
    return plus < 0 ? *informationalVersion : informationalVersion->left(plus);
}

void AboutPanelViewModel::OpenWebsite(const DisclaimerPanelViewModel::UrlOpener &opener)
{
    OpenOrSay(DisclaimerPanelViewModel::WebsiteAddress(), opener);
}

void AboutPanelViewModel::OnOk()
{
    emit Completed(true);
}
