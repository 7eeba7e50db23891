/*
 * Tests the settings dialog of a data file against real SQLite and SQLCipher files in a temporary
 * home folder. The fixture creates a file, opens it through the data-access object and puts a view
 * model on top; a test then edits the view model, presses OK and looks at three places: the view
 * model's message, the open connection, and the file itself through a second connection. Password
 * changes run on a worker, so results may be read only after IsApplyingPassword has turned false.
 * Failures are provoked by a static hook in the connector, which has to be cleared again before
 * the next change.
 */
#include "dialogs/DatabaseSettingsPanelViewModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteError.h"
#include "support/FastKdf.h"
#include "support/ScopedCulture.h"
#include "support/TestEnvironment.h"

namespace {

// The text is looked up at the time of the call, so expectations follow the language that is
// loaded then.
QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

// A real data file of 2023 with one transaction, plain or encrypted, open through the UI's
// data-access object.
class FileSettingsTest : public ::testing::Test
{
protected:
    // Makes the file at `path` (default: in the home folder) and opens it through `openPath`
    // (default: `path`).
    void Open(const QString &password, const QString &openPath = QString())
    {
        // A path set by the test beforehand is kept, which lets a test choose its own folder or a
        // new name per pass.
        if (path.isEmpty()) path = home.filePath(QStringLiteral("home.quorvell"));
        db = std::make_unique<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().CreateDB(path, password));
        db->ChangeGeneral(QStringLiteral("Alex"), QStringLiteral("Household"), 2023, false,
                          QStringLiteral("EUR"), false);
        const int bank = db->CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 0);
        const int food =
            db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
        // The transaction lies in the file's own year, 2023. The year constraint cases depend on
        // this: 2023 passes and 2024 fails.
        db->CreateTransaction(QStringLiteral("2023-05-01"), bank, food, QStringLiteral("Bread"), QString(),
                              3.5);
        if (!openPath.isEmpty()) {
            // The creating connection is closed first, so that the file is then held only under
            // the name given by openPath.
            db->Connector()->Close();
            db =
                std::make_unique<SQLiteDatabaseInterface>(SQLiteDatabaseCreator().OpenDB(openPath, password));
        }
        NewDialog();
    }

    // Starts a new dialog on the open connection. The list of results is not cleared, so a test
    // that uses several dialogs either counts upwards or clears it itself.
    void NewDialog()
    {
        vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
        QObject::connect(vm.get(), &DatabaseSettingsPanelViewModel::Completed,
                         [this](bool r) { completed.append(r); });
    }

    // Runs OK through its command (as Enter does) and waits for a password change to end.
    void PressOk()
    {
        vm->OkCommand()->Execute();
        // A failed ASSERT leaves only this helper, not the test that called it, so clean-up
        // written after PressOk still runs.
        ASSERT_TRUE(WaitUntil([this] { return !vm->IsApplyingPassword(); }));
    }

    // Whether the file on disk opens with `password` (through a connection of its own).
    bool OpensWith(const QString &password) const
    {
        // SQLCipher notices a wrong key only when a page is read, so the answer rests on reading
        // the general record as well as on opening. Any standard exception counts as "does not
        // open", whatever its cause.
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

    // Reads row 0 through the dialog's own connection, not a new one. After a password change it
    // therefore also proves that this connection can still read the file.
    QString GeneralText(const char *column) const
    {
        return db->GetGeneral().Value(0, QString::fromLatin1(column)).toString();
    }

    // Members are destroyed in reverse order: the view model goes before the data-access object
    // whose raw pointer it was given, and the temporary folder goes last, after the connection to
    // the file in it.
    ScopedTempHome home;
    QString path;
    std::unique_ptr<SQLiteDatabaseInterface> db;
    std::unique_ptr<DatabaseSettingsPanelViewModel> vm;
    QList<bool> completed;
};

// One rung of the validation: an edit made on a fresh dialog and what the dialog must then say and
// allow. The message and the OK state are separate expectations, because an unchanged dialog shows
// no message and still cannot be confirmed.
struct LadderCase
{
    const char *name;
    bool encrypted;
    std::function<void(DatabaseSettingsPanelViewModel &)> edit;
    const char *messageKey; // nullptr: no message
    bool canOk;
};

} // namespace

// Nothing is confirmed here; only the state after the edits is examined. Each case gets a file and
// a dialog of its own, so no edit carries over to the next one.
TEST_F(FileSettingsTest, ValidationLadder)
{
    const LadderCase cases[] = {
        {"unchanged", false, [](auto &) {}, nullptr, false},
        {"changed and changed back", false,
         [](auto &v) {
             v.SetUsername(QStringLiteral("Sam"));
             // Going back to the stored name must disable OK again: what counts is the difference
             // from the stored record, not whether a setter was called.
             v.SetUsername(QStringLiteral("Alex"));
         },
         nullptr, false},
        {"plain edit", false, [](auto &v) { v.SetComment(QStringLiteral("Flat")); }, nullptr, true},
        {"constraint with a transaction in another year", false,
         [](auto &v) {
             // The only transaction is from 2023, so a constraint to 2024 would contradict the
             // data already in the file.
             v.SetYear(2024);
             v.SetYearConstraint(true);
         },
         "YearConstraintError", false},
        {"constraint on the transactions' year", false, [](auto &v) { v.SetYearConstraint(true); }, nullptr,
         true},
        {"constraint with year 0", false,
         [](auto &v) {
             // Year 0 means that no year is set, so there is nothing for the 2023 transaction to
             // violate and the constraint is accepted.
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
             // The entries differ only in case, which must count as a mismatch.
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
             // The two new entries agree, which leaves the missing current password as the only
             // reason for the message.
             v.SetNewPassword(QStringLiteral("n"));
             v.SetConfirmNewPassword(QStringLiteral("n"));
         },
         "CurrentPasswordRequired", false},
        {"change with different entries", true,
         [](auto &v) {
             // The current password is filled in so that the check gets past that rung. The
             // confirmation stays empty, so "n" is compared with an empty text.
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
        // The view model is released before the object it points to, and the file is removed last
        // because the path stays set: the next Open creates its file under the same name.
        vm.reset();
        db.reset();
        QFile::remove(path);
    }
}

// Takes one open file through setting, changing and removing its password. Each step starts from
// the password the previous one left, so a failure early on makes the later steps meaningless;
// hence the ASSERTs on the number of results.
TEST_F(FileSettingsTest, EncryptChangeAndRemoveThePasswordOfTheOpenFile)
{
    Open(QString());
    vm->SetIsPasswordProtected(true);
    vm->SetNewPassword(QStringLiteral("first"));
    vm->SetConfirmNewPassword(QStringLiteral("first"));
    // An ordinary field is changed together with the password, so one OK has to write the record
    // and replace the key.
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
    // The list still holds the result of the first dialog: one entry from setting the password and
    // one from changing it.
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
    // The connector must forget the old password too, since the file it has open no longer has
    // one.
    EXPECT_TRUE(db->Connector()->Password().isEmpty());
    EXPECT_EQ(GeneralText("Username"), QStringLiteral("Sam"));
    EXPECT_EQ(vm->PasswordChangeMessage(), General::GetResource(QStringLiteral("PasswordRemovedMessage")));

    // Settings without a password change say nothing more than closing.
    vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
    // This view model is not connected to the list of results; only its message is of interest.
    vm->SetUsername(QStringLiteral("Kim"));
    PressOk();
    EXPECT_TRUE(vm->PasswordChangeMessage().isEmpty());
}

// Validation cannot tell that the current password is wrong, only that one was entered, so the
// error appears after OK. It then blocks OK until the next edit.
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
    // The comment was edited in the same dialog. It must still be the old one, because a refused
    // password may not leave half of the settings stored.
    EXPECT_EQ(GeneralText("Comment"), QStringLiteral("Household"));
    vm->SetCurrentPassword(QStringLiteral("Secret"));
    EXPECT_TRUE(vm->CanExecuteOK()) << "the next edit validates again";
}

// A failure in the middle of replacing the file must leave the old password, the old record and a
// usable connection.
TEST_F(FileSettingsTest, FailedPasswordChangeKeepsFileAndRecord)
{
    Open(QStringLiteral("old"));
    // The hook is called with the name of each step and throws at "verified", which breaks off the
    // replacement at that point.
    SQLiteDatabaseConnector::SetReplaceStepHookForTests([](const char *step) {
        if (std::string(step) == "verified") throw std::runtime_error("disk full");
    });
    vm->SetCurrentPassword(QStringLiteral("old"));
    vm->SetNewPassword(QStringLiteral("new"));
    vm->SetConfirmNewPassword(QStringLiteral("new"));
    vm->SetComment(QStringLiteral("changed"));
    PressOk();
    // The hook is static and would break the password changes of later tests. It is cleared only
    // after PressOk has waited for the worker, which may still be calling it until then.
    SQLiteDatabaseConnector::SetReplaceStepHookForTests({});
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_FALSE(vm->ValidationMessage().isEmpty());
    EXPECT_FALSE(vm->CanExecuteOK());
    EXPECT_TRUE(OpensWith(QStringLiteral("old")));
    EXPECT_EQ(GeneralText("Comment"), QStringLiteral("Household")) << "the UI connection still works";
}

// The engine's English never reaches the dialog: its failure becomes a reason of our tables.
TEST_F(FileSettingsTest, AFailedPasswordChangeIsToldInTheSessionsLanguage)
{
    // The expected texts below are French literals, so the language has to be in place before the
    // dialog builds its message.
    ScopedCulture french("fr_FR");
    const struct
    {
        // SQLite's result code picks the reason. A code without a text of its own appears as its
        // number: SQLITE_CORRUPT is 11, which gives "erreur de base de données 11".
        int code;
        const char *reason;
    } cases[] = {
        {SQLITE_FULL, "espace disque insuffisant"},
        {SQLITE_IOERR, "erreur d'entrée/sortie"},
        {SQLITE_CORRUPT, "erreur de base de données 11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // The code is part of the name, so each pass works on a new file and none has to be
        // deleted.
        path = home.filePath(QStringLiteral("file%1.quorvell").arg(c.code));
        Open(QStringLiteral("old"));
        const int code = c.code;
        SQLiteDatabaseConnector::SetReplaceStepHookForTests([code](const char *step) {
            // The same English text is thrown for all three codes. The French reasons differ, so
            // they can only come from the code, and the English must not show through.
            if (std::string(step) == "verified")
                throw SQLiteError(code, QStringLiteral("database or disk is full"));
        });
        vm->SetCurrentPassword(QStringLiteral("old"));
        vm->SetNewPassword(QStringLiteral("new"));
        vm->SetConfirmNewPassword(QStringLiteral("new"));
        PressOk();
        SQLiteDatabaseConnector::SetReplaceStepHookForTests({});
        EXPECT_EQ(vm->ValidationMessage(), QStringLiteral("Impossible de modifier le mot de passe\u00a0: ") +
                                               QString::fromUtf8(c.reason));
        EXPECT_TRUE(OpensWith(QStringLiteral("old")));
        vm.reset();
        db.reset();
    }
}

TEST_F(FileSettingsTest, PasswordChangeRunsOffTheUiThreadAndCannotBeCancelled)
{
    Open(QString());
    vm->SetIsPasswordProtected(true);
    vm->SetNewPassword(QStringLiteral("p"));
    vm->SetConfirmNewPassword(QStringLiteral("p"));
    // The command is executed directly because PressOk would wait for the end, and the state in
    // between is what matters here.
    vm->OkCommand()->Execute();
    // The replace has not happened yet when OK returns: it runs on a worker.
    ASSERT_TRUE(vm->IsApplyingPassword());
    EXPECT_FALSE(vm->CancelCommand()->CanExecute());
    EXPECT_FALSE(vm->OkCommand()->CanExecute());
    // Calls the handler past its disabled command. It must do nothing: the list ends with a single
    // true, with no false from a cancel before or after it.
    vm->OnCancel();
    ASSERT_TRUE(WaitUntil([this] { return !vm->IsApplyingPassword(); }));
    EXPECT_EQ(completed, QList<bool>{true});
}

// An unset year is shown as 0 but stored as an empty value, and saving the dialog must not turn
// the empty value into a 0.
TEST_F(FileSettingsTest, EmptyYearShowsZeroAndIsWrittenBackEmpty)
{
    Open(QString());
    db->ChangeGeneral(QStringLiteral("Alex"), QString(), 0, false, QStringLiteral("EUR"), false);
    // The dialog made by Open was created while the year was still 2023, so a new one is needed to
    // load the changed record.
    vm = std::make_unique<DatabaseSettingsPanelViewModel>(db.get());
    EXPECT_EQ(vm->Year(), 0);
    // Some other field has to change, since OK stays disabled on an unchanged dialog. The record
    // is then written with the year still at 0.
    vm->SetWriteProtect(true);
    PressOk();
    EXPECT_TRUE(db->GetGeneral().Value(0, QStringLiteral("Year")).toString().isEmpty());
    EXPECT_TRUE(General::ParseDbBool(db->GetGeneral().Value(0, QStringLiteral("WriteProtect"))));
}

namespace {
// Names in `folder` and whether any file there holds a readable (unencrypted) data file.
struct FolderState
{
    QStringList Names;
    bool HasPlaintext = false;
};

FolderState StateOf(const QString &folder)
{
    FolderState state;
    const QDir dir(folder);
    // Hidden and system entries are included so that a leftover temporary file is seen even if its
    // name begins with a dot.
    state.Names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : state.Names) {
        QFile file(dir.filePath(name));
        // A plain SQLite file begins with this text, while SQLCipher's default format has a random
        // salt in its place. Opening follows symbolic links, so a link to a plain file counts as
        // plain as well.
        if (file.open(QIODevice::ReadOnly) && file.read(16).startsWith("SQLite format 3"))
            state.HasPlaintext = true;
    }
    return state;
}
} // namespace

// A file opened through a symbolic link gets its new key itself, in its own folder; the link
// stays a link, and no copy of the content is left in either folder.
TEST_F(FileSettingsTest, APasswordChangeThroughASymbolicLinkReplacesTheRealFile)
{
    ASSERT_TRUE(QDir().mkdir(home.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QDir().mkdir(home.filePath(QStringLiteral("links"))));
    path = home.filePath(QStringLiteral("real/home.quorvell"));
    const QString link = home.filePath(QStringLiteral("links/home.quorvell"));
    // The link is made before its target exists, which a symbolic link allows. Open then creates
    // the file at the real path and opens it again through the link.
    ASSERT_TRUE(QFile::link(path, link));
    Open(QString(), link);

    // Each old password is the new one of the step before, so the order of the steps is fixed. An
    // empty password stands for an unencrypted file.
    const struct
    {
        const char *name;
        QString oldPassword, newPassword;
    } steps[] = {{"set", QString(), QStringLiteral("first")},
                 {"change", QStringLiteral("first"), QStringLiteral("second")},
                 {"remove", QStringLiteral("second"), QString()}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        NewDialog();
        // An unprotected file needs the protection ticked; a protected one has it ticked already
        // and needs the current password instead.
        if (step.oldPassword.isEmpty()) {
            vm->SetIsPasswordProtected(true);
        } else {
            vm->SetCurrentPassword(step.oldPassword);
            if (step.newPassword.isEmpty()) vm->SetIsPasswordProtected(false);
        }
        if (!step.newPassword.isEmpty()) {
            vm->SetNewPassword(step.newPassword);
            vm->SetConfirmNewPassword(step.newPassword);
        }
        PressOk();
        ASSERT_EQ(completed.size(), 1) << vm->ValidationMessage().toStdString();
        // Cleared for each step, so the check above expects exactly one result every time.
        completed.clear();

        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
        // Both checks open the real path and not the link, which shows that the target itself was
        // given the new key.
        EXPECT_TRUE(OpensWith(step.newPassword));
        EXPECT_FALSE(OpensWith(step.oldPassword));
        const FolderState real = StateOf(QFileInfo(path).absolutePath());
        const FolderState links = StateOf(QFileInfo(link).absolutePath());
        // Exactly one name in each folder means that neither a temporary file nor a journal was
        // left behind.
        EXPECT_EQ(real.Names, QStringList{QStringLiteral("home.quorvell")});
        EXPECT_EQ(links.Names, QStringList{QStringLiteral("home.quorvell")});
        EXPECT_EQ(real.HasPlaintext, step.newPassword.isEmpty());
        // Reading through the link finds the real file's header, so plain content is expected here
        // once the password has been removed.
        EXPECT_FALSE(links.HasPlaintext && !step.newPassword.isEmpty());
        EXPECT_EQ(GeneralText("Username"), QStringLiteral("Alex")) << "the UI connection follows the new key";
    }
}

// A second hard link would keep the old content (and with it the old key, or none): the change
// is refused with a message that says why, and both names stay as they were.
TEST_F(FileSettingsTest, APasswordChangeOnAFileWithSeveralNamesIsRefused)
{
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        completed.clear();
        // The files of a pass are not deleted, so the two passes need different names.
        path =
            home.filePath(encrypted ? QStringLiteral("secret.quorvell") : QStringLiteral("plain.quorvell"));
        // The second name contains the first one, so the filter at the end of the pass finds both,
        // along with any temporary file named after them.
        const QString other = path + QStringLiteral(".other.quorvell");
        const QString password = encrypted ? QStringLiteral("old") : QString();
        Open(password);
        db->Connector()->Close();
        // The POSIX call makes a second hard link to the same file. QFile::link would make a
        // symbolic link, which is the case that is allowed.
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        const auto hash = [](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly)
                       ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                       : QByteArray();
        };
        const QByteArray before = hash(path);

        // Without the current password an encrypted file would already be stopped by validation,
        // and the check for other names would not be reached.
        if (encrypted) vm->SetCurrentPassword(password);
        vm->SetIsPasswordProtected(true);
        vm->SetNewPassword(QStringLiteral("new"));
        vm->SetConfirmNewPassword(QStringLiteral("new"));
        PressOk();
        EXPECT_TRUE(completed.isEmpty());
        // Only part of the message is compared, because the reason may be embedded in a longer
        // sentence. It has to name the file.
        EXPECT_TRUE(vm->ValidationMessage().contains(LocalizedException::GetLocalizedMessage(
            QStringLiteral("DataFileHasOtherNamesError"), {QFileInfo(path).fileName()})))
            << vm->ValidationMessage().toStdString();
        db->Connector()->Close();
        // Equal hashes under both names show that the shared content was not touched, not even by
        // a rewrite with the same key.
        EXPECT_EQ(hash(path), before);
        EXPECT_EQ(hash(other), before);
        EXPECT_TRUE(OpensWith(password));
        EXPECT_EQ(StateOf(home.path()).Names.filter(QFileInfo(path).fileName()).size(), 2)
            << "no temp file is left";
        db.reset();
    }
}
