/*
 * Exercises the settings store through its file: the defaults, the exact JSON written, which input
 * is accepted, and what happens with a bad file or an unusable folder. The store is static state
 * shared by the whole process, so Initialize() plays the part of a program start: it chooses the
 * folder from the environment and reads the file again. Setters save at once, which lets the tests
 * read the file right after a setter. The temporary home has to be in place before Initialize()
 * runs, since the folder is chosen there.
 */
#include "core/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// gtest builds a new fixture for each test, so no settings file carries over from one test to the
// next.
class UserSettingsTest : public ::testing::Test
{
protected:
    // The member home is constructed before SetUp() runs, so the store already starts in the
    // temporary folder and finds no file there.
    void SetUp() override { UserSettings::Initialize(); }
    // Writes a settings file and loads the store from it.
    void LoadFrom(const QByteArray &json)
    {
        WriteAll(SettingsPath(), json);
        // Reads the file just written; without this call the getters would go on answering from
        // memory.
        UserSettings::Initialize();
    }
    // Put together by hand instead of asking UserSettings::FilePath(), so that the location itself
    // is tested too.
    QString SettingsPath() const { return home.path() + QStringLiteral("/.config/Quorvell/settings.json"); }

    ScopedTempHome home;
};

// The comparison is exact: member order, two-space indent and no newline at the end. Optional
// values that are not set, such as WindowX or LastUpdateCheck, do not appear at all.
const char *const FreshFile = "{\n"
                              "  \"RecentFiles\": [],\n"
                              "  \"RecentFileMetadataByPath\": {},\n"
                              "  \"AutoOpenFile\": false,\n"
                              "  \"Language\": \"System\",\n"
                              "  \"IsVoucherSectionExpanded\": false,\n"
                              "  \"WindowState\": 0,\n"
                              "  \"UpdateCheckFrequency\": \"weekly\",\n"
                              "  \"DisclaimerAcceptedVersion\": 0\n"
                              "}";

} // namespace

TEST_F(UserSettingsTest, StartsWithDefaultsAndWritesTheExactFreshFile)
{
    EXPECT_EQ(UserSettings::FilePath(), SettingsPath());
    EXPECT_FALSE(QFile::exists(SettingsPath())); // loading alone writes nothing
    EXPECT_EQ(UserSettings::Language(), QStringLiteral("System"));
    EXPECT_EQ(UserSettings::UpdateCheckFrequency(), QStringLiteral("weekly"));
    EXPECT_FALSE(UserSettings::AutoOpenFile());
    EXPECT_EQ(UserSettings::WindowState(), 0);
    EXPECT_EQ(UserSettings::DisclaimerAcceptedVersion(), 0);
    // The optionals are tested for holding a value, so a stored 0 would fail here as well.
    EXPECT_FALSE(UserSettings::WindowX() || UserSettings::WindowY() || UserSettings::WindowWidth() ||
                 UserSettings::WindowHeight());
    EXPECT_FALSE(UserSettings::LastUpdateCheck().has_value());
    EXPECT_FALSE(UserSettings::SkipPreDuplicateLines().has_value());
    // Stricter than isEmpty(): a string set to "" would not pass.
    EXPECT_TRUE(UserSettings::UpdateSourceOverride().isNull());
    EXPECT_TRUE(UserSettings::RecentFiles().isEmpty());
    EXPECT_TRUE(UserSettings::Data().RecentFileMetadataByPath.IsEmpty());

    // Setting a value it already has still writes the file.
    UserSettings::SetAutoOpenFile(false);
    EXPECT_EQ(ReadAll(SettingsPath()).toStdString(), FreshFile);

    // An empty object loads as all defaults and saves back the same text.
    LoadFrom("{}");
    // Writing 0 over 0 changes nothing and serves only to trigger the save.
    UserSettings::SetWindowState(0);
    EXPECT_EQ(ReadAll(SettingsPath()).toStdString(), FreshFile);
}

TEST_F(UserSettingsTest, RoundTripsEveryValue)
{
    // 120 ms, so that the fraction ends in a zero: the file has .12 and reading it must give 120
    // ms again.
    const QDateTime checked(QDate(2024, 3, 15), QTime(10, 20, 30, 120), Qt::UTC);
    UserSettings::SetAutoOpenFile(true);
    UserSettings::SetLanguage(QStringLiteral("de"));
    UserSettings::SetIsVoucherSectionExpanded(true);
    UserSettings::SetWindowX(10.5);
    UserSettings::SetWindowY(-20);
    UserSettings::SetWindowWidth(1024);
    UserSettings::SetWindowHeight(768.25);
    UserSettings::SetWindowState(2);
    UserSettings::SetUpdateCheckFrequency(QStringLiteral("monthly"));
    UserSettings::SetLastUpdateCheck(checked);
    UserSettings::SetDisclaimerAcceptedVersion(1);
    UserSettings::SetUpdateSourceOverride(QStringLiteral("/srv/updates & more"));
    UserSettings::SetSkipPreDuplicateLines(false);

    const QByteArray text = ReadAll(SettingsPath());
    // Whole numbers are written without a decimal point, though the values are doubles.
    EXPECT_TRUE(text.contains("  \"WindowX\": 10.5,\n  \"WindowY\": -20,\n  \"WindowWidth\": 1024,\n"));
    EXPECT_TRUE(text.contains("\"LastUpdateCheck\": \"2024-03-15T10:20:30.12Z\""));
    // The ampersand is escaped in the file and must come back as a plain one after the reload
    // below.
    EXPECT_TRUE(text.contains("\"UpdateSourceOverride\": \"/srv/updates \\u0026 more\""));
    // An optional holding false is still written; only an empty one is left out.
    EXPECT_TRUE(text.endsWith("  \"SkipPreDuplicateLines\": false\n}"));
    // No byte order mark is written, although one is accepted when reading.
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));

    // From here on the values come from the file and no longer from what the setters left in
    // memory.
    UserSettings::Initialize();
    EXPECT_TRUE(UserSettings::AutoOpenFile());
    EXPECT_EQ(UserSettings::Language(), QStringLiteral("de"));
    EXPECT_TRUE(UserSettings::IsVoucherSectionExpanded());
    EXPECT_EQ(UserSettings::WindowX(), 10.5);
    EXPECT_EQ(UserSettings::WindowY(), -20.0);
    EXPECT_EQ(UserSettings::WindowWidth(), 1024.0);
    EXPECT_EQ(UserSettings::WindowHeight(), 768.25);
    EXPECT_EQ(UserSettings::WindowState(), 2);
    EXPECT_EQ(UserSettings::UpdateCheckFrequency(), QStringLiteral("monthly"));
    EXPECT_EQ(UserSettings::LastUpdateCheck(), checked);
    EXPECT_EQ(UserSettings::DisclaimerAcceptedVersion(), 1);
    EXPECT_EQ(UserSettings::UpdateSourceOverride(), QStringLiteral("/srv/updates & more"));
    // Compares an optional with false, so an empty optional would fail.
    EXPECT_EQ(UserSettings::SkipPreDuplicateLines(), false);

    // Clearing optional values leaves them out of the file again.
    UserSettings::SetWindowX(std::nullopt);
    UserSettings::SetSkipPreDuplicateLines(std::nullopt);
    // A null string leaves the member out, and a missing member loads as its default, so the next
    // start would show "System" again.
    UserSettings::SetLanguage(QString());
    const QByteArray cleared = ReadAll(SettingsPath());
    EXPECT_FALSE(cleared.contains("WindowX"));
    EXPECT_FALSE(cleared.contains("SkipPreDuplicateLines"));
    EXPECT_FALSE(cleared.contains("Language"));
}

TEST_F(UserSettingsTest, ReadsMemberNamesInAnyCaseAndSkipsUnknownMembers)
{
    // The unknown member holds a nested array and object, so the reader has to skip a whole value,
    // not just one token. The values differ from the defaults, which makes an unmatched name show
    // up.
    for (const char *json : {"{\"autoopenfile\": true, \"language\": \"fr\", \"unknown\": [1, {\"x\": 2}]}",
                             "{\"AUTOOPENFILE\": true, \"LANGUAGE\": \"fr\"}",
                             "{\"aUtOoPeNfIlE\": true, \"LaNgUaGe\": \"fr\"}"}) {
        LoadFrom(json);
        EXPECT_TRUE(UserSettings::AutoOpenFile()) << json;
        EXPECT_EQ(UserSettings::Language(), QStringLiteral("fr")) << json;
    }
}

TEST_F(UserSettingsTest, KeepsAnUnreadableFileAsBadAndStartsFromDefaults)
{
    // One bad member is enough to reject the whole file: a wrong type, a null or a fraction where
    // a plain number or bool is needed, a trailing comma, a root that is no object, or a bad entry
    // inside a nested member.
    for (const char *json :
         {"not json", "{\"WindowState\": \"2\"}", "{\"AutoOpenFile\": null}", "{\"WindowState\": null}",
          "{\"WindowState\": 1.5}", "{\"Language\": 5}", "{\"AutoOpenFile\": true,}", "[]",
          "{\"LastUpdateCheck\": \"yesterday\"}", "{\"RecentFiles\": [1]}",
          "{\"RecentFileMetadataByPath\": {\"/a\": {\"FileSize\": \"1\"}}}"}) {
        // Removes the copy kept for the row before, so that the check below can only see this
        // row's text.
        QFile::remove(SettingsPath() + QStringLiteral(".bad"));
        LoadFrom(json);
        EXPECT_EQ(UserSettings::Language(), QStringLiteral("System")) << json;
        // For {"AutoOpenFile": true,} this shows that a value read before the error is not kept.
        EXPECT_FALSE(UserSettings::AutoOpenFile()) << json;
        EXPECT_EQ(ReadAll(SettingsPath() + QStringLiteral(".bad")), QByteArray(json)) << json;
        // The bad file was moved, not copied, and no new one is written until a setter saves.
        EXPECT_FALSE(QFile::exists(SettingsPath())) << json;
        UserSettings::SetWindowState(0);
        EXPECT_EQ(ReadAll(SettingsPath()).toStdString(), FreshFile) << json;
    }
}

TEST_F(UserSettingsTest, NullMembersFollowTheirTypes)
{
    // Null is accepted where the type has an empty state: the list and the map become empty, the
    // optionals hold nothing, and Language becomes a null string instead of its default "System".
    LoadFrom("{\"RecentFiles\": null, \"RecentFileMetadataByPath\": null, \"Language\": null, "
             "\"WindowX\": null, \"LastUpdateCheck\": null, \"SkipPreDuplicateLines\": null}");
    EXPECT_TRUE(UserSettings::RecentFiles().isEmpty());
    EXPECT_TRUE(UserSettings::Data().RecentFileMetadataByPath.IsEmpty());
    EXPECT_TRUE(UserSettings::Language().isNull());
    EXPECT_FALSE(UserSettings::WindowX().has_value());
    UserSettings::SetAutoOpenFile(true);
    // Saving does not write the nulls back: Language is left out and the list is written as [].
    const QByteArray text = ReadAll(SettingsPath());
    EXPECT_FALSE(text.contains("Language"));
    EXPECT_TRUE(text.contains("\"RecentFiles\": [],"));
}

TEST_F(UserSettingsTest, ReadsBomAndOffsetTimes)
{
    // 12:20:30 at +02:00 is 10:20:30 UTC, and .1234567 is cut to 123 ms, the finest step a QTime
    // holds. 1E+2 is read as 100.
    LoadFrom("\xEF\xBB\xBF{\"LastUpdateCheck\": \"2024-03-15T12:20:30.1234567+02:00\", \"WindowX\": 1E+2}");
    EXPECT_EQ(UserSettings::LastUpdateCheck(),
              QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30, 123), Qt::UTC));
    EXPECT_EQ(UserSettings::WindowX(), 100.0);
}

TEST(UserSettingsFolderTest, UsesXdgConfigHomeOnlyWhenAbsolute)
{
    ScopedTempHome home;
    // A relative or empty XDG_CONFIG_HOME counts as not set and falls back to .config below the
    // home folder.
    const struct
    {
        QByteArray xdg;
        QString expectedFolder;
    } cases[] = {
        {home.path().toUtf8() + "/xdg", home.path() + QStringLiteral("/xdg/Quorvell")},
        {"relative/xdg", home.path() + QStringLiteral("/.config/Quorvell")},
        {"", home.path() + QStringLiteral("/.config/Quorvell")},
    };
    for (const auto &c : cases) {
        // Has to come before Initialize(), which is where the variable is read.
        qputenv("XDG_CONFIG_HOME", c.xdg);
        UserSettings::Initialize();
        EXPECT_EQ(UserSettings::FilePath(), c.expectedFolder + QStringLiteral("/settings.json"))
            << c.xdg.data();
        // Initialize() creates the folder even though it writes no file.
        EXPECT_TRUE(QFileInfo(c.expectedFolder).isDir());
    }
}

TEST(UserSettingsFolderTest, RunsInMemoryWhenNoFolderCanBeUsed)
{
    ScopedTempHome home;
    // An empty working directory makes any file or folder created through a relative path visible
    // at the end.
    const QString cwd = home.filePath(QStringLiteral("cwd"));
    QDir().mkpath(cwd);
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(cwd);
    // A plain file, so no folder can be created below it in the last row.
    WriteAll(home.filePath(QStringLiteral("blocker")), "x");

    const struct
    {
        QByteArray home, xdg;
    } cases[] = {
        {"", ""},                                                  // no home at all
        {"relative-home", "relative-xdg"},                         // nothing absolute
        {home.path().toUtf8(), home.path().toUtf8() + "/blocker"}, // folder cannot be created
    };
    for (const auto &c : cases) {
        qputenv("HOME", c.home);
        qputenv("XDG_CONFIG_HOME", c.xdg);
        UserSettings::Initialize();
        // An empty path is the sign that the store lives in memory only; setters and getters work
        // as usual.
        EXPECT_TRUE(UserSettings::FilePath().isEmpty());
        UserSettings::SetLanguage(QStringLiteral("en"));
        UserSettings::AddRecentFile(home.filePath(QStringLiteral("a.quorvell")));
        EXPECT_EQ(UserSettings::Language(), QStringLiteral("en"));
        // Stays 1 in each row, because Initialize() drops the list of the row before.
        EXPECT_EQ(UserSettings::RecentFiles().size(), 1);
    }
    // Hidden entries are included, otherwise a stray ".config" would go unnoticed.
    EXPECT_TRUE(QDir(cwd).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QDir::setCurrent(oldCwd);
}

TEST(UserSettingsFolderTest, IgnoresAFailedSaveAndTriesAgainLater)
{
    ScopedTempHome home;
    UserSettings::Initialize();
    const QString folder = QFileInfo(UserSettings::FilePath()).absolutePath();
    // With the folder gone the next save fails; the setter must not throw and must keep its value.
    QDir(folder).removeRecursively();
    UserSettings::SetLanguage(QStringLiteral("fr"));
    EXPECT_EQ(UserSettings::Language(), QStringLiteral("fr"));
    QDir().mkpath(folder);
    // A save writes all settings, so this one also brings the language to disk that was lost
    // before.
    UserSettings::SetWindowState(2);
    EXPECT_TRUE(ReadAll(UserSettings::FilePath()).contains("\"Language\": \"fr\""));
}

TEST(UserSettingsFolderTest, DropsWindowValuesThatJsonCannotHold)
{
    ScopedTempHome home;
    UserSettings::Initialize();
    // JSON has no form for NaN or infinity, so such a value is stored as none and the later save
    // of the language still succeeds.
    UserSettings::SetWindowX(std::numeric_limits<double>::quiet_NaN());
    UserSettings::SetWindowWidth(std::numeric_limits<double>::infinity());
    UserSettings::SetLanguage(QStringLiteral("de"));
    EXPECT_FALSE(UserSettings::WindowX().has_value());
    EXPECT_FALSE(UserSettings::WindowWidth().has_value());
    EXPECT_TRUE(ReadAll(UserSettings::FilePath()).contains("\"Language\": \"de\""));
}

TEST(UserSettingsFolderTest, StoresAnInvalidUpdateCheckTimeAsNone)
{
    // Written as "Z", it made the next start keep the whole file as .bad and lose every setting.
    ScopedTempHome home;
    UserSettings::Initialize();
    UserSettings::SetLanguage(QStringLiteral("de"));
    UserSettings::SetLastUpdateCheck(QDateTime());
    EXPECT_FALSE(UserSettings::LastUpdateCheck().has_value());
    // Loads the file as the next start would; the language survives only if the file could be
    // read.
    UserSettings::Initialize();
    EXPECT_EQ(UserSettings::Language(), QStringLiteral("de"));
    EXPECT_FALSE(QFileInfo::exists(UserSettings::FilePath() + QStringLiteral(".bad")));
}
