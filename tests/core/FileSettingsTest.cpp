/*
 * Runs the FileSettings store against real files below a temporary home and checks where the
 * settings go, what a load accepts and what a save leaves on disk. The store is static and holds
 * one open record at a time: Load picks the path and fills the record, the setters change it and
 * write at once, and Clear closes it. The fixture therefore clears it around each test, and a test
 * can read the file straight after a setter. Small injected functions stand in for path
 * resolution, fingerprints and portal detection, so no real document portal is needed.
 */
#include "core/FileSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/UserSettings.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// Lower-case hex SHA-256 of the UTF-8 bytes. The tests use it to build the expected file name
// themselves, so a change of hash or text encoding in the store fails here instead of silently
// orphaning existing settings.
QString Sha(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The one fingerprint handed out for every path. Because it is equal for two portal paths,
// UserSettings gives both the same logical identity, which the alias tests rely on. The field
// values themselves do not matter.
const RecentFileFingerprint Print{QString(64, QLatin1Char('c')), 10, 20};

class FileSettingsTest : public ::testing::Test
{
protected:
    // The members are built before SetUp, so the temporary home already exists when UserSettings
    // starts. Clear then drops any record an earlier test in the same process left open.
    void SetUp() override
    {
        UserSettings::Initialize();
        FileSettings::Clear();
    }
    // Runs before the members are destroyed, so the record is closed while its folder still
    // exists.
    void TearDown() override { FileSettings::Clear(); }

    // Spelled out here and not asked from the store, so that moving the per-user folder breaks a
    // test.
    QString PortalFolder() const { return home.path() + QStringLiteral("/.config/Quorvell/FileSettings"); }
    HostPathResolver Resolver()
    {
        // A path missing from the map gives a null string, which stands for "not resolved". The
        // map is read at call time, so later inserts count. The lambda holds this and must not
        // outlive the fixture.
        return [this](const QString &path) { return hosts.value(path); };
    }
    FingerprintProvider Prints()
    {
        // Ignores the path and never returns nullopt, so each file added with it looks the same as
        // the others.
        return [](const QString &) -> std::optional<RecentFileFingerprint> { return Print; };
    }
    // Paths under <home>/doc/ count as portal paths, so that files can exist beside them.
    PortalPathClassifier Portal()
    {
        return [this](const QString &path) { return path.startsWith(home.path() + QStringLiteral("/doc/")); };
    }

    ScopedTempHome home;
    // Maps a portal path to its host path; empty means that nothing resolves.
    QHash<QString, QString> hosts;
};

} // namespace

TEST_F(FileSettingsTest, ChoosesTheSettingsFileByKindOfPath)
{
    // The two portal paths differ only in the id folder. The file name is equal, so only the
    // hashed part of the settings name can tell them apart or join them.
    const QString portal = QStringLiteral("/run/user/1000/doc/qv7rtz/house.quorvell");
    const QString otherId = QStringLiteral("/run/user/1000/doc/zz99aa/house.quorvell");
    const QString host = QStringLiteral("/home/u/docs/house.quorvell");

    // Ordinary, relative and unresolved-without-identity paths: beside the data file.
    EXPECT_EQ(FileSettings::GetSettingsPath(host), host + QStringLiteral(".settings"));
    // The working directory belongs to the whole process, so it is put back right after the check.
    // The relative path must come out absolute and without "sub/..", although this test creates no
    // "sub" folder.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(home.path());
    EXPECT_EQ(FileSettings::GetSettingsPath(QStringLiteral("sub/../house.quorvell")),
              home.filePath(QStringLiteral("house.quorvell.settings")));
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(FileSettings::GetSettingsPath(portal), portal + QStringLiteral(".settings"));

    // Resolved portal path: named after the host path.
    hosts.insert(portal, host);
    // The hash covers the full host path and not the portal path, so the name does not depend on
    // the portal id, which is the part that can change.
    EXPECT_EQ(FileSettings::GetSettingsPath(portal, Resolver()),
              PortalFolder() + QStringLiteral("/house.quorvell.") + Sha(host) + QStringLiteral(".settings"));
    hosts.clear();

    // Unresolved portal path with a logical identity: named after the identity, shared by aliases.
    UserSettings::AddRecentFile(portal, {}, Prints());
    const auto key = UserSettings::GetLogicalIdentityKey(portal);
    // Must be fatal: reading *key from an empty optional is undefined.
    ASSERT_TRUE(key.has_value());
    const QString byIdentity =
        PortalFolder() + QStringLiteral("/house.quorvell.") + Sha(*key) + QStringLiteral(".settings");
    EXPECT_EQ(FileSettings::GetSettingsPath(portal), byIdentity);
    UserSettings::AddRecentFile(otherId, {}, Prints());
    EXPECT_EQ(FileSettings::GetSettingsPath(otherId), byIdentity);

    // An injected root replaces the per-user folder.
    EXPECT_EQ(FileSettings::GetSettingsPath(portal, {}, home.filePath(QStringLiteral("root"))),
              home.filePath(QStringLiteral("root/house.quorvell.")) + Sha(*key) +
                  QStringLiteral(".settings"));
}

// Empty or blank names fall back to "database". A slash and a NUL, which a Linux file name cannot
// hold, each become one underscore, while the colon is kept.
TEST_F(FileSettingsTest, MakesSafeFileNames)
{
    EXPECT_EQ(FileSettings::MakeSafeFileName(QString()), QStringLiteral("database"));
    EXPECT_EQ(FileSettings::MakeSafeFileName(QStringLiteral("  ")), QStringLiteral("database"));
    EXPECT_EQ(FileSettings::MakeSafeFileName(QStringLiteral("a/b") + QChar(u'\0') + QStringLiteral("c:d")),
              QStringLiteral("a_b_c:d"));
}

TEST_F(FileSettingsTest, RoundTripsTheFileBesideTheDataFile)
{
    // The test makes neither the docs folder nor a settings file, so Load has to give the defaults
    // and the first setter has to be able to save.
    const QString db = home.filePath(QStringLiteral("docs/house.quorvell"));
    FileSettings::Load(db);
    EXPECT_TRUE(FileSettings::IsLoaded());
    EXPECT_TRUE(FileSettings::CollapsedAccountIds().isEmpty());
    EXPECT_TRUE(FileSettings::ShowEvaluationDeltaTotal());
    EXPECT_FALSE(FileSettings::ShowEvaluationDeltaOwn());
    EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), 0);

    // Given as 7, 5 but expected as 5, 7 in the file: a QSet has no fixed order, so the writer
    // must sort to give the same text each time.
    FileSettings::SetCollapsedAccountIds({7, 5});
    FileSettings::SetCollapsedEvaluationAccountIds({});
    FileSettings::SetShowEvaluationDeltaOwn(true);
    FileSettings::SetEvaluationPeriodModeIndex(3);
    // Pins the whole text: key order, two-space indent, no final newline. An empty set is written
    // as [], and ShowEvaluationDeltaTotal is written although it still has its default.
    EXPECT_EQ(ReadAll(db + QStringLiteral(".settings")).toStdString(),
              "{\n"
              "  \"CollapsedAccountIds\": [\n"
              "    5,\n"
              "    7\n"
              "  ],\n"
              "  \"CollapsedEvaluationAccountIds\": [],\n"
              "  \"ShowEvaluationDeltaTotal\": true,\n"
              "  \"ShowEvaluationDeltaOwn\": true,\n"
              "  \"EvaluationPeriodModeIndex\": 3\n"
              "}");

    // Clearing first means that the values checked below can only come from the file.
    FileSettings::Clear();
    EXPECT_FALSE(FileSettings::IsLoaded());
    FileSettings::Load(db);
    EXPECT_EQ(FileSettings::CollapsedAccountIds(), (QSet<int>{5, 7}));
    EXPECT_TRUE(FileSettings::ShowEvaluationDeltaOwn());
    EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), 3);

    // After Clear nothing is written any more.
    FileSettings::Clear();
    // With the file gone, any write by Save or by the setter would bring it back and show up in
    // the check.
    QFile::remove(db + QStringLiteral(".settings"));
    FileSettings::Save();
    FileSettings::SetShowEvaluationDeltaOwn(false);
    EXPECT_FALSE(QFile::exists(db + QStringLiteral(".settings")));
}

TEST_F(FileSettingsTest, ReadsLeniently)
{
    const QString db = home.filePath(QStringLiteral("house.quorvell"));
    const QString path = db + QStringLiteral(".settings");
    // Keys match in any letter case, unknown keys are ignored, and a leading UTF-8 byte order mark
    // or a bare null document is accepted. A mode of 7 or -1 is replaced by 0 without rejecting
    // the file.
    const struct
    {
        const char *json;
        QSet<int> collapsed;
        int mode;
        bool total;
    } cases[] = {
        {"{\"collapsedaccountids\": [5, 5, 7], \"EVALUATIONPERIODMODEINDEX\": 2}", {5, 7}, 2, true},
        {"{\"CollapsedAccountIds\": null, \"ShowEvaluationDeltaTotal\": false}", {}, 0, false},
        {"{\"EvaluationPeriodModeIndex\": 7}", {}, 0, true},
        {"{\"EvaluationPeriodModeIndex\": -1, \"Other\": {}}", {}, 0, true},
        {"\xEF\xBB\xBF{\"EvaluationPeriodModeIndex\": 1}", {}, 1, true},
        {"null", {}, 0, true},
    };
    for (const auto &c : cases) {
        WriteAll(path, c.json);
        // There is no Clear between rounds, so a load must also reset what the previous one set:
        // the first row leaves mode 2 and the second expects 0.
        FileSettings::Load(db);
        EXPECT_EQ(FileSettings::CollapsedAccountIds(), c.collapsed) << c.json;
        EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), c.mode) << c.json;
        EXPECT_EQ(FileSettings::ShowEvaluationDeltaTotal(), c.total) << c.json;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bad"))) << c.json;
    }
    // A null set is left out when writing.
    WriteAll(path, "{\"CollapsedAccountIds\": null}");
    FileSettings::Load(db);
    FileSettings::Save();
    // The key is missing, not written as [], so the store keeps null apart from an empty set even
    // though both read as empty.
    EXPECT_FALSE(ReadAll(path).contains("\"CollapsedAccountIds\""));
    // Repeated ids count once and are written once.
    WriteAll(path, "{\"CollapsedAccountIds\": [5, 5, 7]}");
    FileSettings::Load(db);
    // No setter ran, yet the file is rewritten, because its text differs from what the record
    // would produce.
    FileSettings::Save();
    EXPECT_TRUE(ReadAll(path).startsWith("{\n  \"CollapsedAccountIds\": [\n    5,\n    7\n  ],"));
}

TEST_F(FileSettingsTest, KeepsAnUnreadableFileAsBad)
{
    const QString db = home.filePath(QStringLiteral("house.quorvell"));
    const QString path = db + QStringLiteral(".settings");
    // A value of the wrong type rejects the whole file, unlike the out-of-range mode in
    // ReadsLeniently. The rows are a text for a number, a fractional id, null for a bool, and
    // broken syntax.
    for (const char *json : {"{\"EvaluationPeriodModeIndex\": \"2\"}", "{\"CollapsedAccountIds\": [1.5]}",
                             "{\"ShowEvaluationDeltaOwn\": null}", "{oops"}) {
        WriteAll(path, json);
        FileSettings::Load(db);
        EXPECT_TRUE(FileSettings::IsLoaded()) << json;
        EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), 0) << json;
        // From the second round on a .bad file is already there, so the newer bad text has to
        // replace it.
        EXPECT_EQ(ReadAll(path + QStringLiteral(".bad")), QByteArray(json)) << json;
        // A failed read still leaves a loaded record with defaults, so the next change writes a
        // fresh file at the normal path.
        FileSettings::SetEvaluationPeriodModeIndex(1);
        EXPECT_TRUE(ReadAll(path).contains("\"EvaluationPeriodModeIndex\": 1")) << json;
    }
}

TEST_F(FileSettingsTest, MigratesTheSettingsOfAResolvedPortalPathOnce)
{
    const QString portal = home.filePath(QStringLiteral("doc/abc/house.quorvell"));
    const QString host = home.filePath(QStringLiteral("docs/house.quorvell"));
    hosts.insert(portal, host);
    WriteAll(portal + QStringLiteral(".settings"), "{\"EvaluationPeriodModeIndex\": 2}");
    const QString root = home.filePath(QStringLiteral("portal-root"));
    const QString target =
        root + QStringLiteral("/house.quorvell.") + Sha(host) + QStringLiteral(".settings");

    // No classifier is passed: the resolver's answer alone is enough to choose the file below the
    // root.
    FileSettings::Load(portal, Resolver(), root);
    EXPECT_EQ(FileSettings::CurrentFilePath(), target);
    EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), 2);
    // Byte for byte the old text, so the load copies the file; a rewritten record would be
    // indented and hold further keys.
    EXPECT_EQ(ReadAll(target), QByteArray("{\"EvaluationPeriodModeIndex\": 2}"));
    EXPECT_TRUE(QFile::exists(portal + QStringLiteral(".settings"))); // the source stays

    // An existing new file is never overwritten.
    FileSettings::SetEvaluationPeriodModeIndex(3);
    FileSettings::Load(portal, Resolver(), root);
    EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), 3);
}

TEST_F(FileSettingsTest, MigratesFromAnEarlierAliasOfTheSameIdentity)
{
    const QString first = home.filePath(QStringLiteral("doc/id1/house.quorvell"));
    const QString second = home.filePath(QStringLiteral("doc/id2/house.quorvell"));
    // Only the first alias gets a settings file, and it is added first so that it is already known
    // when the second path joins the identity.
    UserSettings::AddRecentFile(first, {}, Prints(), Portal());
    WriteAll(first + QStringLiteral(".settings"), "{\"CollapsedAccountIds\": [42]}");
    UserSettings::AddRecentFile(second, {}, Prints(), Portal());
    // Without a shared identity there would be nothing to migrate from, and the checks below would
    // fail for the wrong reason.
    ASSERT_EQ(UserSettings::GetLogicalIdentityKey(second), UserSettings::GetLogicalIdentityKey(first));

    const QString root = home.filePath(QStringLiteral("portal-root"));
    // The paths lie in the temporary home, so the classifier has to be passed for them to count as
    // portal paths.
    FileSettings::Load(second, {}, root, Portal());
    EXPECT_TRUE(FileSettings::CurrentFilePath().startsWith(root + QStringLiteral("/house.quorvell.")));
    EXPECT_EQ(FileSettings::CollapsedAccountIds(), QSet<int>{42});
}

TEST_F(FileSettingsTest, NeverMigratesForAnOrdinaryPath)
{
    const QString db = home.filePath(QStringLiteral("plain/house.quorvell"));
    const QString elsewhere = home.filePath(QStringLiteral("old/house.quorvell"));
    WriteAll(elsewhere + QStringLiteral(".settings"), "{\"EvaluationPeriodModeIndex\": 2}");
    // The recent list holds a file of the same name with settings beside it, yet an ordinary path
    // must not pick them up. The load alone must not create a file either.
    UserSettings::AddRecentFile(elsewhere);
    FileSettings::Load(db);
    EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), 0);
    EXPECT_FALSE(QFile::exists(db + QStringLiteral(".settings")));
}

// A link or a second name at the settings path would carry the view state into a file elsewhere:
// the name is set aside, the defaults are used, and the saves replace the name itself.
TEST_F(FileSettingsTest, NeverWritesThroughALinkOrASecondName)
{
    const QString db = home.filePath(QStringLiteral("house.quorvell"));
    const QString path = db + QStringLiteral(".settings");
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere.json"));
    enum class Kind { Link, DanglingLink, HardLink };
    for (const Kind kind : {Kind::Link, Kind::DanglingLink, Kind::HardLink}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QByteArray theirs("{\"EvaluationPeriodModeIndex\": 2}");
        // For the dangling link the target must not exist; the cleanup at the end of the previous
        // round has removed it.
        if (kind != Kind::DanglingLink) WriteAll(elsewhere, theirs);
        // QFile::link makes a symbolic link here, so the second name for the same file comes from
        // the system call.
        if (kind == Kind::HardLink)
            ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()),
                      0);
        else
            ASSERT_TRUE(QFile::link(elsewhere, path));

        FileSettings::Load(db);
        // The linked file says 2, so a 0 shows that its content was not taken over.
        EXPECT_EQ(FileSettings::EvaluationPeriodModeIndex(), 0) << "the defaults are used";
        FileSettings::SetEvaluationPeriodModeIndex(3);

        if (kind == Kind::DanglingLink)
            EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "a dangling link's target is not created";
        else
            EXPECT_EQ(ReadAll(elsewhere), theirs);
        const QFileInfo saved(path);
        // Both checks are needed, since isFile is also true for a link that leads to a file.
        EXPECT_FALSE(saved.isSymLink());
        EXPECT_TRUE(saved.isFile());
        EXPECT_TRUE(ReadAll(path).contains("\"EvaluationPeriodModeIndex\": 3"));
        // For the two links the .bad entry is the link itself, renamed and not copied. The hard
        // link case asks nothing of it.
        EXPECT_TRUE(QFileInfo(path + QStringLiteral(".bad")).isSymLink() || kind == Kind::HardLink);
        FileSettings::Clear();
        // Frees the names for the next round, as neither kind of link can be made over an existing
        // path. Removing a link leaves its target alone, so elsewhere is listed too.
        for (const QString &leftover : {path, path + QStringLiteral(".bad"), elsewhere})
            QFile::remove(leftover);
    }
}

// A link planted at the settings path while the file is open (after the load looked at it): the
// next save replaces the name itself and leaves the linked file, or the link's missing target,
// alone.
// A save of an unchanged record leaves the file as it is (a close saves three times); a file
// removed or changed by someone else since is written again.
TEST_F(FileSettingsTest, AnUnchangedRecordIsWrittenOnlyWhenTheFileIsNotAsLeft)
{
    const QString db = home.filePath(QStringLiteral("house.quorvell"));
    const QString path = db + QStringLiteral(".settings");
    // The inode number changes when the file is replaced, even if the text is the same and the
    // clock has not moved on. 0 means that there is no file.
    const auto inode = [&] {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    FileSettings::Load(db);
    FileSettings::SetCollapsedAccountIds({4});
    const QByteArray written = ReadAll(path);
    const ino_t first = inode(); // each write replaces the file
    ASSERT_NE(first, ino_t(0));
    // Setting an equal value and saving again must both skip the write, so the inode stays.
    FileSettings::SetCollapsedAccountIds({4});
    FileSettings::Save();
    EXPECT_EQ(inode(), first);

    ASSERT_TRUE(QFile::remove(path));
    FileSettings::Save();
    EXPECT_EQ(ReadAll(path), written);

    // Someone else's content is not read back: the open record wins and its text is restored.
    WriteAll(path, QByteArray("{\"EvaluationPeriodModeIndex\": 2}"));
    FileSettings::Save();
    EXPECT_EQ(ReadAll(path), written);

    FileSettings::SetCollapsedAccountIds({4, 6});
    EXPECT_TRUE(ReadAll(path).contains("6"));
}

TEST_F(FileSettingsTest, ALinkPlantedAfterTheLoadIsReplacedNotWrittenThrough)
{
    const QString db = home.filePath(QStringLiteral("house.quorvell"));
    const QString path = db + QStringLiteral(".settings");
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere.json"));
    const QByteArray theirs("{\"EvaluationPeriodModeIndex\": 2}");
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link");
        FileSettings::Load(db);
        // Leaves a regular file first, so the link set below can only be met by the next save and
        // not by Load.
        FileSettings::SetEvaluationPeriodModeIndex(1);
        ASSERT_TRUE(QFile::remove(path));
        if (!dangling) WriteAll(elsewhere, theirs);
        ASSERT_TRUE(QFile::link(elsewhere, path));

        // 3 differs from the 1 saved before, so a write is due whatever is found at the path.
        FileSettings::SetEvaluationPeriodModeIndex(3);

        if (dangling)
            EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "a dangling link's target is not created";
        else
            EXPECT_EQ(ReadAll(elsewhere), theirs);
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(ReadAll(path).contains("\"EvaluationPeriodModeIndex\": 3"));
        FileSettings::Clear();
        for (const QString &leftover : {path, elsewhere})
            QFile::remove(leftover);
    }
}

// Users sharing a data file each keep their own view state: another user's settings file beside
// it (which this user may not even read) is neither renamed nor written.
TEST_F(FileSettingsTest, AnotherUsersSettingsFileIsLeftAlone)
{
    const QString db = home.filePath(QStringLiteral("shared/house.quorvell"));
    // The data file must exist, because canonicalFilePath gives an empty string for a missing file
    // and the expected name below is hashed from it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(db).absolutePath()));
    WriteAll(db, "data");
    const QString path = db + QStringLiteral(".settings");
    const QByteArray theirs("{\"EvaluationPeriodModeIndex\": 2}");
    WriteAll(path, theirs);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Past this point the test normally runs as root, which can read the file whatever its mode,
    // so it cannot count on a failed open to protect the other user's file.
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";

    FileSettings::Load(db);
    EXPECT_TRUE(FileSettings::IsLoaded());
    FileSettings::SetCollapsedAccountIds({4});
    EXPECT_EQ(ReadAll(path), theirs);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bad")));
    // The state goes to the per-user folder under a hash of the canonical data path, the same
    // naming as for portal files.
    const QString own = PortalFolder() + QStringLiteral("/house.quorvell.") +
                        Sha(QFileInfo(db).canonicalFilePath()) + QStringLiteral(".settings");
    EXPECT_TRUE(ReadAll(own).contains("\"CollapsedAccountIds\"")) << own.toStdString();

    // A fresh load has to find that own file again, although the other user's file still sits
    // beside the data.
    FileSettings::Clear();
    FileSettings::Load(db);
    EXPECT_EQ(FileSettings::CollapsedAccountIds(), QSet<int>{4}) << "this user's state comes back";
    EXPECT_EQ(ReadAll(path), theirs);
}
