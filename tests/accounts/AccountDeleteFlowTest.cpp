#include "AccountsTestSupport.h"
#include "accounts/AccountPanelViewModel.h"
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
    FakeHost host;
    const QString refused = General::GetResource(QStringLiteral("DeleteAccountError")) + QLatin1Char('\n');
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
        {"in use", cash, true, QStringLiteral("*"), true, false},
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
        if (c.error == QLatin1String("*"))
            EXPECT_EQ(host.Errors.size(), 1);
        else
            EXPECT_EQ(host.Errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        EXPECT_EQ(host.Questions.size(), c.asked ? 1 : 0);
        const bool exists =
            !_db->GetAccounts(c.id, {}, {}, {}, AccountTyp::Invalid, {}, QLatin1Char(' '), false).IsEmpty();
        EXPECT_EQ(exists, !c.deleted);
    }
}
