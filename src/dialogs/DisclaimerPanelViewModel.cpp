#include "dialogs/DisclaimerPanelViewModel.h"

#include <QDesktopServices>
#include <QLocale>

namespace {

DisclaimerPanelViewModel::UrlOpener &Opener()
{
    static DisclaimerPanelViewModel::UrlOpener opener;
    return opener;
}

} // namespace

DisclaimerPanelViewModel::DisclaimerPanelViewModel(QObject *parent) : ViewModelBase(parent)
{
    _acceptCommand = Command::Create(this, [this] { OnAccept(); });
    _declineCommand = Command::Create(this, [this] { OnDecline(); });
    _privacyPolicyCommand = Command::Create(this, [] { OpenPrivacyPolicy(); });
}

void DisclaimerPanelViewModel::OnAccept()
{
    emit Completed(true);
}

void DisclaimerPanelViewModel::OnDecline()
{
    emit Completed(false);
}

QUrl DisclaimerPanelViewModel::WebsiteAddress()
{
    return QUrl(QStringLiteral("https://quorvell.org/"));
}

QUrl DisclaimerPanelViewModel::PrivacyPolicyAddress(const QString &twoLetterLanguage)
{
    const QString language =
        twoLetterLanguage == QLatin1String("de") || twoLetterLanguage == QLatin1String("fr")
            ? twoLetterLanguage
            : QStringLiteral("en");
    return WebsiteAddress().resolved(QUrl(language + QStringLiteral("/privacy.html")));
}

void DisclaimerPanelViewModel::OpenPrivacyPolicy()
{
    OpenWebAddress(PrivacyPolicyAddress(QLocale().name().left(2)));
}

bool DisclaimerPanelViewModel::OpenWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    // No shell and no command line: the desktop opens the address itself. A missing browser
    // only makes this return false.
    if (Opener()) return Opener()(address);
    return QDesktopServices::openUrl(address);
}

void DisclaimerPanelViewModel::SetUrlOpenerForTests(UrlOpener opener)
{
    Opener() = std::move(opener);
}
