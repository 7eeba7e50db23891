#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "core/IUpdateFeed.h"
#include "core/UpdateCheckResult.h"

// Looks for a newer release of the program and tells the user about it. Nothing is
// downloaded or installed: the feed only names the newest version.
//
// Two entry points: the background check that the main window starts a few seconds after it
// opens (respecting the user's chosen frequency; a newer release is announced in an
// information message), and the manual check of the settings dialog, which reports its
// outcome. Neither runs in a Flatpak or Snap package, whose package manager updates it.
//
// Threads: both are started on the UI thread and continue there; only the feed's reading runs
// elsewhere (network or a worker). The time of the check is stored before the feed is read, so
// a failed check also counts as done.
class AppUpdateManager
{
public:
    AppUpdateManager() = delete;

    // The maker's release feed, set when the program is built; empty when the build names none.
    static QUrl UpdateUrl();
    // Tests stand in a build with (or without) a feed address; none restores the built-in one.
    static void SetUpdateUrlForTests(std::optional<QUrl> url);
    // Whether this build can look for updates at all: it names a release feed, or the settings
    // name an existing local folder. A build without either is updated by its package manager,
    // and neither check runs.
    static bool HasUpdateSource();
    // The version of this program.
    static QString CurrentVersion();

    // The background check; never fails. The future ends when the check has run or was skipped
    // (also when there is no update source).
    static QFuture<void> CheckForUpdateAsync();
    // The manual check: ignores the frequency; never fails (failures are Error).
    static QFuture<UpdateCheckResult> CheckForUpdateNowAsync();

    static bool ShouldCheckNow();
    static bool ShouldCheckNow(const QDateTime &nowUtc);

    // The local folder of the update-source setting when it names an existing folder, else
    // the web feed.
    static std::shared_ptr<IUpdateFeed> CreateUpdateManager();

    // Makes the web feed; empty restores HTTPS at UpdateUrl. Tests put a fake here so that no
    // test ever reaches the network.
    using WebFeedFactory = std::function<std::shared_ptr<IUpdateFeed>(const QUrl &)>;
    static void SetWebFeedFactory(WebFeedFactory factory);

    // The newest version a feed document names; none when the document is malformed.
    static std::optional<QString> ParseFeed(const QByteArray &document);
    // Dotted numeric versions ("1.2", "1.2.0"; missing parts count as 0): <0, 0 or >0;
    // none when either is not such a version.
    static std::optional<int> CompareVersions(const QString &left, const QString &right);

private:
    struct CheckOutcome
    {
        UpdateCheckResult Result = UpdateCheckResult::Error;
        QString Version;
    };
    static QFuture<CheckOutcome> RunCheck();
    static void AnnounceNewerVersion(const QString &version);
};
