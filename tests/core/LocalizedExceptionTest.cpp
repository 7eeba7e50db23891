/*
 * Covers errors that carry a message key with values and turn them into text when read, and the
 * way such errors reach the user. The first tests go through the factories and compare keys,
 * values and resolved text, including what happens on a language switch or on another thread. The
 * later ones register a fake display and a fake fallback, both held in static state, and follow an
 * error from ShowError to one of them. That state has to be cleared after each of these tests, as
 * it refers to members of the fixture.
 */
#include "core/LocalizedException.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/IErrorDisplay.h"
#include "core/LocalizedExceptions.h"
#include "core/PlatformExceptions.h"
#include "support/TestEnvironment.h"

namespace LE = LocalizedExceptions;

// The expected texts are English, so the language is fixed for the duration of the test.
TEST(LocalizedExceptionCatalogue, FactoriesCarryKeyArgumentsAndResolvedEnglishText)
{
    ScopedCulture culture("en_US");
    // The exception is built by a function, so it is created inside the loop and not while the
    // table is set up.
    struct Case
    {
        std::function<LocalizedException()> make;
        const char *key;
        QVariantList parameters;
        QString message;
    };
    // The values are kept even if the text does not use them, as with the path of InvalidPath. In
    // the SQL case the first value itself contains {0}, which must survive: inserted values are
    // not searched for placeholders again. A null detail compares equal to an empty string.
    const std::vector<Case> cases = {
        {[] { return LE::Account::MaxDepthExceeded(6); },
         "Error_AccountMaxDepthExceeded",
         {6},
         "The action cannot be performed as it would exceed the maximum nesting depth of 6 for the account "
         "tree."},
        {[] { return LE::Database::QueryFailed(QString()); },
         "DatabaseQueryError",
         {QStringLiteral("")},
         "Database query failed: "},
        {[] { return LE::Account::InvalidCharacter(QChar('#'), QStringLiteral("Unknown")); },
         "AccountInvalidCharacterError",
         {QStringLiteral("#"), QStringLiteral("Unknown")},
         "The character '#' is not allowed in field 'Unknown'."},
        {[] { return LE::Account::DeleteFailed(); },
         "DeleteAccountError",
         {},
         "The account could not be deleted."},
        {[] { return LE::General::InvalidPath(QStringLiteral("/x")); },
         "InvalidPathMessage",
         {QStringLiteral("/x")},
         "Invalid path, path does not exist!"},
        {[] { return LE::Database::SqlExecutionFailed(QStringLiteral("SELECT {0}"), QStringLiteral("no")); },
         "DatabaseSqlExecutionError",
         {QStringLiteral("SELECT {0}"), QStringLiteral("no")},
         "SQL execution failed for query 'SELECT {0}': no"},
        {[] { return LE::Account::NotFound(12345); },
         "AccountNotFoundError",
         {12345},
         "Account with ID 12345 not found."},
        {[] { return LE::Database::FileNotFound(QStringLiteral("/d/a.quorvell")); },
         "DatabaseFileNotFoundError",
         {QStringLiteral("/d/a.quorvell")},
         "Database file not found: /d/a.quorvell"},
        {[] { return LE::Validation::FieldRequired(QStringLiteral("Text")); },
         "ValidationFieldRequiredError",
         {QStringLiteral("Text")},
         "A value must be provided for field 'Text'."},
        {[] { return LE::General::WriteProtected(); },
         "Error_WriteProtected",
         {},
         "The file is write-protected.\n\nYou cannot modify, delete, or add data in this file.\n\n"
         "If you want to edit data in the file, you must first remove the write protection in the file "
         "settings."},
    };
    for (const Case &c : cases) {
        const LocalizedException e = c.make();
        EXPECT_EQ(e.LocalizedMessageKey(), QString::fromLatin1(c.key));
        // Two accessors for one key; they must not drift apart.
        EXPECT_EQ(e.ErrorKey(), e.LocalizedMessageKey());
        EXPECT_EQ(e.MessageParameters(), c.parameters) << c.key;
        EXPECT_EQ(e.Message(), c.message) << c.key;
        EXPECT_EQ(QString::fromUtf8(e.what()), c.message) << c.key;
    }
}

TEST(LocalizedExceptionCatalogue, EveryFactoryHasItsKeyInTheEnglishTable)
{
    // Reads the English table directly, so a missing key cannot be covered up by the way messages
    // are resolved.
    const auto en = StringTables::ReadTable(QStringLiteral("en"));
    // The list is written by hand, so a new factory is checked here once it has been added. The
    // arguments are arbitrary because the keys do not depend on them.
    const std::vector<LocalizedException> all = {
        LE::Database::ConnectionFailed(),
        LE::Database::FileNotFound("f"),
        LE::Database::FileInUse(),
        LE::Database::InvalidPassword(),
        LE::Database::QueryFailed("d"),
        LE::Database::TableCreationFailed(),
        LE::Database::InvalidPath("p"),
        LE::Database::DirectoryCreationFailed("d"),
        LE::Database::FileCreationFailed("f"),
        LE::Database::FileAlreadyExists("f"),
        LE::Database::ConnectivityFailed("f"),
        LE::Database::NoFileNameProvided(),
        LE::Database::CreationFailed(),
        LE::Database::OpenFailed(),
        LE::Database::InvalidLocation(),
        LE::Database::InvalidName(),
        LE::Database::LocationChangeWhileOpen(),
        LE::Database::NameChangeWhileOpen(),
        LE::Database::SqlExecutionFailed("s", "e"),
        LE::Database::NotOpen(),
        LE::Database::EncryptionFailed("d"),
        LE::Database::PasswordChangeFailed("d"),
        LE::Account::InvalidName("n"),
        LE::Account::InvalidCharacter(QChar('x'), "f"),
        LE::Account::CreateFailed(),
        LE::Account::UpdateFailed(),
        LE::Account::DeleteFailed(),
        LE::Account::FetchFailed(),
        LE::Account::NotFound(1),
        LE::Account::StartBalanceRequiresBookable(),
        LE::Account::DotNotAllowedInName(),
        LE::Account::CircularReference(),
        LE::Account::MaxDepthExceeded(1),
        LE::Validation::InvalidAmount(),
        LE::Validation::AmountTooLarge(),
        LE::Validation::AmountMustBePositive(),
        LE::Validation::TooManyDecimals(),
        LE::Validation::InvalidCharacters(),
        LE::Validation::FieldRequired("f"),
        LE::General::UnknownError(),
        LE::General::InvalidPath("p"),
        LE::General::WriteProtected(),
    };
    for (const LocalizedException &e : all) {
        EXPECT_TRUE(en.contains(e.LocalizedMessageKey())) << e.LocalizedMessageKey().toStdString();
        // A key without an entry is returned as the text itself, so a message equal to its key
        // means that the lookup failed.
        EXPECT_NE(e.Message(), e.LocalizedMessageKey()) << e.LocalizedMessageKey().toStdString();
    }
}

TEST(LocalizedExceptionMessage, KeepsTheTextWhenFormattingFailsAndIsMadeInTheLanguageOfItsReading)
{
    ScopedCulture culture("en_US");
    // A text with {2} but only two values stays unformatted, braces included.
    EXPECT_EQ(LocalizedException::GetLocalizedMessage(QStringLiteral("Missing {2} here"), {1, 2}),
              QStringLiteral("Missing {2} here"));
    EXPECT_EQ(LocalizedException::GetLocalizedMessage(QStringLiteral("Braces {x}"), {}),
              QStringLiteral("Braces {x}"));
    // Without values the placeholder stays visible in the result.
    EXPECT_EQ(LocalizedException::GetLocalizedMessage(QStringLiteral("DatabaseQueryError"), {}),
              QStringLiteral("Database query failed: {0}"));

    // A worker's error may arrive after a language switch: its text is made when it is read.
    const LocalizedException made = LE::Database::NotOpen();
    EXPECT_EQ(made.Message(), QStringLiteral("Database is not open"));
    // This read has to come before the language switch, because the first call to what() fixes the
    // text it returns from then on. Message() is resolved anew and changes to German.
    EXPECT_STREQ(made.what(), "Database is not open");
    ScopedCulture::Apply(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(made.Message(), QStringLiteral("Die Datenbank ist nicht geöffnet"));
    EXPECT_EQ(ExceptionMessage(made), QStringLiteral("Die Datenbank ist nicht geöffnet"));
    EXPECT_STREQ(made.what(), "Database is not open") << "what() keeps the text it was first read with";
    // Off the UI thread no language is read: the key and its values stand for the text.
    QString onWorker;
    // Message() is called inside the thread, not just the factory, since the thread that reads the
    // text decides how it is made. The join must precede the check, as the worker writes to a
    // local variable of this test.
    std::thread worker(
        [&] { onWorker = LE::Database::FileNotFound(QStringLiteral("/a/b.quorvell")).Message(); });
    worker.join();
    EXPECT_EQ(onWorker, QStringLiteral("DatabaseFileNotFoundError (/a/b.quorvell)"));

    const auto inner = std::make_exception_ptr(std::runtime_error("disk"));
    const LocalizedException wrapped = LE::Database::OpenFailed(inner);
    // Pointer equality shows that the original exception object is passed along. It is no message
    // value, so the parameter list stays empty.
    EXPECT_EQ(wrapped.InnerException(), inner);
    EXPECT_TRUE(wrapped.MessageParameters().isEmpty());
}

namespace {

// Stands in for the main window's error display with three outcomes: shown, declined by returning
// false, or failed by throwing.
class RecordingDisplay : public IErrorDisplay
{
public:
    bool ShowErrorDialog(const QString &title, const QString &message) override
    {
        // Thrown before recording, so a failed attempt does not appear in Shown.
        if (Throw) throw std::runtime_error("overlay broken");
        Shown.push_back({title, message});
        return Accept;
    }
    std::vector<std::pair<QString, QString>> Shown;
    bool Accept = true;
    bool Throw = false;
};

// Catches both routes an error can take, so a test can tell which one was used and with what text.
class ShowErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalizedException::SetErrorDisplay(&display);
        LocalizedException::SetFallbackDisplay(
            [this](QWidget *, const QString &title, const QString &text, std::function<void()> done) {
                fallback.push_back({title, text});
                pendingDone = std::move(done);
            });
    }
    // Both registrations are static and point into this fixture, so they must be withdrawn before
    // its members are destroyed; otherwise a later error would call into freed memory.
    void TearDown() override
    {
        LocalizedException::SetErrorDisplay(nullptr);
        LocalizedException::SetFallbackDisplay({});
    }
    RecordingDisplay display;
    std::vector<std::pair<QString, QString>> fallback;
    std::function<void()> pendingDone;
    ScopedCulture culture{"en_US"};
};

} // namespace

TEST_F(ShowErrorTest, GoesToTheRegisteredDisplayWithTheTitleText)
{
    bool done = false;
    const LocalizedException e = LE::Database::NotOpen();
    // The title is passed as a key and resolved to "Error". The callback has already run when the
    // call returns, because the display accepted the message.
    LocalizedException::ShowError(&e, nullptr, QStringLiteral("ErrorDialogTitle"), [&] { done = true; });
    ASSERT_EQ(display.Shown.size(), 1u);
    EXPECT_EQ(display.Shown[0],
              std::make_pair(QStringLiteral("Error"), QStringLiteral("Database is not open")));
    EXPECT_TRUE(done);

    const std::runtime_error empty("");
    // A title without an entry is shown as it is, and an empty exception text stays empty. Leaving
    // out the callback is allowed.
    LocalizedException::ShowError(&empty, nullptr, QStringLiteral("NoTitleText"));
    EXPECT_EQ(display.Shown[1], std::make_pair(QStringLiteral("NoTitleText"), QString()));

    // The cast selects the overload that takes an exception pointer. A null exception gives the
    // unknown-error text, and an empty title falls back to "Error".
    LocalizedException::ShowError(static_cast<const std::exception *>(nullptr), nullptr, QString());
    EXPECT_EQ(display.Shown[2],
              std::make_pair(QStringLiteral("Error"), QStringLiteral("An unknown error occurred.")));
}

TEST_F(ShowErrorTest, FallsBackWhenTheDisplayFails)
{
    display.Throw = true;
    bool done = false;
    const LocalizedException e = LE::Database::NotOpen();
    // Uses the exception_ptr overload, which must unpack the stored exception to get at its
    // message.
    LocalizedException::ShowError(std::make_exception_ptr(e), nullptr, QStringLiteral("ErrorDialogTitle"),
                                  [&] { done = true; });
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].first, QStringLiteral("Error"));
    // The fallback text names the display's own failure first and the original error after it, so
    // neither gets lost.
    EXPECT_EQ(fallback[0].second, QStringLiteral("Error displaying error message\noverlay broken\n\nOriginal "
                                                 "error:\nDatabase is not open"));
    EXPECT_FALSE(done) << "done waits until the fallback is dismissed";
    // Plays the part of the user closing the fallback dialog.
    pendingDone();
    EXPECT_TRUE(done);
}

TEST_F(ShowErrorTest, WithoutAMainWindowTheMessageStillReachesTheUser)
{
    // Declining is not a failure, so the fallback receives the plain message without the preface
    // about a display error.
    display.Accept = false;
    const LocalizedException e = LE::General::WriteProtected();
    LocalizedException::ShowError(&e, nullptr, QStringLiteral("ErrorDialogTitle"));
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0], std::make_pair(QStringLiteral("Error"), e.Message()));

    // Without any fallback the text still goes somewhere, and done still runs.
    LocalizedException::SetFallbackDisplay({});
    // The display still declines and there is no fallback left to invoke the callback, so
    // ShowError has to run it itself. Code that waits for done would otherwise never continue.
    bool done = false;
    LocalizedException::ShowError(&e, nullptr, QStringLiteral("ErrorDialogTitle"), [&] { done = true; });
    EXPECT_TRUE(done);
}
