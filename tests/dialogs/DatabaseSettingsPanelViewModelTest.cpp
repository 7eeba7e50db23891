#include "dialogs/DatabaseSettingsPanelViewModel.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/General.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "support/FastKdf.h"
#include "support/TestEnvironment.h"

namespace {

QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

// A real data file of 2023 with one transaction, plain or encrypted, open through the UI's
// data-access object.
class FileSettingsTest : public ::testing::Test
{
protected:
    void Open(const QString &password)
    {
        path = home.filePath(QStringLiteral("home.quorvell"));
        db = std::make_unique<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().CreateDB(path, password));
        db->ChangeGeneral(QStringLiteral("Alex"), QStringLiteral("Household"), 2023, false,
                          QStringLiteral("EUR"), false);
        const int bank = db->CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 0);
        const int food =
            db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
        db->CreateTransaction(QStringLiteral("2023-05-01"), bank, food, QStringLiteral("Bread"), QString(),
                              3.5);
        vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
        QObject::connect(vm.get(), &DatabaseSettingsPanelViewModel::Completed,
                         [this](bool r) { completed.append(r); });
    }

    // Runs OK through its command (as Enter does) and waits for a password change to end.
    void PressOk()
    {
        vm->OkCommand()->Execute();
        ASSERT_TRUE(WaitUntil([this] { return !vm->IsApplyingPassword(); }));
    }

    // Whether the file on disk opens with `password` (through a connection of its own).
    bool OpensWith(const QString &password) const
    {
        try {
            auto c = SQLiteDatabaseCreator().OpenDB(path, password);
            SQLiteDatabaseInterface check(c);
            check.GetGeneral();
            c->Close();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    QString GeneralText(const char *column) const
    {
        return db->GetGeneral().Value(0, QString::fromLatin1(column)).toString();
    }

    ScopedTempHome home;
    QString path;
    std::unique_ptr<SQLiteDatabaseInterface> db;
    std::unique_ptr<DatabaseSettingsPanelViewModel> vm;
    QList<bool> completed;
};

struct LadderCase
{
    const char *name;
    bool encrypted;
    std::function<void(DatabaseSettingsPanelViewModel &)> edit;
    const char *messageKey; // nullptr: no message
    bool canOk;
};

} // namespace

TEST_F(FileSettingsTest, ValidationLadder)
{
    const LadderCase cases[] = {
        {"unchanged", false, [](auto &) {}, nullptr, false},
        {"changed and changed back", false,
         [](auto &v) {
             v.SetUsername(QStringLiteral("Sam"));
             v.SetUsername(QStringLiteral("Alex"));
         },
         nullptr, false},
        {"plain edit", false, [](auto &v) { v.SetComment(QStringLiteral("Flat")); }, nullptr, true},
        {"constraint with a transaction in another year", false,
         [](auto &v) {
             v.SetYear(2024);
             v.SetYearConstraint(true);
         },
         "YearConstraintError", false},
        {"constraint on the transactions' year", false, [](auto &v) { v.SetYearConstraint(true); }, nullptr,
         true},
        {"constraint with year 0", false,
         [](auto &v) {
             v.SetYear(0);
             v.SetYearConstraint(true);
         },
         nullptr, true},
        {"protect without a password", false, [](auto &v) { v.SetIsPasswordProtected(true); },
         "PasswordRequired", false},
        {"protect with different entries", false,
         [](auto &v) {
             v.SetIsPasswordProtected(true);
             v.SetNewPassword(QStringLiteral("a"));
             v.SetConfirmNewPassword(QStringLiteral("A"));
         },
         "PasswordMismatch", false},
        {"protect with equal entries", false,
         [](auto &v) {
             v.SetIsPasswordProtected(true);
             v.SetNewPassword(QStringLiteral("a"));
             v.SetConfirmNewPassword(QStringLiteral("a"));
         },
         nullptr, true},
        {"unprotect without the current password", true, [](auto &v) { v.SetIsPasswordProtected(false); },
         "CurrentPasswordRequired", false},
        {"change without the current password", true,
         [](auto &v) {
             v.SetNewPassword(QStringLiteral("n"));
             v.SetConfirmNewPassword(QStringLiteral("n"));
         },
         "CurrentPasswordRequired", false},
        {"change with different entries", true,
         [](auto &v) {
             v.SetCurrentPassword(QStringLiteral("old"));
             v.SetNewPassword(QStringLiteral("n"));
         },
         "PasswordMismatch", false},
    };
    for (const LadderCase &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.encrypted ? QStringLiteral("old") : QString());
        EXPECT_EQ(vm->ShowCurrentPasswordField(), c.encrypted);
        c.edit(*vm);
        EXPECT_EQ(vm->ValidationMessage(), c.messageKey ? Res(c.messageKey) : QString());
        EXPECT_EQ(vm->CanExecuteOK(), c.canOk);
        EXPECT_EQ(vm->ShowValidationInfo(), c.messageKey != nullptr);
        // Enter runs OK only through the command, which follows the same rule.
        EXPECT_EQ(vm->OkCommand()->CanExecute(), c.canOk);
        vm.reset();
        db.reset();
        QFile::remove(path);
    }
}

TEST_F(FileSettingsTest, EncryptChangeAndRemoveThePasswordOfTheOpenFile)
{
    Open(QString());
    vm->SetIsPasswordProtected(true);
    vm->SetNewPassword(QStringLiteral("first"));
    vm->SetConfirmNewPassword(QStringLiteral("first"));
    vm->SetUsername(QStringLiteral("Sam"));
    PressOk();
    ASSERT_EQ(completed, QList<bool>{true}) << vm->ValidationMessage().toStdString();
    EXPECT_TRUE(OpensWith(QStringLiteral("first")));
    EXPECT_FALSE(OpensWith(QString()));
    EXPECT_EQ(GeneralText("Username"), QStringLiteral("Sam")) << "the UI connection follows the new key";
    EXPECT_EQ(vm->PasswordChangeMessage(), General::GetResource(QStringLiteral("PasswordSetMessage")));

    vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
    QObject::connect(vm.get(), &DatabaseSettingsPanelViewModel::Completed,
                     [this](bool r) { completed.append(r); });
    vm->SetCurrentPassword(QStringLiteral("first"));
    vm->SetNewPassword(QStringLiteral("second"));
    vm->SetConfirmNewPassword(QStringLiteral("second"));
    PressOk();
    ASSERT_EQ(completed.size(), 2);
    EXPECT_TRUE(OpensWith(QStringLiteral("second")));
    EXPECT_FALSE(OpensWith(QStringLiteral("first")));
    EXPECT_EQ(vm->PasswordChangeMessage(), General::GetResource(QStringLiteral("PasswordChangedMessage")));

    vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
    QObject::connect(vm.get(), &DatabaseSettingsPanelViewModel::Completed,
                     [this](bool r) { completed.append(r); });
    vm->SetIsPasswordProtected(false);
    vm->SetCurrentPassword(QStringLiteral("second"));
    PressOk();
    ASSERT_EQ(completed.size(), 3);
    EXPECT_TRUE(OpensWith(QString()));
    EXPECT_TRUE(db->Connector()->Password().isEmpty());
    EXPECT_EQ(GeneralText("Username"), QStringLiteral("Sam"));
    EXPECT_EQ(vm->PasswordChangeMessage(), General::GetResource(QStringLiteral("PasswordRemovedMessage")));

    // Settings without a password change say nothing more than closing.
    vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
    vm->SetUsername(QStringLiteral("Kim"));
    PressOk();
    EXPECT_TRUE(vm->PasswordChangeMessage().isEmpty());
}

TEST_F(FileSettingsTest, WrongCurrentPasswordChangesNothing)
{
    Open(QStringLiteral("Secret"));
    vm->SetIsPasswordProtected(false);
    vm->SetCurrentPassword(QStringLiteral("secret")); // case matters
    vm->SetComment(QStringLiteral("changed"));
    PressOk();
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_EQ(vm->ValidationMessage(), Res("InvalidDatabasePassword"));
    EXPECT_FALSE(vm->CanExecuteOK());
    EXPECT_TRUE(OpensWith(QStringLiteral("Secret")));
    EXPECT_EQ(GeneralText("Comment"), QStringLiteral("Household"));
    vm->SetCurrentPassword(QStringLiteral("Secret"));
    EXPECT_TRUE(vm->CanExecuteOK()) << "the next edit validates again";
}

TEST_F(FileSettingsTest, FailedPasswordChangeKeepsFileAndRecord)
{
    Open(QStringLiteral("old"));
    SQLiteDatabaseConnector::SetReplaceStepHookForTests([](const char *step) {
        if (std::string(step) == "verified") throw std::runtime_error("disk full");
    });
    vm->SetCurrentPassword(QStringLiteral("old"));
    vm->SetNewPassword(QStringLiteral("new"));
    vm->SetConfirmNewPassword(QStringLiteral("new"));
    vm->SetComment(QStringLiteral("changed"));
    PressOk();
    SQLiteDatabaseConnector::SetReplaceStepHookForTests({});
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_FALSE(vm->ValidationMessage().isEmpty());
    EXPECT_FALSE(vm->CanExecuteOK());
    EXPECT_TRUE(OpensWith(QStringLiteral("old")));
    EXPECT_EQ(GeneralText("Comment"), QStringLiteral("Household")) << "the UI connection still works";
}

TEST_F(FileSettingsTest, PasswordChangeRunsOffTheUiThreadAndCannotBeCancelled)
{
    Open(QString());
    vm->SetIsPasswordProtected(true);
    vm->SetNewPassword(QStringLiteral("p"));
    vm->SetConfirmNewPassword(QStringLiteral("p"));
    vm->OkCommand()->Execute();
    // The replace has not happened yet when OK returns: it runs on a worker.
    ASSERT_TRUE(vm->IsApplyingPassword());
    EXPECT_FALSE(vm->CancelCommand()->CanExecute());
    EXPECT_FALSE(vm->OkCommand()->CanExecute());
    vm->OnCancel();
    ASSERT_TRUE(WaitUntil([this] { return !vm->IsApplyingPassword(); }));
    EXPECT_EQ(completed, QList<bool>{true});
}

TEST_F(FileSettingsTest, EmptyYearShowsZeroAndIsWrittenBackEmpty)
{
    Open(QString());
    db->ChangeGeneral(QStringLiteral("Alex"), QString(), 0, false, QStringLiteral("EUR"), false);
    vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
    EXPECT_EQ(vm->Year(), 0);
    vm->SetWriteProtect(true);
    PressOk();
    EXPECT_TRUE(db->GetGeneral().Value(0, QStringLiteral("Year")).toString().isEmpty());
    EXPECT_TRUE(General::ParseDbBool(db->GetGeneral().Value(0, QStringLiteral("WriteProtect"))));
}
