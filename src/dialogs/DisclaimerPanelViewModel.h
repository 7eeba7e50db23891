#pragma once

#include <QString>
#include <QUrl>

#include <functional>

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The terms of use, shown at start-up until they are accepted. It only reports the answer; the
// shell stores the acceptance or closes the window. It also owns the opener of web links, which
// the About panel shares.
class DisclaimerPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    static constexpr int CurrentDisclaimerVersion = 1;

    // Opens a web address; empty: the desktop's browser.
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit DisclaimerPanelViewModel(QObject *parent = nullptr, UrlOpener opener = {});

    Command *AcceptCommand() const { return _acceptCommand; }
    Command *DeclineCommand() const { return _declineCommand; }
    Command *PrivacyPolicyCommand() const { return _privacyPolicyCommand; }

    void OnAccept();
    void OnDecline();

    // The maker's website root (ends in "/").
    static QUrl WebsiteAddress();
    // The privacy page for a two-letter language code: "de" and "fr" have their own, any other
    // language gets "en".
    static QUrl PrivacyPolicyAddress(const QString &twoLetterLanguage);
    static void OpenPrivacyPolicy(const UrlOpener &opener = {});

    // Opens a web address in the user's browser, without a shell. Only http and https addresses
    // are opened; anything else is refused (false).
    static bool OpenWebAddress(const QUrl &address, const UrlOpener &opener = {});

signals:
    void Completed(bool accepted);

private:
    Command *_acceptCommand;
    Command *_declineCommand;
    Command *_privacyPolicyCommand;
};
