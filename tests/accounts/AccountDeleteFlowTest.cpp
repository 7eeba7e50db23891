/*
 * Runs the account delete through its refusals, a declined question and a real deletion, checking
 * both what the user is shown and what stays in the file. The set-up first puts three accounts to
 * use: cash in a booking, lunch in a template and giro in an import profile. Each table row then
 * sets the recording host's answer, runs the delete and compares the recorded dialogs and the
 * stored account with the row.
 */
#include "AccountsTestSupport.h"
#include "accounts/AccountPanelViewModel.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "support/RecordingDialogHost.h"
#include "support/ScopedCulture.h"

TEST_F(AccountPanelViewModelTest, DeleteRefusesRootsParentsAndAccountsInUseAndAsksFirst)
{
    Book(salary, cash, 5);
    _db->CreateTemplate(QStringLiteral("Lunch break"), -1, lunch, QString(), 0, false);
    const int giro = Account(QStringLiteral("Giro"), AccountTyp::Asset, 1);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Giro statements");
    profile.AccountId = giro;
    _db->SaveImportProfile(profile);
    RecordingDialogHost host;
    host.AutoAnswer = true;
    // A refusal is a warning under the delete's title that says only why, not an error.
    ScopedCulture german("de_DE");
    // The expected texts are resolved while the table is built, so the German culture has to be in
    // force before this point.
    const QString refused = QStringLiteral("Konto löschen: ");
    const auto inUse = [&](const char *key, const char *name) {
        return refused + CompositeFormatter::Format(General::GetResource(QString::fromLatin1(key)),
                                                    {QString::fromLatin1(name)});
    };
    struct Case
    {
        const char *name;
        int id;
        bool answer;
        QString warning; // empty: none
        bool asked;
        bool deleted;
    };
    // The order matters, as the rows share one database and the last one really deletes savings.
    // Run earlier, it would leave bank without a child and the declined row without an account.
    const std::vector<Case> cases = {
        {"type root", 2, true,
         refused + General::GetResource(QStringLiteral("Error_CannotDeleteRootAccount")), false, false},
        {"with children", bank, true,
         refused + QStringLiteral("Konten mit Unterkonten können nicht gelöscht werden."), false, false},
        {"declined", savings, false, {}, true, false},
        // Said at once, without a question that could only lead to a refusal.
        {"with transactions", cash, true, inUse("AccountWithTransactionsCannotBeDeleted", "Cash"), false,
         false},
        {"in a template", lunch, true, inUse("AccountInTemplatesCannotBeDeleted", "Lunch"), false, false},
        {"in an import profile", giro, true, inUse("AccountInImportProfilesCannotBeDeleted", "Giro"), false,
         false},
        {"leaf", savings, true, {}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.Errors.clear();
        host.Warnings.clear();
        host.Questions.clear();
        host.AutoAnswer = c.answer;
        bool finished = false;
        AccountPanelViewModel::ShowDeleteAsync(_db.get(), c.id, [&] { finished = true; });
        // The callback is due after a refusal or a declined question too, and before the call
        // returns, as no event loop runs in between.
        EXPECT_TRUE(finished);
        EXPECT_TRUE(host.Errors.isEmpty());
        EXPECT_EQ(host.Warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        EXPECT_EQ(host.Questions.size(), c.asked ? 1 : 0);
        // The query filters by id, so an empty result means the account is gone.
        const bool exists =
            !_db->GetAccounts(c.id, {}, {}, {}, AccountTyp::Invalid, {}, QLatin1Char(' '), false).IsEmpty();
        EXPECT_EQ(exists, !c.deleted);
    }
}
