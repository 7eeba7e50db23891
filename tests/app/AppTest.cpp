/*
 * Tests how the application comes up: which culture a language code selects, which language Qt's
 * own button texts take, and how App applies the stored language and shows errors in the message
 * panel. The App tests first set up a temporary home and UserSettings, then build App and call
 * Initialize. The two error tests also call OnFrameworkInitializationCompleted before they ask
 * DataContext for the panel. Default locale and settings belong to the whole process, so the tests
 * set them again at their end.
 */
#include "app/App.h"

#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/GuardedApplication.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/UserSettings.h"
#include "dialogs/AppLanguage.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanelHost.h"
#include "shell/MessagePanelViewModel.h"
#include "support/TestEnvironment.h"

TEST(AppLanguageCodes, SelectTheirCultureExactly)
{
    // None of the codes below stands for Spanish, so es_ES in a result shows that the fallback was
    // taken. "EN" ends there because the case of a code counts; "System" and a null code end there
    // too.
    const QLocale fallback(QLocale::Spanish, QLocale::Spain);
    const struct
    {
        QString code;
        QString culture;
    } cases[] = {
        {"de", "de_DE"}, {"en", "en_US"},     {"fr", "fr_FR"},
        {"EN", "es_ES"}, {"System", "es_ES"}, {QString(), "es_ES"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppLanguage::CultureForCode(c.code, fallback).name(), c.culture) << c.code.toStdString();
}

// Qt's buttons speak the program's language: a desktop in a language without string tables
// shows an English program, so Qt's texts stay English too.
TEST(AppLanguageCodes, QtsOwnTextsFollowTheLanguageTheProgramShows)
{
    // The order of the rows counts: en_US comes right after fr_FR, so its "Cancel" also shows that
    // the French texts do not linger.
    const struct
    {
        const char *culture;
        bool translated;
        const char *cancel;
    } cases[] = {
        {"es_ES", false, "Cancel"}, {"it_IT", false, "Cancel"}, {"de_DE", true, "Abbrechen"},
        {"fr_FR", true, "Annuler"}, {"en_US", false, "Cancel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.culture);
        AppLanguage::ApplyCulture(QLocale(QString::fromLatin1(c.culture)));
        EXPECT_EQ(AppLanguage::LoadQtTranslations(QLocale(QString::fromLatin1(c.culture))), c.translated);
        // Built anew in each round, after the translations are loaded, because a standard button
        // takes its text when it is created. The & that marks the shortcut key is removed before
        // the comparison.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                  QString::fromUtf8(c.cancel));
    }
    AppLanguage::ApplyCulture(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(AppStartup, AppliesTheStoredLanguage)
{
    ScopedTempHome home;
    UserSettings::Initialize();
    UserSettings::SetLanguage("fr");
    int announced = 0;
    QObject context;
    // Listening starts before App exists, so an event sent during Initialize would be counted too.
    MessageBus::Current().Listen<CultureChangedEvent>(&context, [&announced] { ++announced; });
    {
        App app;
        app.Initialize();
        EXPECT_EQ(QLocale().name(), QStringLiteral("fr_FR"));
        EXPECT_EQ(General::GetResource("Close"), QStringLiteral("Fermer le fichier"));
        EXPECT_EQ(announced, 0) << "no view exists yet to be told";

        App::SetLanguage("en");
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(General::GetResource("Close"), QStringLiteral("Close File"));
    }
    UserSettings::Initialize();
}

TEST(AppStartup, ShowsTheErrorOfAFailingCommand)
{
    ScopedTempHome home;
    UserSettings::Initialize();
    UserSettings::SetDisclaimerAcceptedVersion(1);
    {
        App app;
        app.Initialize();
        app.OnFrameworkInitializationCompleted();
        MessagePanelHost *messages = app.DataContext()->GetMessagePanelHost();
        Command failing([](const QVariant &) { throw std::runtime_error("disk full"); }, {});
        Bind::Run(&failing, QVariant());
        ASSERT_TRUE(messages->IsMessagePanelVisible()) << "the failure only went to the log";
        // Ends the test when there is no view model, because the next line dereferences it.
        ASSERT_TRUE(messages->MessagePanelViewModel());
        EXPECT_TRUE(messages->MessagePanelViewModel()->Message().contains(QStringLiteral("disk full")));
    }
    UserSettings::Initialize();
}

TEST(AppStartup, AnExceptionOutOfAnEventHandlerIsShownNotFatal)
{
    ScopedTempHome home;
    UserSettings::Initialize();
    UserSettings::SetDisclaimerAcceptedVersion(1);
    {
        App app;
        app.Initialize();
        app.OnFrameworkInitializationCompleted();
        MessagePanelHost *messages = app.DataContext()->GetMessagePanelHost();
        // Starts as true so that the false checked below can only be Deliver's return value; had
        // the exception escaped, nothing would have been assigned.
        bool result = true;
        EXPECT_NO_THROW(result = GuardedApplication::Deliver(
                            []() -> bool { throw std::invalid_argument("12,3x is not an amount"); }));
        EXPECT_FALSE(result);
        ASSERT_TRUE(messages->IsMessagePanelVisible());
        EXPECT_TRUE(messages->MessagePanelViewModel()->Message().contains(QStringLiteral("12,3x")));
    }
    UserSettings::Initialize();
}
