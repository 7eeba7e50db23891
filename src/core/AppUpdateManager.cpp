/*
 * Finds out whether a newer version is published and, for the background check, tells the user.
 * Both public checks go through RunCheck, which picks a feed, records the time, fetches the
 * release document and compares its version with the running one. They differ in what surrounds
 * it: the background check respects the chosen frequency and speaks up only for a newer version,
 * while the check on demand ignores the frequency and returns its result. Failures inside RunCheck
 * become an Error outcome instead of an exception.
 */
#include "core/AppUpdateManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/HttpsUpdateFeed.h"
#include "core/LocalFolderUpdateFeed.h"
#include "core/OverlayDialogHelper.h"
#include "core/PackageSource.h"
#include "core/UiContinuation.h"
#include "core/UserSettings.h"

#ifndef QUORVELL_VERSION
// Applies only when the build defines no version. Compared with 0.0.0, a release with any part
// above zero counts as newer.
#define QUORVELL_VERSION "0.0.0"
#endif
#ifndef QUORVELL_UPDATE_URL
#define QUORVELL_UPDATE_URL ""
#endif

namespace {

// Returned by reference, so that the setter and UpdateUrl share one object. An override counts as
// soon as it holds a QUrl, even an empty one; only nullopt brings back the built-in address.
std::optional<QUrl> &UrlOverride()
{
    static std::optional<QUrl> url;
    return url;
}

// HasUpdateSource and CreateUpdateManager both use this test, so they agree on when the folder
// counts. A path that names a file does not.
bool NamesExistingFolder(const QString &folder)
{
    return !folder.trimmed().isEmpty() && QFileInfo(folder).isDir();
}

AppUpdateManager::WebFeedFactory &WebFactory()
{
    static AppUpdateManager::WebFeedFactory factory;
    return factory;
}

// Accepts one to four numbers separated by points, so "1.2.3-beta" is refused. Nine digits at most
// keep each part below 1,000,000,000, which fits a quint32, so toUInt cannot overflow.
std::optional<QList<quint32>> ParseVersion(const QString &text)
{
    // Anchored at both ends: "$" would let a trailing line break through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,9}){0,3}")));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    QList<quint32> parts;
    for (const QString &part : text.split(QLatin1Char('.')))
        parts.append(part.toUInt());
    return parts;
}

} // namespace

QUrl AppUpdateManager::UpdateUrl()
{
    if (UrlOverride()) return *UrlOverride();
    return QUrl(QStringLiteral(QUORVELL_UPDATE_URL));
}

void AppUpdateManager::SetUpdateUrlForTests(std::optional<QUrl> url)
{
    UrlOverride() = std::move(url);
}

// A web feed factory is not a source by itself; there must be an address or an existing folder.
bool AppUpdateManager::HasUpdateSource()
{
    return !UpdateUrl().isEmpty() || NamesExistingFolder(UserSettings::UpdateSourceOverride());
}

QString AppUpdateManager::CurrentVersion()
{
    return QStringLiteral(QUORVELL_VERSION);
}

void AppUpdateManager::SetWebFeedFactory(WebFeedFactory factory)
{
    WebFactory() = std::move(factory);
}

bool AppUpdateManager::ShouldCheckNow()
{
    return ShouldCheckNow(QDateTime::currentDateTimeUtc());
}

bool AppUpdateManager::ShouldCheckNow(const QDateTime &nowUtc)
{
    const QString frequency = UserSettings::UpdateCheckFrequency();
    if (frequency.compare(QLatin1String("never"), Qt::CaseInsensitive) == 0) return false;
    const std::optional<QDateTime> last = UserSettings::LastUpdateCheck();
    if (!last) return true;
    // Kept as a fraction, so a weekly check is not yet due after 6.9 days and is due from exactly
    // 7.0.
    const double elapsedDays = static_cast<double>(last->msecsTo(nowUtc)) / (24.0 * 60 * 60 * 1000);
    // Only the exact spelling means monthly; anything else is weekly.
    const double period = frequency == QLatin1String("monthly") ? 30.0 : 7.0;
    return elapsedDays >= period;
}

std::shared_ptr<IUpdateFeed> AppUpdateManager::CreateUpdateManager()
{
    // An existing folder wins over the web address, and a registered factory wins over the
    // built-in HTTPS feed. If the folder has gone, the choice falls through to the web.
    const QString folder = UserSettings::UpdateSourceOverride();
    if (NamesExistingFolder(folder)) return std::make_shared<LocalFolderUpdateFeed>(folder);
    if (WebFactory()) return WebFactory()(UpdateUrl());
    return std::make_shared<HttpsUpdateFeed>(UpdateUrl());
}

std::optional<QString> AppUpdateManager::ParseFeed(const QByteArray &document)
{
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    const QJsonValue version = json.object().value(QLatin1String("Version"));
    // The value must be a JSON string: {"Version": "1.4"} passes, while the bare number 1.4 does
    // not. Other members of the object are ignored.
    if (!version.isString() || !ParseVersion(version.toString())) return std::nullopt;
    return version.toString();
}

std::optional<int> AppUpdateManager::CompareVersions(const QString &left, const QString &right)
{
    const auto a = ParseVersion(left);
    const auto b = ParseVersion(right);
    if (!a || !b) return std::nullopt;
    // Compares numbers, not text, so 1.10 is newer than 1.9. The shorter version is padded with
    // zeros, which makes 1.2 equal to 1.2.0.
    for (qsizetype i = 0; i < std::max(a->size(), b->size()); ++i) {
        const quint32 x = i < a->size() ? a->at(i) : 0;
        const quint32 y = i < b->size() ? b->at(i) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QFuture<AppUpdateManager::CheckOutcome> AppUpdateManager::RunCheck()
{
    if (!QCoreApplication::instance()) return QtFuture::makeReadyFuture(CheckOutcome{});
    std::shared_ptr<IUpdateFeed> feed;
    QFuture<QByteArray> fetched;
    try {
        feed = CreateUpdateManager();
        // Recorded before the fetch, so a failed attempt counts too and the background check waits
        // a full period before trying again.
        UserSettings::SetLastUpdateCheck(QDateTime::currentDateTimeUtc());
        fetched = feed->FetchReleaseInfo();
    } catch (...) {
        return QtFuture::makeReadyFuture(CheckOutcome{});
    }
    // Read on the UI thread like every job's result; the feed is kept alive until then. An
    // unreachable or unreadable feed (a failed or cancelled fetch) leaves the outcome Error.
    auto promise = std::make_shared<QPromise<CheckOutcome>>();
    promise->start();
    QFuture<CheckOutcome> checked = promise->future();
    // QPromise can only be moved, so the two continuations below share it through a pointer.
    // Whichever runs must answer: a promise dropped unfinished cancels its future, and the
    // continuations attached by the public checks would then be skipped.
    auto answer = [promise](CheckOutcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    UiContinuation::Then(
        fetched, UiContinuation::Context(),
        [feed, answer](const QByteArray &document) {
            CheckOutcome outcome;
            try {
                const std::optional<QString> newest = ParseFeed(document);
                const std::optional<int> order =
                    newest ? CompareVersions(*newest, CurrentVersion()) : std::nullopt;
                // Without an order the outcome stays Error. That also happens when the running
                // version cannot be parsed, so the build's version must keep to the form
                // ParseVersion accepts. An equal or older published version counts as up to date.
                if (order) {
                    outcome.Result =
                        *order > 0 ? UpdateCheckResult::UpdateAvailable : UpdateCheckResult::UpToDate;
                    outcome.Version = *newest;
                }
            } catch (...) {
                // An unreadable feed: the outcome stays Error.
            }
            answer(std::move(outcome));
        },
        [feed, answer](std::exception_ptr) { answer(CheckOutcome{}); });
    return checked;
}

QFuture<void> AppUpdateManager::CheckForUpdateAsync()
{
    // Each of these ends the check before RunCheck, so no check time is recorded. The caller gets
    // a finished future either way and cannot tell a skipped check from one that found nothing.
    if (PackageSource::UsesExternalUpdateManager() || !HasUpdateSource() || !ShouldCheckNow())
        return QtFuture::makeReadyFuture();
    // Error is dropped silently here, as nobody asked for this check.
    return RunCheck().then([](const CheckOutcome &outcome) {
        if (outcome.Result == UpdateCheckResult::UpdateAvailable) AnnounceNewerVersion(outcome.Version);
    });
}

QFuture<UpdateCheckResult> AppUpdateManager::CheckForUpdateNowAsync()
{
    if (PackageSource::UsesExternalUpdateManager())
        return QtFuture::makeReadyFuture(UpdateCheckResult::UpToDate);
    // Nowhere to look: an error, and no check is recorded. The settings page does not offer it.
    if (!HasUpdateSource()) return QtFuture::makeReadyFuture(UpdateCheckResult::Error);
    // The frequency is not consulted, but RunCheck still records the time, so a check on demand
    // also postpones the next background one.
    return RunCheck().then([](const CheckOutcome &outcome) { return outcome.Result; });
}

void AppUpdateManager::AnnounceNewerVersion(const QString &version)
{
    try {
        // The order of the arguments matters to the message text: the newer version comes first,
        // the running one second.
        const QString message = CompositeFormatter::Format(
            General::GetResource(QStringLiteral("UpdateNewerVersionMessage")), {version, CurrentVersion()});
        OverlayDialogHelper::ShowInformationMessage(
            message, General::GetResource(QStringLiteral("UpdateNewerVersionTitle")));
    } catch (...) {
        // The background check never fails; a message that cannot be shown is dropped.
    }
}
