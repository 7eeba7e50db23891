/*
 * Runs the update check from the settings to its result without using the network. The fixture
 * supplies a temporary home, a counting fake feed and a host that records messages; a test changes
 * the settings or the feed document, then looks at the result, the feed calls, the stored check
 * time and the messages. Feed factory, update address and dialog host are set through static
 * functions and outlive a test, so TearDown sets them again. The size limit is tested past the
 * fake feed, through a local file or through HttpsUpdateFeed on top of an in-memory network.
 */
#include "core/AppUpdateManager.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include "ScopedEnvironment.h"
#include "core/HttpsUpdateFeed.h"
#include "core/LocalFolderUpdateFeed.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "support/NullDialogHost.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// A release feed that answers with a fixed document, or fails like an unreachable server.
class FakeFeed : public IUpdateFeed
{
public:
    explicit FakeFeed(std::optional<QByteArray> document) : _document(std::move(document)) {}

    QFuture<QByteArray> FetchReleaseInfo() override
    {
        // Counted before the outcome is chosen, so a failed fetch counts as a call too.
        ++Calls;
        QPromise<QByteArray> promise;
        promise.start();
        if (_document)
            promise.addResult(*_document);
        else
            promise.setException(std::make_exception_ptr(std::runtime_error("host unreachable")));
        // The future is already finished when the caller gets it, with a value or an exception.
        // Without this call the destructor of the promise would cancel it.
        promise.finish();
        return promise.future();
    }

    int Calls = 0;

private:
    std::optional<QByteArray> _document;
};

// What a made-up reply saw; it outlives the reply, which the feed deletes.
struct ReplyLog
{
    QUrl Url;
    bool Aborted = false;
};

// A reply made up in memory: the body arrives whole, with or without the progress reports a
// network transfer makes. It records whether the feed broke the transfer off.
class FakeReply : public QNetworkReply
{
public:
    FakeReply(const QNetworkRequest &request, QByteArray body, bool reportsProgress, ReplyLog *log,
              QObject *parent)
        : QNetworkReply(parent), _body(std::move(body)), _log(log)
    {
        _log->Url = request.url();
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // The signals wait for the event loop, because the feed can connect to them only after the
        // constructor has returned. With this as context, the timer is dropped if the reply is
        // deleted first.
        QTimer::singleShot(0, this, [this, reportsProgress] {
            if (reportsProgress) emit downloadProgress(_body.size(), _body.size());
            // A slot of downloadProgress may call abort() directly, inside the emit above. That
            // has already emitted finished, and going on would emit it a second time.
            if (_log->Aborted) return;
            emit readyRead();
            setFinished(true);
            emit finished();
        });
    }

    void abort() override
    {
        // A repeated abort must not emit finished again.
        if (_log->Aborted) return;
        _log->Aborted = true;
        // Error and finished state are set before the signals, so that slots already see them.
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        setFinished(true);
        emit errorOccurred(OperationCanceledError);
        emit finished();
    }
    bool isSequential() const override { return true; }
    // Unread rest of the body plus whatever the base class holds: after 4 of 10 bytes are read, 6
    // remain.
    qint64 bytesAvailable() const override { return _body.size() - _read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(_body.size()) - _read);
        // For a sequential device 0 means that nothing is there yet and -1 that nothing more will
        // come, so the end is reported only once the reply has finished.
        if (n <= 0) return isFinished() ? -1 : 0;
        std::memcpy(data, _body.constData() + _read, size_t(n));
        _read += n;
        return n;
    }

private:
    QByteArray _body;
    ReplyLog *_log;
    qint64 _read = 0;
};

// Answers every request with a FakeReply; no request leaves the process.
class FakeNetwork : public QNetworkAccessManager
{
public:
    FakeNetwork(QByteArray body, bool reportsProgress, ReplyLog *log)
        : _body(std::move(body)), _reportsProgress(reportsProgress), _log(log)
    {
    }

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        // The manager is the parent, so a reply that is still alive is deleted together with it.
        return new FakeReply(request, _body, _reportsProgress, _log, this);
    }

private:
    QByteArray _body;
    bool _reportsProgress;
    ReplyLog *_log;
};

// A valid feed naming `version`, padded with blanks to exactly `size` bytes.
QByteArray PaddedFeed(const char *version, qsizetype size)
{
    QByteArray feed = QByteArray(R"({"Version": ")") + version + "\"}";
    // Blanks after the closing brace are legal JSON, so the document stays valid at whatever
    // length. For version 9.0 the text takes 18 bytes, and reaching 65536 takes 65518 blanks. The
    // size must not be smaller than the text.
    return feed + QByteArray(size - feed.size(), ' ');
}

// The feed size limit, written out: a test built on the constant would follow any change of it.
constexpr qsizetype FeedLimit = 64 * 1024;

// Records the messages the update check shows.
class RecordingHost : public NullDialogHost
{
public:
    void ShowInformationMessage(const QString &message, const QString &title) override
    {
        Shown << title + QStringLiteral(" | ") + message;
    }

    QStringList Shown;
};

// Common ground for the update tests: no package variables set, a web address configured and an
// unreachable feed until a test calls UseFeed with a document. The members are built before SetUp
// runs and destroyed after TearDown, so the dialog helper never keeps a pointer to a dead host.
class AppUpdateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserSettings::Initialize();
        // The mere presence of either variable turns the checks off, so a test run started from
        // inside such a package would otherwise fail.
        env.Unset("FLATPAK_ID");
        env.Unset("SNAP");
        UseFeed(std::nullopt);
        OverlayDialogHelper::SetHost(&host);
    }
    void TearDown() override
    {
        OverlayDialogHelper::SetHost(nullptr);
        UseFeed(std::nullopt);
        // Has to come after UseFeed, which sets an address itself.
        AppUpdateManager::SetUpdateUrlForTests(std::nullopt);
    }

    // A build that names a release feed, answered by a fake.
    void UseFeed(std::optional<QByteArray> document)
    {
        AppUpdateManager::SetUpdateUrlForTests(QUrl(QStringLiteral("https://updates.example.org/releases/")));
        // Each call makes a new feed, so its call counter starts at 0 again.
        feed = std::make_shared<FakeFeed>(std::move(document));
        // The lambda shares ownership of the feed, so the test reads the counter of the same
        // object that the manager asks, and a later UseFeed does not pull it away.
        AppUpdateManager::SetWebFeedFactory([f = feed](const QUrl &) { return f; });
    }

    template <typename T>
    static T Await(QFuture<T> future)
    {
        // An ASSERT returns without a value and would not compile in a function that returns T.
        // After a timeout result() still blocks until the future ends; it also rethrows a stored
        // exception.
        EXPECT_TRUE(WaitUntil([&] { return future.isFinished(); }));
        if constexpr (!std::is_void_v<T>) return future.result();
    }

    ScopedTempHome home;
    ScopedEnvironment env;
    RecordingHost host;
    std::shared_ptr<FakeFeed> feed;
};

TEST_F(AppUpdateManagerTest, ShouldCheckNowFollowsTheFrequencyAndTheLastCheck)
{
    struct Case
    {
        QString frequency; // null: setting absent
        // Empty means that no check was ever made; a negative number puts the last check in the
        // future.
        std::optional<double> daysAgo;
        bool due;
    };
    // The table pins how the setting is read: "never" is matched in any case, but "Monthly" with a
    // capital does not get the 30 days. Like "daily" or an absent setting it is due after 7 days.
    // With no earlier check everything but "never" is due, and a last check in the future is not.
    const Case cases[] = {
        {"never", std::nullopt, false},
        {"Never", 100, false},
        {"NEVER", 100, false},
        {"weekly", std::nullopt, true},
        {"weekly", 6.9, false},
        {"weekly", 7, true},
        {"monthly", 29.9, false},
        {"monthly", 30, true},
        {"Monthly", 7, true},
        {"daily", 6.9, false},
        {"daily", 7, true},
        {QString(), 7, true},
        {"weekly", -1, false},
        {"monthly", std::nullopt, true},
    };
    // A fixed time handed to ShouldCheckNow keeps the limits exact, whatever the clock says.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency.toStdString() << " " << c.daysAgo.value_or(-999));
        UserSettings::SetUpdateCheckFrequency(c.frequency);
        // Days become milliseconds before now: 7 days are 604800000 ms back, and -1 lands one day
        // ahead.
        UserSettings::SetLastUpdateCheck(
            c.daysAgo ? std::optional(now.addMSecs(qint64(-*c.daysAgo * 86400000))) : std::nullopt);
        EXPECT_EQ(AppUpdateManager::ShouldCheckNow(now), c.due);
    }
}

TEST_F(AppUpdateManagerTest, ManualCheckComparesTheFeedWithThisVersion)
{
    // All expectations below are relative to this version, so the table has to be revised when it
    // changes.
    ASSERT_EQ(AppUpdateManager::CurrentVersion(), QStringLiteral("0.1.0"));
    struct Case
    {
        const char *name;
        std::optional<QByteArray> document; // none: unreachable
        UpdateCheckResult expected;
    };
    const Case cases[] = {
        {"newer", R"({"Version": "0.2.0"})", UpdateCheckResult::UpdateAvailable},
        {"newer by number, not by text", R"({"Version": "0.10"})", UpdateCheckResult::UpdateAvailable},
        {"newer fourth part", R"({"Version": "0.1.0.1"})", UpdateCheckResult::UpdateAvailable},
        {"same", R"({"Version": "0.1.0"})", UpdateCheckResult::UpToDate},
        {"same, shorter", R"({"Version": "0.1"})", UpdateCheckResult::UpToDate},
        {"older", R"({"Version": "0.0.9"})", UpdateCheckResult::UpToDate},
        {"unreachable", std::nullopt, UpdateCheckResult::Error},
        {"not JSON", "<html>", UpdateCheckResult::Error},
        {"not an object", R"(["0.2.0"])", UpdateCheckResult::Error},
        {"version missing", R"({"Release": "0.2.0"})", UpdateCheckResult::Error},
        {"version not a string", R"({"Version": 2})", UpdateCheckResult::Error},
        {"version with a tag", R"({"Version": "0.2.0-beta"})", UpdateCheckResult::Error},
        {"version with a sign", R"({"Version": "-1.0"})", UpdateCheckResult::Error},
        {"version with a line break", R"({"Version": "9.0\n"})", UpdateCheckResult::Error},
        {"version with a blank", R"({"Version": "9.0 "})", UpdateCheckResult::Error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseFeed(c.document);
        // Cleared for each case, so that a time found afterwards must come from this check.
        UserSettings::SetLastUpdateCheck(std::nullopt);
        const QDateTime before = QDateTime::currentDateTimeUtc();

        EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), c.expected);

        EXPECT_EQ(feed->Calls, 1);
        // Stored before the feed is read, so a failed check counts too.
        ASSERT_TRUE(UserSettings::LastUpdateCheck().has_value());
        // The second of slack allows for a stored time that has lost its milliseconds.
        EXPECT_GE(*UserSettings::LastUpdateCheck(), before.addSecs(-1));
    }
    // The manual check only returns its result: even the newer versions above led to no message.
    EXPECT_TRUE(host.Shown.isEmpty());
}

TEST_F(AppUpdateManagerTest, BackgroundCheckAnnouncesOnlyANewerVersionWhenDue)
{
    UserSettings::SetUpdateCheckFrequency(QStringLiteral("weekly"));

    UseFeed(R"({"Version": "0.1.0"})");
    // Due because no check has been stored yet; it stores one, which holds back the next call.
    Await(AppUpdateManager::CheckForUpdateAsync());
    EXPECT_EQ(feed->Calls, 1);
    EXPECT_TRUE(host.Shown.isEmpty());

    // Just checked: not due again.
    UseFeed(R"({"Version": "0.3.1"})");
    Await(AppUpdateManager::CheckForUpdateAsync());
    EXPECT_EQ(feed->Calls, 0);

    // Eight days is past the weekly limit of seven, so the waiting 0.3.1 is now fetched and
    // announced.
    UserSettings::SetLastUpdateCheck(QDateTime::currentDateTimeUtc().addDays(-8));
    Await(AppUpdateManager::CheckForUpdateAsync());
    EXPECT_EQ(feed->Calls, 1);
    EXPECT_EQ(host.Shown,
              QStringList{"Update Available | Quorvell 0.3.1 is available. You are using version 0.1.0."});

    host.Shown.clear();
    // A background check that fails stays silent, but its time is stored, so it is not repeated at
    // once.
    UseFeed(std::nullopt);
    UserSettings::SetLastUpdateCheck(std::nullopt);
    Await(AppUpdateManager::CheckForUpdateAsync());
    EXPECT_EQ(feed->Calls, 1);
    EXPECT_TRUE(host.Shown.isEmpty());
    EXPECT_TRUE(UserSettings::LastUpdateCheck().has_value());

    UserSettings::SetUpdateCheckFrequency(QStringLiteral("Never"));
    UserSettings::SetLastUpdateCheck(std::nullopt);
    Await(AppUpdateManager::CheckForUpdateAsync());
    // The feed was not replaced since the last check, so the 1 is the earlier call and "Never"
    // added none.
    EXPECT_EQ(feed->Calls, 1);
}

TEST_F(AppUpdateManagerTest, FlatpakAndSnapNeverCheck)
{
    for (const char *variable : {"FLATPAK_ID", "SNAP"}) {
        SCOPED_TRACE(variable);
        // Lives for one pass of the loop, so that each variable is tested by itself.
        ScopedEnvironment local;
        local.Set(variable, "");
        UseFeed(R"({"Version": "9.0"})");
        UserSettings::SetLastUpdateCheck(std::nullopt);

        // The manual check answers UpToDate instead of an error, although the feed offers 9.0. It
        // asks no feed and stores no time.
        EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), UpdateCheckResult::UpToDate);
        Await(AppUpdateManager::CheckForUpdateAsync());

        EXPECT_EQ(feed->Calls, 0);
        EXPECT_FALSE(UserSettings::LastUpdateCheck().has_value());
        EXPECT_TRUE(host.Shown.isEmpty());
    }
}

TEST_F(AppUpdateManagerTest, UpdateSourceSettingUsesAnExistingLocalFolder)
{
    const QString folder = home.filePath("releases");
    WriteAll(folder + "/releases.json", R"({"Version": "1.0"})");

    UserSettings::SetUpdateSourceOverride(folder);
    // The result alone would not tell which source was used, so the type of the created feed is
    // checked too.
    EXPECT_NE(std::dynamic_pointer_cast<LocalFolderUpdateFeed>(AppUpdateManager::CreateUpdateManager()),
              nullptr);
    EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), UpdateCheckResult::UpdateAvailable);
    EXPECT_EQ(feed->Calls, 0);

    WriteAll(folder + "/releases.json", QByteArray(IUpdateFeed::MaxDocumentBytes + 1, ' '));
    EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), UpdateCheckResult::Error);

    QFile::remove(folder + "/releases.json");
    EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), UpdateCheckResult::Error);

    // A folder that does not exist, or a blank setting, falls back to the web feed.
    for (const QString &setting : {home.filePath("missing"), QStringLiteral("  ")}) {
        UserSettings::SetUpdateSourceOverride(setting);
        // The version equals the running one, so UpToDate shows that this document was read; an
        // unreachable feed would have given an error.
        UseFeed(R"({"Version": "0.1.0"})");
        EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), UpdateCheckResult::UpToDate);
        EXPECT_EQ(feed->Calls, 1);
    }
}

// A build without a feed address and without a local folder is updated by its package
// manager: no check runs, none is recorded; a folder in the settings is a source again.
TEST_F(AppUpdateManagerTest, ABuildWithoutAnUpdateSourceNeverChecks)
{
    UseFeed(R"({"Version": "9.0"})");
    // An empty address stands for a build without a feed. The order matters, since UseFeed would
    // set an address again.
    AppUpdateManager::SetUpdateUrlForTests(QUrl());
    const QString folder = home.filePath("releases");
    for (const QString &setting : {QString(), QStringLiteral("  "), home.filePath("missing")}) {
        SCOPED_TRACE(setting.toStdString());
        UserSettings::SetUpdateSourceOverride(setting);
        EXPECT_FALSE(AppUpdateManager::HasUpdateSource());
        Await(AppUpdateManager::CheckForUpdateAsync());
        // Without a source the manual check reports an error, unlike under Flatpak or Snap, where
        // it answers UpToDate.
        EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), UpdateCheckResult::Error);
        EXPECT_EQ(feed->Calls, 0);
        EXPECT_FALSE(UserSettings::LastUpdateCheck().has_value());
        EXPECT_TRUE(host.Shown.isEmpty());
    }

    WriteAll(folder + "/releases.json", R"({"Version": "9.0"})");
    UserSettings::SetUpdateSourceOverride(folder);
    EXPECT_TRUE(AppUpdateManager::HasUpdateSource());
    // Due because the passes above stored no time; the folder offers 9.0, hence the one message
    // below.
    Await(AppUpdateManager::CheckForUpdateAsync());
    EXPECT_TRUE(UserSettings::LastUpdateCheck().has_value());
    EXPECT_EQ(host.Shown.size(), 1);

    UserSettings::SetUpdateSourceOverride(QString());
    AppUpdateManager::SetUpdateUrlForTests(QUrl(QStringLiteral("https://updates.example.org/releases/")));
    EXPECT_TRUE(AppUpdateManager::HasUpdateSource());
}

TEST_F(AppUpdateManagerTest, WebFeedIsReadOnlyOverHttps)
{
    // Refused before any request is made.
    for (const char *url :
         {"", "http://example.invalid/releases/", "file:///tmp/releases/", "https:///releases/"}) {
        SCOPED_TRACE(url);
        QFuture<QByteArray> answer = HttpsUpdateFeed(QUrl(QString::fromLatin1(url))).FetchReleaseInfo();
        // Already finished although no event loop has run, which an answer from the network would
        // need.
        ASSERT_TRUE(answer.isFinished());
        EXPECT_THROW(answer.result(), std::runtime_error);
    }
}

TEST_F(AppUpdateManagerTest, LocalFeedReadsARegularFileOfAtMost64KiB)
{
    const QString folder = home.filePath("releases");
    UserSettings::SetUpdateSourceOverride(folder);
    const struct
    {
        const char *name;
        QByteArray document;
        UpdateCheckResult expected;
    } cases[] = {
        {"exactly the limit", PaddedFeed("9.0", FeedLimit), UpdateCheckResult::UpdateAvailable},
        {"one byte over", PaddedFeed("9.0", FeedLimit + 1), UpdateCheckResult::Error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder + "/releases.json", c.document);
        EXPECT_EQ(Await(AppUpdateManager::CheckForUpdateNowAsync()), c.expected);
    }
    // Neither case turned to the web feed, not even after the oversized file was refused.
    EXPECT_EQ(feed->Calls, 0);
}

// A FIFO without a writer in place of the feed fails at once instead of holding the check (and
// the program's end) for ever.
TEST_F(AppUpdateManagerTest, AFifoAsTheLocalFeedFailsAtOnce)
{
    const QString folder = home.filePath("releases");
    QDir().mkpath(folder);
    const QByteArray fifo = QFile::encodeName(folder + "/releases.json");
    // The FIFO takes the name of the feed file. Opening one for reading in the ordinary way blocks
    // until a writer appears.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    UserSettings::SetUpdateSourceOverride(folder);

    QFuture<UpdateCheckResult> check = AppUpdateManager::CheckForUpdateNowAsync();
    const bool inTime = WaitUntil([&] { return check.isFinished(); }, 1000);
    if (!inTime) {
        // Let the stuck reader go before failing.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        // Opening for writing releases a reader stuck in open, and closing then gives it the end
        // of the file. Without a reader, a non-blocking open fails and returns -1, so there is
        // nothing to close.
        if (writer >= 0) ::close(writer);
        WaitUntil([&] { return check.isFinished(); });
    }
    // Checked only after the release above, because leaving the test earlier would leave a stuck
    // reader behind.
    ASSERT_TRUE(inTime) << "the check waited on the FIFO";
    EXPECT_EQ(check.result(), UpdateCheckResult::Error);
}

// The HTTPS reply passes the same limit, whether or not the transfer reports its progress; a
// transfer that does is broken off.
TEST_F(AppUpdateManagerTest, HttpsFeedRefusesAnAnswerOver64KiB)
{
    // Size and progress reports vary separately: the limit itself is still accepted, one byte more
    // is refused, and both must hold with and without progress signals.
    const struct
    {
        const char *name;
        qsizetype size;
        bool reportsProgress;
        bool accepted;
    } cases[] = {
        {"exactly the limit", FeedLimit, true, true},
        {"exactly the limit, no progress", FeedLimit, false, true},
        {"one byte over", FeedLimit + 1, true, false},
        {"one byte over, no progress", FeedLimit + 1, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray document = PaddedFeed("9.0", c.size);
        // Declared before the feed and so destroyed after it, because the replies write through
        // its address.
        ReplyLog log;
        HttpsUpdateFeed https(QUrl(QStringLiteral("https://updates.invalid/releases/")),
                              [&] { return new FakeNetwork(document, c.reportsProgress, &log); });
        QFuture<QByteArray> answer = https.FetchReleaseInfo();
        ASSERT_TRUE(WaitUntil([&] { return answer.isFinished(); }));
        // The file name is resolved against the base address, whose closing slash keeps
        // "releases/" in the path.
        EXPECT_EQ(log.Url, QUrl(QStringLiteral("https://updates.invalid/releases/releases.json")));
        if (c.accepted) {
            EXPECT_EQ(answer.result(), document);
        } else {
            EXPECT_THROW(answer.result(), std::runtime_error);
            // With progress reports the feed learns the size early and aborts. Without them the
            // body has arrived whole before it can be measured, so it is refused with nothing left
            // to break off.
            EXPECT_EQ(log.Aborted, c.reportsProgress);
        }
    }
}

} // namespace
