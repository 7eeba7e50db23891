#pragma once

#include <QString>

#include <optional>

#include "dialogs/DisclaimerPanelViewModel.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The About panel: version, ownership and rights notices and the maker's links.
class AboutPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    // `opener` opens the web addresses; empty: the desktop's browser.
    explicit AboutPanelViewModel(QObject *parent = nullptr, DisclaimerPanelViewModel::UrlOpener opener = {});

    QString Version() const { return _version; }
    QString Copyright() const { return _copyright; }
    QString License() const { return _license; }
    Command *OkCommand() const { return _okCommand; }
    Command *CancelCommand() const { return _cancelCommand; }
    Command *WebsiteCommand() const { return _websiteCommand; }
    Command *PrivacyPolicyCommand() const { return _privacyPolicyCommand; }

    // The version shown: build metadata after the first "+" is cut off; none gives "unknown".
    static QString VersionFromInformational(const std::optional<QString> &informationalVersion);
    // A link that cannot be opened (no browser) is reported through the message panel.
    static void OpenWebsite(const DisclaimerPanelViewModel::UrlOpener &opener = {});
    void OnOk();

signals:
    void Completed(bool result);

private:
    QString _version;
    QString _copyright;
    QString _license;
    Command *_okCommand;
    Command *_cancelCommand;
    Command *_websiteCommand;
    Command *_privacyPolicyCommand;
};
