#include "core/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileSettings.h"
#include "core/OverlayDialogHelper.h"
#include "core/UserSettings.h"
#include "support/FolderWatch.h"
#include "support/NullDialogHost.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// Records the error messages the settings stores hand to the main window.
class RecordingHost : public NullDialogHost
{
public:
    RecordingHost() { OverlayDialogHelper::SetHost(this); }
    ~RecordingHost() override { OverlayDialogHelper::SetHost(nullptr); }

    void ShowErrorMessage(const QString &message, const QString &) override { Errors << message; }

    QStringList Errors;
};

// One of the two settings stores, driven the same way.
struct Store
{
    const char *name;
    std::function<QString()> load;   // loads the store, returns its settings file
    std::function<void(int)> change; // a setter, which saves at once
    std::function<bool()> hasDefaults;
};

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("Haushalt.quorvell"));
        stores = {
            {"user settings",
             [] {
                 UserSettings::Initialize();
                 return UserSettings::FilePath();
             },
             [](int n) { UserSettings::SetWindowState(n); },
             [] {
                 return UserSettings::WindowState() == 0 &&
                        UserSettings::Language() == QStringLiteral("System");
             }},
            {"file settings",
             [this] {
                 FileSettings::Load(db);
                 return FileSettings::CurrentFilePath();
             },
             [](int n) { FileSettings::SetEvaluationPeriodModeIndex(n); },
             [] {
                 return FileSettings::EvaluationPeriodModeIndex() == 0 &&
                        FileSettings::ShowEvaluationDeltaTotal();
             }},
        };
    }
    void TearDown() override
    {
        SettingsFile::SetSaveStepHookForTests(nullptr);
        SettingsFile::SetLeftoverOwnerHookForTests(nullptr);
        FileSettings::Clear();
    }

    ScopedTempHome home;
    QString db;
    std::vector<Store> stores;
};

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

// A save that fails at any step (a full disk, say) leaves the previous file byte for byte, never
// removes it, leaves no temp file behind and tells the user once.
TEST_F(SettingsFileTest, AFailedSaveKeepsThePreviousFileAndTellsOnce)
{
    RecordingHost host;
    for (const Store &store : stores) {
        for (const char *step : {"write", "flush", "rename"}) {
            SCOPED_TRACE(std::string(store.name) + " failing at " + step);
            host.Errors.clear();
            const QString path = store.load();
            const QString folder = QFileInfo(path).absolutePath();
            store.change(1);
            const QByteArray before = ReadAll(path);
            ASSERT_FALSE(before.isEmpty());
            const QStringList entries = Entries(folder);
            FolderWatch watch(folder);
            ASSERT_TRUE(watch.Valid());

            SettingsFile::SetSaveStepHookForTests(
                [step](const char *current) { return std::strcmp(step, current) == 0 ? ENOSPC : 0; });
            store.change(2);
            store.change(3);
            EXPECT_EQ(ReadAll(path), before);
            EXPECT_EQ(Entries(folder), entries);
            ASSERT_EQ(host.Errors.size(), 1);
            EXPECT_TRUE(host.Errors[0].contains(path)) << host.Errors[0].toStdString();

            // Once a save works again, the new value replaces the file (never removing it first),
            // and a later failure is told again.
            SettingsFile::SetSaveStepHookForTests(nullptr);
            store.change(2);
            EXPECT_NE(ReadAll(path), before);
            EXPECT_FALSE(watch.Removed().contains(QFileInfo(path).fileName()));
            SettingsFile::SetSaveStepHookForTests([](const char *) { return EIO; });
            store.change(3);
            EXPECT_EQ(host.Errors.size(), 2);
            SettingsFile::SetSaveStepHookForTests(nullptr);
        }
    }
}

// Reading a FIFO would wait for a writer for ever: it is set aside and the defaults are used.
TEST_F(SettingsFileTest, AFifoAtTheSettingsPathStartsOnDefaults)
{
    for (const Store &store : stores) {
        SCOPED_TRACE(store.name);
        const QString path = store.load();
        store.change(2);
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        auto loading = std::async(std::launch::async, [&] { store.load(); });
        if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the stuck reader go before failing.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            loading.wait();
            FAIL() << "loading blocked on the FIFO";
        }
        EXPECT_TRUE(store.hasDefaults());
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(path + QStringLiteral(".bad")).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        store.change(3);
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_FALSE(ReadAll(path).isEmpty());
    }
}

namespace {

// Run in a child: limits the memory to a little more than the child uses and sets an alarm, then
// loads each store from a link to /dev/zero. Ends the process: 0 when every store is on defaults.
[[noreturn]] void LoadLinksToADeviceAndExit(const std::vector<Store> &stores)
{
    QFile status(QStringLiteral("/proc/self/status"));
    rlim_t used = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    const rlim_t limit = used + 256 * 1024 * 1024;
    const rlimit memory{limit, limit};
    if (used == 0 || ::setrlimit(RLIMIT_AS, &memory) != 0) std::_Exit(2);
    ::alarm(20);
    bool defaults = true;
    for (const Store &store : stores) {
        const QString path = store.load();
        store.change(2);
        QFile::remove(path);
        if (!QFile::link(QStringLiteral("/dev/zero"), path)) std::_Exit(3);
        store.load();
        defaults = defaults && store.hasDefaults();
    }
    std::_Exit(defaults ? 0 : 1);
}

} // namespace

// A link to a character device looks like a file but never ends: reading it must not start. In a
// child with little memory to spare and an alarm, both stores start on defaults.
TEST_F(SettingsFileTest, ALinkToADeviceAtTheSettingsPathStartsOnDefaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadLinksToADeviceAndExit(stores), ::testing::ExitedWithCode(0), "");
}

// A crash during a save leaves "<name>.quorvell-save-XXXXXX"; the next save removes such files of
// its own name that are older than the process, and nothing else: never a user's own file beside
// the settings, whatever its name, nor another user's leftover in a shared folder.
TEST_F(SettingsFileTest, TheNextSaveRemovesStaleTempFilesOfACrashedSave)
{
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const Store &store : stores) {
        SCOPED_TRACE(store.name);
        const QString path = store.load();
        const QString folder = QFileInfo(path).absolutePath();
        const QString name = QFileInfo(path).fileName();
        const QString temp = name + QStringLiteral(".quorvell-save-");
        auto plant = [&](const QString &file, const QDateTime &modified) {
            WriteAll(folder + '/' + file, "{\"half\":");
            QFile planted(folder + '/' + file);
            ASSERT_TRUE(planted.open(QIODevice::ReadWrite));
            ASSERT_TRUE(planted.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        plant(temp + "Ab12Cd", hourAgo);
        plant(temp + "x9Y8z7", hourAgo);
        const QStringList kept = {temp + "Zz00Zz", temp + "Ab12C", temp + "Ab12Cd0",
                                  "other.json.quorvell-save-Ab12Cd", temp + "Lnk123",
                                  // the user's own files: "backup" and "bak001" have six letters
                                  // and digits like a temp name without the marker
                                  name + ".backup", name + ".bak001", name + ".old", name + ".bad",
                                  name + ".Ab12Cd",
                                  // another user's crash
                                  temp + "Th31rs"};
        plant(kept[0], QDateTime::currentDateTimeUtc().addSecs(60)); // newer than the process
        for (qsizetype i = 1; i < kept.size(); ++i)
            if (i != 4) plant(kept[i], hourAgo);
        ASSERT_TRUE(QFile::link(folder + '/' + kept[1], folder + '/' + kept[4]));
        SettingsFile::SetLeftoverOwnerHookForTests([](const QString &file, uid_t owner) {
            return file.endsWith(QStringLiteral("Th31rs")) ? owner + 1 : owner;
        });

        store.change(1);

        EXPECT_FALSE(QFileInfo::exists(folder + '/' + temp + "Ab12Cd"));
        EXPECT_FALSE(QFileInfo::exists(folder + '/' + temp + "x9Y8z7"));
        for (const QString &file : kept)
            EXPECT_TRUE(QFileInfo(folder + '/' + file).exists() || QFileInfo(folder + '/' + file).isSymLink())
                << file.toStdString();
        EXPECT_EQ(ReadAll(folder + '/' + name + ".backup"), QByteArray("{\"half\":"));
        for (const QString &file : kept)
            QFile::remove(folder + '/' + file);
    }
}
