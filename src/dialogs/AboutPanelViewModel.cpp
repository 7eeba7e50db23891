#include "dialogs/AboutPanelViewModel.h"

#include "core/AppUpdateManager.h"
#include "core/General.h"
#include "dialogs/DisclaimerPanelViewModel.h"

AboutPanelViewModel::AboutPanelViewModel(QObject *parent, DisclaimerPanelViewModel::UrlOpener opener)
    : ViewModelBase(parent)
{
    const QString built = AppUpdateManager::CurrentVersion();
    _version = VersionFromInformational(built.isNull() ? std::nullopt : std::optional<QString>(built));
    _copyright = QStringLiteral("© Quorvell developers");
    _license = General::GetResource(QStringLiteral("AboutLicense"));
    _okCommand = Command::Create(this, [this] { OnOk(); });
    _cancelCommand = Command::Create(this, [this] { OnOk(); });
    _websiteCommand = Command::Create(this, [opener] { OpenWebsite(opener); });
    _privacyPolicyCommand =
        Command::Create(this, [opener] { DisclaimerPanelViewModel::OpenPrivacyPolicy(opener); });
}

QString AboutPanelViewModel::VersionFromInformational(const std::optional<QString> &informationalVersion)
{
    if (!informationalVersion) return QStringLiteral("unknown");
    const qsizetype plus = informationalVersion->indexOf(QLatin1Char('+'));
    return plus < 0 ? *informationalVersion : informationalVersion->left(plus);
}

void AboutPanelViewModel::OpenWebsite(const DisclaimerPanelViewModel::UrlOpener &opener)
{
    DisclaimerPanelViewModel::OpenWebAddress(DisclaimerPanelViewModel::WebsiteAddress(), opener);
}

void AboutPanelViewModel::OnOk()
{
    emit Completed(true);
}
