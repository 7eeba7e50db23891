/*
 * Drives the settings dialog's view model through its commands and compares the outcome with what
 * UserSettings holds afterwards. A view model takes its selections from the stored settings when
 * it is built, so each test stores its values first and constructs the model second. OK writes the
 * choices back, Cancel drops them, and the reset command and the update check act without waiting
 * for either. User settings, the update address, the default locale and the environment belong to
 * the whole process, so the fixture or the test itself puts them back.
 */
#include "dialogs/SettingsPanelViewModel.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/AppUpdateManager.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/StringTables.h"
#include "core/UserSettings.h"
#include "support/TestEnvironment.h"

namespace {

QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

class SettingsPanelTest : public ::testing::Test
{
protected:
    // The member home is constructed before SetUp and destroyed after TearDown, so both Initialize
    // calls run while the temporary home exists.
    void SetUp() override { UserSettings::Initialize(); }
    void TearDown() override
    {
        UserSettings::Initialize();
        // An environment variable outlives the test that set it. Removing it here also covers a
        // test that ended early on a failed assertion.
        qunsetenv("FLATPAK_ID");
    }
    ScopedTempHome home;
};

} // namespace

TEST_F(SettingsPanelTest, PreselectionFollowsTheStoredSettings)
{
    // A stored value survives only if the dialog offers it. "es" is not offered and selects
    // "System", while an empty or unknown frequency such as "yearly" selects "weekly".
    const struct
    {
        const char *language, *frequency;
        const char *expectLanguage, *expectFrequency;
    } cases[] = {
        {"de", "monthly", "de", "monthly"},
        {"es", "", "System", "weekly"},
        {"fr", "yearly", "fr", "weekly"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        UserSettings::SetLanguage(QString::fromLatin1(c.language));
        UserSettings::SetUpdateCheckFrequency(QString::fromLatin1(c.frequency));
        SettingsPanelViewModel vm;
        EXPECT_EQ(vm.SelectedLanguageOption().Code, QString::fromLatin1(c.expectLanguage));
        EXPECT_EQ(vm.SelectedUpdateCheckOption().Code, QString::fromLatin1(c.expectFrequency));
    }
    // For a code that is not offered the display name falls back to English, whereas the
    // preselection above falls back to "System".
    EXPECT_EQ(SettingsPanelViewModel::LanguageDisplayName(QStringLiteral("es")), QStringLiteral("English"));
    // "System" is a text of the tables, in the language the dialog opens in.
    const QLocale french(QLocale::French, QLocale::France);
    // Locale and string tables are switched together, and before the view model is built, because
    // the option texts are made at construction. Both are set back to English below, as later
    // tests compare English texts.
    QLocale::setDefault(french);
    StringTables::LoadForCulture(french);
    EXPECT_TRUE(SettingsPanelViewModel().LanguageOptions().first().DisplayName.startsWith(
        QStringLiteral("Système (")));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    StringTables::LoadForCulture(english);
    EXPECT_EQ(SettingsPanelViewModel::LanguageDisplayName(QStringLiteral("fr")), QStringLiteral("Français"));
}

TEST_F(SettingsPanelTest, OkWritesBackTheChoices)
{
    // The stored CSV answer: unset stays unset unless ticked; a stored answer follows the box.
    const struct
    {
        std::optional<bool> stored;
        bool ticked;
        std::optional<bool> expected;
    } cases[] = {
        {std::nullopt, false, std::nullopt},
        {std::nullopt, true, true},
        {true, false, false},
        {false, true, true},
    };
    // The box has two states but the stored answer has three. Unset with an unticked box stays
    // unset, while a stored true with an unticked box becomes false.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.has_value() << c.ticked);
        UserSettings::SetLanguage(QStringLiteral("en"));
        UserSettings::SetSkipPreDuplicateLines(c.stored);
        UserSettings::SetAutoOpenFile(false);
        SettingsPanelViewModel vm;
        int cultureEvents = 0;
        QObject context;
        // The listener captures the counter by reference. The context is declared after the
        // counter and so is destroyed before it.
        MessageBus::Current().Listen<CultureChangedEvent>(&context, [&] { ++cultureEvents; });
        bool result = false;
        QObject::connect(&vm, &SettingsPanelViewModel::Completed, [&](bool r) { result = r; });
        vm.SetSkipPreDuplicateLines(c.ticked);
        vm.SetAutoOpenLastFile(true);
        // Index 0 is the "never" entry, as the stored frequency shows after OK.
        vm.SetSelectedUpdateCheckIndex(0);
        vm.OkCommand()->Execute();
        EXPECT_TRUE(result);
        EXPECT_EQ(UserSettings::SkipPreDuplicateLines(), c.expected);
        EXPECT_TRUE(UserSettings::AutoOpenFile());
        EXPECT_EQ(UserSettings::UpdateCheckFrequency(), QStringLiteral("never"));
        EXPECT_EQ(cultureEvents, 1) << "OK applies the language even when unchanged";
        // Saved at once: a reload sees it.
        UserSettings::Load();
        EXPECT_EQ(UserSettings::SkipPreDuplicateLines(), c.expected);
    }
}

TEST_F(SettingsPanelTest, CancelStoresNothingButResetTakesEffectAtOnce)
{
    UserSettings::SetLanguage(QStringLiteral("en"));
    UserSettings::SetSkipPreDuplicateLines(true);
    SettingsPanelViewModel vm;
    EXPECT_TRUE(vm.CanResetSkipPreDuplicate());
    // This choice is left pending, so that Cancel has a changed language to discard.
    vm.SetSelectedLanguageIndex(2);
    vm.ResetSkipPreDuplicateCommand()->Execute();
    // The reset clears the stored answer and unticks the box in the open dialog, and it then has
    // nothing left to reset.
    EXPECT_FALSE(vm.CanResetSkipPreDuplicate());
    EXPECT_FALSE(vm.SkipPreDuplicateLines());
    vm.CancelCommand()->Execute();
    EXPECT_EQ(UserSettings::Language(), QStringLiteral("en"));
    // Cancel does not bring the answer back: the reset had already been stored.
    EXPECT_EQ(UserSettings::SkipPreDuplicateLines(), std::nullopt);
}

TEST_F(SettingsPanelTest, CheckNowReportsANewerVersionAndBlocksASecondCheck)
{
    const QString feedFolder = home.filePath(QStringLiteral("feed"));
    QDir().mkpath(feedFolder);
    QFile feed(feedFolder + QStringLiteral("/releases.json"));
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write(R"({"Version": "999.0.0"})");
    feed.close();
    // The source override accepts a plain folder, so the check reads releases.json from disk and
    // needs no network.
    UserSettings::SetUpdateSourceOverride(feedFolder);

    SettingsPanelViewModel vm;
    EXPECT_TRUE(vm.ShowUpdateCheckOption());
    // A quick feed can answer before Execute returns: record that the command was off meanwhile.
    bool blockedWhileChecking = false;
    QObject::connect(&vm, &ViewModelBase::propertyChanged, &vm, [&](const QString &name) {
        if (name == QStringLiteral("CanCheckForUpdates") && !vm.CheckForUpdatesNowCommand()->CanExecute())
            blockedWhileChecking = true;
    });
    vm.CheckForUpdatesNowCommand()->Execute();
    // CanCheckForUpdates turns true again when the check has ended, so the status is read only
    // after this wait.
    ASSERT_TRUE(WaitUntil([&] { return vm.CanCheckForUpdates(); }));
    EXPECT_TRUE(blockedWhileChecking);
    EXPECT_EQ(vm.UpdateStatusMessage(), Res("UpdateNewerVersionAvailable"));
    EXPECT_EQ(vm.UpdateStatusColor(), QColor(0x00, 0x80, 0x00));

    // With the feed file gone the same command fails. The message changes to the error text and
    // the colour from green to red.
    QFile::remove(feedFolder + QStringLiteral("/releases.json"));
    vm.CheckForUpdatesNowCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vm.CanCheckForUpdates(); }));
    EXPECT_EQ(vm.UpdateStatusMessage(), Res("UpdateError"));
    EXPECT_EQ(vm.UpdateStatusColor(), QColor(0xFF, 0x00, 0x00));
}

TEST_F(SettingsPanelTest, WithoutAnUpdateSourceCheckNowIsOffAndSaysWhy)
{
    // An empty address stands for a build without an update source. The checks below are EXPECTs,
    // which carry on after a failure, so the reset at the end of the test is still reached.
    AppUpdateManager::SetUpdateUrlForTests(QUrl());
    {
        SettingsPanelViewModel vm;
        EXPECT_TRUE(vm.ShowUpdateCheckOption());
        EXPECT_FALSE(vm.HasUpdateSource());
        EXPECT_FALSE(vm.CanCheckForUpdates());
        EXPECT_FALSE(vm.CheckForUpdatesNowCommand()->CanExecute());
        EXPECT_EQ(vm.UpdateStatusMessage(), Res("UpdateNoSource"));
        // Calling the handler directly goes round the disabled command. It must still do nothing:
        // the message stays and no time of a last check is recorded.
        vm.OnCheckForUpdatesNow();
        EXPECT_EQ(vm.UpdateStatusMessage(), Res("UpdateNoSource"));
        EXPECT_FALSE(UserSettings::LastUpdateCheck().has_value());
    }
    // A build with a feed address offers the check as before.
    AppUpdateManager::SetUpdateUrlForTests(QUrl(QStringLiteral("https://updates.example.org/releases/")));
    {
        SettingsPanelViewModel vm;
        EXPECT_TRUE(vm.HasUpdateSource());
        EXPECT_TRUE(vm.CheckForUpdatesNowCommand()->CanExecute());
        EXPECT_TRUE(vm.UpdateStatusMessage().isEmpty());
    }
    AppUpdateManager::SetUpdateUrlForTests(std::nullopt);
}

TEST_F(SettingsPanelTest, SandboxedPackagesHideTheUpdateSection)
{
    // The variable has to be set before the view model is built. TearDown removes it.
    qputenv("FLATPAK_ID", "org.example.Quorvell");
    SettingsPanelViewModel vm;
    EXPECT_FALSE(vm.ShowUpdateCheckOption());
}
