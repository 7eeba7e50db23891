/*
 * Exercises the recent-file list that UserSettings keeps and saves to a settings file. Adding a
 * path puts it first and removes an entry that means the same file: one with the same cleaned
 * path, the same host path or, for unresolved portal paths, the same logical identity. The fixture
 * supplies host paths and fingerprints from two tables, so most paths here need not exist. The
 * settings are static and outlive a test, so Initialize must run before a test relies on them, and
 * it runs again wherever saved or hand-written JSON has to be loaded.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "core/UserSettings.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// The three paths share one file name and differ only in the folder before it, so the name alone
// cannot tell them apart.
const QString PortalA = QStringLiteral("/run/user/1000/doc/AAAA1111/house.quorvell");
const QString PortalB = QStringLiteral("/run/user/1000/doc/BBBB2222/house.quorvell");
const QString PortalC = QStringLiteral("/run/user/1000/doc/CCCC3333/house.quorvell");
const RecentFileFingerprint PrintF{QString(64, QLatin1Char('a')), 4096, 638000000000000000LL};

// Recent-file tests with injected host paths and fingerprints, in a throw-away home.
class RecentFileTest : public ::testing::Test
{
protected:
    // Runs after the home member has been constructed, so the settings are read from the temporary
    // home. Without it, the list of the previous test would still be in memory.
    void SetUp() override { UserSettings::Initialize(); }

    // A path that is not in hosts yields an empty string, which the tests use for a path that
    // cannot be resolved. The lambda reads the table when it is called and holds this, so it must
    // not outlive the fixture.
    HostPathResolver Resolver()
    {
        return [this](const QString &path) { return hosts.value(path); };
    }
    FingerprintProvider Prints()
    {
        // The lookup happens at call time, so a test can change prints between two additions. A
        // path without an entry has no fingerprint.
        return [this](const QString &path) -> std::optional<RecentFileFingerprint> {
            const auto it = prints.find(path);
            if (it == prints.end()) return std::nullopt;
            return *it;
        };
    }
    void Add(const QString &path) { UserSettings::AddRecentFile(path, Resolver(), Prints()); }
    QStringList List() const { return UserSettings::RecentFiles(); }
    QString SettingsPath() const { return UserSettings::FilePath(); }

    ScopedTempHome home;
    QHash<QString, QString> hosts;
    QHash<QString, RecentFileFingerprint> prints;
};

} // namespace

TEST_F(RecentFileTest, KeepsTheNewestTenWithoutDuplicates)
{
    // Eleven files go in, f0 to f10, so the oldest one, f0, is pushed out and f1 becomes the last.
    for (int i = 0; i <= 10; ++i)
        Add(QStringLiteral("/data/f%1.quorvell").arg(i));
    ASSERT_EQ(List().size(), 10);
    EXPECT_EQ(List().first(), QStringLiteral("/data/f10.quorvell"));
    EXPECT_EQ(List().last(), QStringLiteral("/data/f1.quorvell"));

    // f5 is already in the list: it moves to the front, and no other entry is dropped for it.
    Add(QStringLiteral("/data/f5.quorvell"));
    ASSERT_EQ(List().size(), 10);
    EXPECT_EQ(List().first(), QStringLiteral("/data/f5.quorvell"));
    EXPECT_EQ(List().count(QStringLiteral("/data/f5.quorvell")), 1);

    // Loading again proves that the new order was saved and not only held in memory.
    UserSettings::Initialize();
    ASSERT_EQ(List().size(), 10);
    EXPECT_EQ(List().first(), QStringLiteral("/data/f5.quorvell"));
}

TEST_F(RecentFileTest, TreatsSpellingsOfOnePathAsOneEntryButLetterCaseAsAnother)
{
    // Two spellings below are relative and depend on the working directory. It belongs to the
    // whole process, so it is put back at the end.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(home.path());
    const QString base = home.filePath(QStringLiteral("a.quorvell"));
    const struct
    {
        QString spelling;
        bool sameEntry;
    } cases[] = {
        {home.path() + QStringLiteral("/x/../a.quorvell"), true},
        {home.path() + QStringLiteral("/./a.quorvell"), true},
        {home.path() + QStringLiteral("//a.quorvell"), true},
        {QStringLiteral("a.quorvell"), true},
        {QStringLiteral("./sub/../a.quorvell"), true},
        {home.filePath(QStringLiteral("A.quorvell")), false},
        {home.filePath(QStringLiteral("a.QUORVELL")), false},
    };
    for (const auto &c : cases) {
        // Deleting the file before loading gives each case an empty list; otherwise entries of the
        // case before would be counted.
        QFile::remove(SettingsPath());
        UserSettings::Initialize();
        Add(base);
        Add(c.spelling);
        EXPECT_EQ(List().size(), c.sameEntry ? 1 : 2) << c.spelling.toStdString();
        // The newest entry must be absolute even if it was added as a relative path, or it would
        // point elsewhere after a change of directory.
        EXPECT_TRUE(List().value(0).startsWith(QLatin1Char('/'))) << c.spelling.toStdString();
    }
    QDir::setCurrent(oldCwd);
}

TEST_F(RecentFileTest, AResolvedPortalPathAndItsHostPathReplaceEachOther)
{
    const QString host = QStringLiteral("/home/u/docs/house.quorvell");
    // From here on PortalA resolves to host, so both mean one file. The list keeps whichever of
    // the two was added last, in the form in which it was given.
    hosts.insert(PortalA, host);
    Add(host);
    Add(PortalA);
    EXPECT_EQ(List(), QStringList{PortalA});
    Add(host);
    EXPECT_EQ(List(), QStringList{host});
    // A resolved portal path gets no logical identity.
    EXPECT_FALSE(UserSettings::GetLogicalIdentityKey(PortalA).has_value());
}

TEST_F(RecentFileTest, UnresolvedPortalPathsWithOneFingerprintShareAnIdentity)
{
    // hosts is empty in this test, so neither portal path resolves, and the file name and
    // fingerprint have to link them.
    prints.insert(PortalA, PrintF);
    prints.insert(PortalB, PrintF);
    Add(PortalA);
    const auto keyA = UserSettings::GetLogicalIdentityKey(PortalA);
    ASSERT_TRUE(keyA.has_value());
    // A key is the prefix "portal:" and 32 lowercase hex digits. The tests that write settings by
    // hand use the same form.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^portal:[0-9a-f]{32}$")).match(*keyA).hasMatch());

    Add(PortalB);
    EXPECT_EQ(UserSettings::GetLogicalIdentityKey(PortalB), keyA);
    EXPECT_EQ(List(), QStringList{PortalB});
    // The older alias stays known, so its settings can be found again.
    EXPECT_EQ(UserSettings::GetKnownPathsForLogicalIdentity(*keyA), (QStringList{PortalA, PortalB}));

    // The aliases must survive a reload, although PortalA is no longer in the list itself.
    UserSettings::Initialize();
    EXPECT_EQ(UserSettings::GetKnownPathsForLogicalIdentity(*keyA), (QStringList{PortalA, PortalB}));
    const auto metadata = UserSettings::Data().RecentFileMetadataByPath.Find(PortalB);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->ContentHash, PrintF.ContentHash);
    EXPECT_EQ(metadata->FileSize, PrintF.FileSize);
    EXPECT_EQ(metadata->LastWriteTimeUtcTicks, PrintF.LastWriteTimeUtcTicks);
}

TEST_F(RecentFileTest, ADifferingNameOrFingerprintGivesASeparateIdentity)
{
    // Each copy differs from PrintF in one field only, so leaving that field out of the comparison
    // makes its case fail.
    RecentFileFingerprint otherTicks = PrintF;
    otherTicks.LastWriteTimeUtcTicks += 1;
    RecentFileFingerprint otherSize = PrintF;
    otherSize.FileSize += 1;
    RecentFileFingerprint otherHash = PrintF;
    otherHash.ContentHash = QString(64, QLatin1Char('b'));
    const struct
    {
        const char *name;
        QString second;
        std::optional<RecentFileFingerprint> secondPrint;
    } cases[] = {
        {"other file name", QStringLiteral("/run/user/1000/doc/BBBB2222/flat.quorvell"), PrintF},
        {"other write time", PortalB, otherTicks},
        {"other size", PortalB, otherSize},
        {"other content", PortalB, otherHash},
        {"no fingerprint", PortalB, std::nullopt},
    };
    for (const auto &c : cases) {
        UserSettings::Initialize();
        // Deleting the file and loading again clears the list and the identities left by the
        // previous case.
        QFile::remove(SettingsPath());
        UserSettings::Initialize();
        prints.clear();
        prints.insert(PortalA, PrintF);
        // For the case without a fingerprint nothing is inserted; the second path must still get a
        // key, but one of its own.
        if (c.secondPrint) prints.insert(c.second, *c.secondPrint);
        Add(PortalA);
        Add(c.second);
        EXPECT_EQ(List(), (QStringList{c.second, PortalA})) << c.name;
        const auto first = UserSettings::GetLogicalIdentityKey(PortalA);
        const auto second = UserSettings::GetLogicalIdentityKey(c.second);
        ASSERT_TRUE(first && second) << c.name;
        EXPECT_NE(*first, *second) << c.name;
    }
}

TEST_F(RecentFileTest, AFingerprintMatchingTwoEntriesGivesAFreshIdentity)
{
    const QString print =
        QStringLiteral("{\"ContentHash\": \"%1\", \"FileSize\": %2, \"LastWriteTimeUtcTicks\": %3, "
                       "\"LogicalIdentityKey\": \"%4\"}");
    const auto meta = [&](const QString &key) {
        return print.arg(PrintF.ContentHash, QString::number(PrintF.FileSize),
                         QString::number(PrintF.LastWriteTimeUtcTicks), key);
    };
    const QString keyA = QStringLiteral("portal:") + QString(32, QLatin1Char('1'));
    const QString keyB = QStringLiteral("portal:") + QString(32, QLatin1Char('2'));
    // The file is written by hand because adding the two paths would give them one shared key:
    // their names and fingerprints are equal. With different keys, both entries stay in the list
    // when it is loaded.
    WriteAll(SettingsPath(),
             QStringLiteral("{\"RecentFiles\": [\"%1\", \"%2\"], \"RecentFileMetadataByPath\": "
                            "{\"%1\": %3, \"%2\": %4}}")
                 .arg(PortalA, PortalB, meta(keyA), meta(keyB))
                 .toUtf8());
    UserSettings::Initialize();
    ASSERT_EQ(List().size(), 2);

    prints.insert(PortalC, PrintF);
    // PortalC matches both entries equally well, and nothing tells which of them it continues. It
    // therefore takes over neither key, and both older entries stay behind it in the list.
    Add(PortalC);
    const auto keyC = UserSettings::GetLogicalIdentityKey(PortalC);
    ASSERT_TRUE(keyC.has_value());
    EXPECT_NE(*keyC, keyA);
    EXPECT_NE(*keyC, keyB);
    EXPECT_EQ(List(), (QStringList{PortalC, PortalA, PortalB}));
}

TEST_F(RecentFileTest, AnOrdinaryPathOnlyEverGetsItsFingerprint)
{
    const QString path = QStringLiteral("/data/plain.quorvell");
    prints.insert(path, PrintF);
    // Adding alone stores no metadata for a path outside the portal, even though a fingerprint is
    // available. Only the explicit update below records it.
    Add(path);
    EXPECT_FALSE(UserSettings::GetLogicalIdentityKey(path).has_value());
    EXPECT_FALSE(UserSettings::Data().RecentFileMetadataByPath.Contains(path));

    UserSettings::UpdateRecentFileFingerprint(path, Prints());
    const auto metadata = UserSettings::Data().RecentFileMetadataByPath.Find(path);
    ASSERT_TRUE(metadata);
    // The last field is the logical identity, which stays empty for such a path.
    EXPECT_EQ(*metadata,
              (RecentFileMetadata{PrintF.ContentHash, PrintF.FileSize, PrintF.LastWriteTimeUtcTicks, {}}));
    // Compares the raw text, so the order of the fields, the indentation and the plain notation of
    // the numbers are all fixed by this check.
    EXPECT_TRUE(ReadAll(SettingsPath())
                    .contains("\"/data/plain.quorvell\": {\n      \"ContentHash\": \"" +
                              PrintF.ContentHash.toLatin1() +
                              "\",\n      \"FileSize\": 4096,\n"
                              "      \"LastWriteTimeUtcTicks\": 638000000000000000\n"
                              "    }"));
}

TEST_F(RecentFileTest, BlankPathsAndMissingFingerprintsWriteNothing)
{
    // A null string, an empty one and one made of blanks must all be ignored, by adding as well as
    // by updating.
    for (const QString &blank : {QString(), QStringLiteral(""), QStringLiteral("   ")}) {
        UserSettings::AddRecentFile(blank, Resolver(), Prints());
        UserSettings::UpdateRecentFileFingerprint(blank, Prints());
    }
    // This path is valid but has no fingerprint, so the update has nothing to store and must not
    // create the settings file.
    UserSettings::UpdateRecentFileFingerprint(QStringLiteral("/data/no-print.quorvell"), Prints());
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    EXPECT_TRUE(List().isEmpty());
}

TEST_F(RecentFileTest, NormalizingWritesOnlyWhenTheListChanges)
{
    Add(QStringLiteral("/data/a.quorvell"));
    Add(QStringLiteral("/data/b.quorvell"));
    // With the file gone, a needless write shows: saving the unchanged list would bring the file
    // back.
    QFile::remove(SettingsPath());
    UserSettings::NormalizeRecentFiles();
    EXPECT_FALSE(QFile::exists(SettingsPath()));

    // Twelve entries with blanks and a duplicate spelling: cleaned and cut to ten at load.
    QStringList entries;
    entries << QStringLiteral("/data/e0.quorvell") << QStringLiteral("  ")
            << QStringLiteral("/data/./e0.quorvell");
    for (int i = 1; i <= 12; ++i)
        entries << QStringLiteral("/data/e%1.quorvell").arg(i);
    WriteAll(SettingsPath(),
             "{\"RecentFiles\": [\"" + entries.join(QStringLiteral("\", \"")).toUtf8() + "\"]}");
    UserSettings::Initialize();
    // After the blank and the second spelling of e0 are removed, e0 to e12 remain, thirteen paths.
    // The first ten are kept, so e9 is the last and e10 to e12 are cut.
    ASSERT_EQ(List().size(), 10);
    EXPECT_EQ(List().first(), QStringLiteral("/data/e0.quorvell"));
    EXPECT_EQ(List().last(), QStringLiteral("/data/e9.quorvell"));
    // The cleaned list is written back while loading: the closing bracket follows directly after
    // e9.
    EXPECT_TRUE(ReadAll(SettingsPath()).contains("\"/data/e9.quorvell\"\n  ],"));
    EXPECT_FALSE(ReadAll(SettingsPath()).contains("e10"));

    // Two unresolved portal paths of one identity collapse to the first.
    UserSettings::RemoveRecentFile(QStringLiteral("/data/e0.quorvell"));
    const QString key = QStringLiteral("portal:") + QString(32, QLatin1Char('f'));
    WriteAll(SettingsPath(),
             QStringLiteral("{\"RecentFiles\": [\"%1\", \"%2\"], \"RecentFileMetadataByPath\": "
                            "{\"%1\": {\"LogicalIdentityKey\": \"%3\"}, "
                            "\"%2\": {\"LogicalIdentityKey\": \"%3\"}}}")
                 .arg(PortalA, PortalB, key)
                 .toUtf8());
    UserSettings::Initialize();
    // The first entry wins and PortalB leaves the list, but its metadata stays, so the key still
    // leads to both paths.
    EXPECT_EQ(List(), QStringList{PortalA});
    EXPECT_EQ(UserSettings::GetKnownPathsForLogicalIdentity(key), (QStringList{PortalA, PortalB}));
}

TEST_F(RecentFileTest, MergesMetadataKeysOfOnePathAtLoad)
{
    // The first two keys are spellings of one path and are merged field by field. The first entry
    // keeps its values, h1 and 1, and the write time it lacks, 5, comes from the second. The empty
    // key and the null entry are dropped, which leaves one entry.
    WriteAll(SettingsPath(), "{\"RecentFiles\": [\"/a/b.quorvell\"], \"RecentFileMetadataByPath\": {"
                             "\"/a/./b.quorvell\": {\"ContentHash\": \"h1\", \"FileSize\": 1}, "
                             "\"/a/b.quorvell\": {\"ContentHash\": \"h2\", \"FileSize\": 2, "
                             "\"LastWriteTimeUtcTicks\": 5}, "
                             "\"\": {\"FileSize\": 3}, \"/a/c.quorvell\": null}}");
    UserSettings::Initialize();
    const auto &map = UserSettings::Data().RecentFileMetadataByPath;
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(map.Entries().front().first, QStringLiteral("/a/b.quorvell"));
    EXPECT_EQ(*map.Entries().front().second, (RecentFileMetadata{QStringLiteral("h1"), 1, 5, {}}));
}

TEST_F(RecentFileTest, RemovingDropsTheEntryAndItsMetadata)
{
    const QString path = home.filePath(QStringLiteral("gone.quorvell"));
    prints.insert(path, PrintF);
    Add(path);
    UserSettings::UpdateRecentFileFingerprint(path, Prints());
    Add(QStringLiteral("/data/stay.quorvell"));
    // The path is given in another spelling than the one added, so it has to be cleaned before the
    // list and the metadata are searched.
    UserSettings::RemoveRecentFile(home.path() + QStringLiteral("/./gone.quorvell"));
    EXPECT_EQ(List(), QStringList{QStringLiteral("/data/stay.quorvell")});
    EXPECT_FALSE(UserSettings::Data().RecentFileMetadataByPath.Contains(path));
    EXPECT_FALSE(ReadAll(SettingsPath()).contains("gone"));
}

TEST_F(RecentFileTest, TheDefaultFingerprintHashesTheWholeFile)
{
    const QString path = home.filePath(QStringLiteral("data.quorvell"));
    // The content is 100003 bytes long and differs only at its end, so a hash over a leading part
    // would not match.
    const QByteArray content = QByteArray(100000, 'x') + "end";
    WriteAll(path, content);
    RecentFileFingerprint fingerprint;
    ASSERT_TRUE(UserSettings::TryGetRecentFileFingerprint(path, fingerprint));
    EXPECT_EQ(fingerprint.ContentHash,
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(fingerprint.FileSize, content.size());
    // The write time has 10000 ticks to the millisecond, and the constant is its value at the
    // start of 1970 UTC. Subtracting and dividing gives the milliseconds that Qt reports.
    const qint64 msFromTicks = (fingerprint.LastWriteTimeUtcTicks - 621355968000000000LL) / 10000;
    EXPECT_EQ(msFromTicks, QFileInfo(path).lastModified().toMSecsSinceEpoch());

    EXPECT_FALSE(
        UserSettings::TryGetRecentFileFingerprint(home.filePath(QStringLiteral("missing")), fingerprint));
    // A directory exists but has no content to hash, so it fails in the same way as a missing
    // file.
    EXPECT_FALSE(UserSettings::TryGetRecentFileFingerprint(home.path(), fingerprint));

    // Without an injected provider, closing a file records this fingerprint.
    UserSettings::AddRecentFile(path);
    UserSettings::UpdateRecentFileFingerprint(path);
    const auto metadata = UserSettings::Data().RecentFileMetadataByPath.Find(path);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->ContentHash, fingerprint.ContentHash);
}
