/*
 * Turns the answer to the terms into one Completed signal and opens web links. The accept and
 * decline commands end in that signal, with true or false. The privacy command picks a page by the
 * locale's language and sends it through OpenWebAddress, which checks the address before opening
 * it.
 */
#include "dialogs/DisclaimerPanelViewModel.h"

#include <QDesktopServices>
#include <QLocale>

DisclaimerPanelViewModel::DisclaimerPanelViewModel(QObject *parent, UrlOpener opener) : ViewModelBase(parent)
{
    _acceptCommand = Command::Create(this, [this] { OnAccept(); });
    _declineCommand = Command::Create(this, [this] { OnDecline(); });
    _privacyPolicyCommand = Command::Create(this, [opener] { OpenPrivacyPolicy(opener); });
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
    // For "it" the choice falls to "en", and the relative part en/privacy.html is resolved against
    // the website root.
    const QString language =
        twoLetterLanguage == QLatin1String("de") || twoLetterLanguage == QLatin1String("fr")
            ? twoLetterLanguage
            : QStringLiteral("en");
    return WebsiteAddress().resolved(QUrl(language + QStringLiteral("/privacy.html")));
}

void DisclaimerPanelViewModel::OpenPrivacyPolicy(const UrlOpener &opener)
{
    // A locale name such as "de_AT" is cut to "de".
    OpenWebAddress(PrivacyPolicyAddress(QLocale().name().left(2)), opener);
}

bool DisclaimerPanelViewModel::OpenWebAddress(const QUrl &address, const UrlOpener &opener)
{
    // QUrl keeps the scheme in lower case, so "HTTPS" passes too.
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    // No shell and no command line: the desktop opens the address itself. A missing browser
    // only makes this return false.
    if (opener) return opener(address);
    return QDesktopServices::openUrl(address);
}
