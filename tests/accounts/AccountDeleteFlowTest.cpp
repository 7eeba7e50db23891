#include "AccountsTestSupport.h"
#include "accounts/AccountPanelViewModel.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "support/NullDialogHost.h"

namespace {

// Records what the delete flow shows and answers its question.
class FakeHost : public NullDialogHost, public IErrorDisplay
{
public:
    FakeHost()
    {
        OverlayDialogHelper::SetHost(this);
        LocalizedException::SetErrorDisplay(this);
    }
    ~FakeHost() override
    {
        OverlayDialogHelper::SetHost(nullptr);
        LocalizedException::SetErrorDisplay(nullptr);
    }

    bool Answer = true;
    QStringList Errors;
    QStringList Questions;

    void ShowErrorMessage(const QString &message, const QString &) override { Errors << message; }
    void ShowConfirmationMessage(const QString &, const QString &message,
                                 std::function<void(bool)> callback) override
    {
        Questions << message;
        callback(Answer);
    }
    void ShowConfirmationWithCheckbox(const QString &, const QString &, const QString &,
                                      std::function<void(bool, bool)> callback, const QString &,
                                      const QString &) override
    {
        callback(false, false);
    }
    bool ShowErrorDialog(const QString &, const QString &message) override
    {
        Errors << message;
        return true;
    }
};

} // namespace

TEST_F(AccountsFileTest, DeleteRefusesRootsParentsAndAccountsInUseAndAsksFirst)
{
    Book(salary, cash, 5);
    _db->CreateTemplate(QStringLiteral("Lunch break"), -1, lunch, QString(), 0, false);
    const int giro = Account(QStringLiteral("Giro"), AccountTyp::Asset, 1);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Giro statements");
    profile.AccountId = giro;
    _db->SaveImportProfile(profile);
    FakeHost host;
    const QString refused = General::GetResource(QStringLiteral("DeleteAccountError")) + QLatin1Char('\n');
    const auto inUse = [&](const char *key, const char *name) {
        return refused + CompositeFormatter::Format(General::GetResource(QString::fromLatin1(key)),
                                                    {QString::fromLatin1(name)});
    };
    struct Case
    {
        const char *name;
        int id;
        bool answer;
        QString error; // empty: none
        bool asked;
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"type root", 2, true,
         refused + General::GetResource(QStringLiteral("Error_CannotDeleteRootAccount")), false, false},
        {"with children", bank, true,
         refused + General::GetResource(QStringLiteral("AccountsWithChildrenCannotBeDeleted")), false, false},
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
        host.Questions.clear();
        host.Answer = c.answer;
        bool finished = false;
        AccountPanelViewModel::ShowDeleteAsync(_db.get(), c.id, [&] { finished = true; });
        EXPECT_TRUE(finished);
        EXPECT_EQ(host.Errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        EXPECT_EQ(host.Questions.size(), c.asked ? 1 : 0);
        const bool exists =
            !_db->GetAccounts(c.id, {}, {}, {}, AccountTyp::Invalid, {}, QLatin1Char(' '), false).IsEmpty();
        EXPECT_EQ(exists, !c.deleted);
    }
}
