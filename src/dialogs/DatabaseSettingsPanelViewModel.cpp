/*
 * Holds the edits of the file settings dialog and applies them on OK. The constructor loads the
 * stored record and keeps a second copy as the originals; the public setters store a value and run
 * Validate, which compares with those originals and decides whether OK is enabled. OnOk validates
 * again, checks the current password where one is needed, then writes the general record at once
 * or first hands a password change to a worker. The worker's outcome comes back through
 * FinishPasswordChange, and the record is written only if the change succeeded. Completed(true)
 * follows a successful write.
 */
#include "dialogs/DatabaseSettingsPanelViewModel.h"

#include <QFuture>
#include <QLocale>

#include <exception>

#include "core/BackgroundJob.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "core/PlatformExceptions.h"
#include "core/Res.h"
#include "core/SecretText.h"
#include "core/UiContinuation.h"
#include "database/DataTable.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"

namespace {

// A null cell becomes an empty text, so the edit fields and the originals start from the same
// plain value.
QString Text(const QVariant &cell)
{
    return cell.isNull() ? QStringLiteral("") : cell.toString();
}

} // namespace

DatabaseSettingsPanelViewModel::DatabaseSettingsPanelViewModel(SQLiteDatabaseInterface *dbInterface,
                                                               QObject *parent)
    : ViewModelBase(parent), _dbInterface(dbInterface)
{
    // Loading comes before the commands exist, so the setters it calls skip validation while the
    // originals and the encryption state are still incomplete. The Validate at the end of the
    // constructor makes the first real check.
    LoadData();
    _wasOriginallyEncrypted = _dbInterface->Connector()->IsEncrypted();
    _isPasswordProtected = _wasOriginallyEncrypted;
    // Enter runs OK only while OK is enabled, and never twice while a password change runs.
    _okCommand = Command::Create(
        this, [this] { OnOk(); }, [this] { return _canExecuteOK && !_isApplyingPassword; });
    _okCommand->ObserveProperties(this,
                                  {QStringLiteral("CanExecuteOK"), QStringLiteral("IsApplyingPassword")});
    _cancelCommand = Command::Create(
        this, [this] { OnCancel(); }, [this] { return !_isApplyingPassword; });
    _cancelCommand->ObserveProperties(this, {QStringLiteral("IsApplyingPassword")});
    Validate();
}

DatabaseSettingsPanelViewModel::~DatabaseSettingsPanelViewModel()
{
    // Covers the three typed passwords; SetSecret has already overwritten the values they
    // replaced.
    for (QString *secret : {&_currentPassword, &_newPassword, &_confirmNewPassword})
        SecretText::Wipe(*secret);
}

void DatabaseSettingsPanelViewModel::SetSecret(QString &field, const QString &value, const QString &name)
{
    // This copy shares the old buffer and keeps it alive across the assignment, so that there is
    // still something to overwrite afterwards.
    QString previous = field;
    Set(field, SecretText::Own(value), name);
    // Replaced: the old text's buffer is this copy's alone now, and is overwritten.
    SecretText::Wipe(previous);
    Validate();
}

void DatabaseSettingsPanelViewModel::LoadData()
{
    const DataTable general = _dbInterface->GetGeneral();
    // Without a row the defaults stay on both sides: 0 equals 0, false equals false, and a null
    // QString equals an empty one, so HasChanges reports no edit.
    if (general.RowCount() == 0) return;
    SetUsername(Text(general.Value(0, QStringLiteral("Username"))));
    SetComment(Text(general.Value(0, QStringLiteral("Comment"))));
    SetCurrency(Text(general.Value(0, QStringLiteral("Currency"))));
    bool ok = false;
    const int year = QLocale().toInt(Text(general.Value(0, QStringLiteral("Year"))), &ok);
    // Text that is not a whole number in the default locale, an empty cell included, gives 0,
    // which Validate takes as no year to check.
    _year = ok ? year : 0;
    _yearConstraint = General::ParseDbBool(general.Value(0, QStringLiteral("YearConstraint")));
    SetWriteProtect(General::ParseDbBool(general.Value(0, QStringLiteral("WriteProtect"))));
    // The originals are taken from the converted fields, not from the raw cells, so a conversion
    // such as an unreadable year turning into 0 does not count as an edit.
    _originalUsername = _username;
    _originalComment = _comment;
    _originalYear = _year;
    _originalYearConstraint = _yearConstraint;
    _originalCurrency = _currency;
    _originalWriteProtect = _writeProtect;
    // These two were assigned directly, without their setters, so their change is announced here.
    Raise({QStringLiteral("Year"), QStringLiteral("YearConstraint")});
}

void DatabaseSettingsPanelViewModel::SetUsername(const QString &value)
{
    Set(_username, value, QStringLiteral("Username"));
    Validate();
}

void DatabaseSettingsPanelViewModel::SetComment(const QString &value)
{
    Set(_comment, value, QStringLiteral("Comment"));
    Validate();
}

void DatabaseSettingsPanelViewModel::SetYear(int value)
{
    Set(_year, value, QStringLiteral("Year"));
    Validate();
}

void DatabaseSettingsPanelViewModel::SetYearConstraint(bool value)
{
    Set(_yearConstraint, value, QStringLiteral("YearConstraint"));
    Validate();
}

void DatabaseSettingsPanelViewModel::SetCurrency(const QString &value)
{
    Set(_currency, value, QStringLiteral("Currency"));
    Validate();
}

void DatabaseSettingsPanelViewModel::SetWriteProtect(bool value)
{
    Set(_writeProtect, value, QStringLiteral("WriteProtect"));
    Validate();
}

void DatabaseSettingsPanelViewModel::SetCurrentPassword(const QString &value)
{
    SetSecret(_currentPassword, value, QStringLiteral("CurrentPassword"));
}

void DatabaseSettingsPanelViewModel::SetNewPassword(const QString &value)
{
    SetSecret(_newPassword, value, QStringLiteral("NewPassword"));
}

void DatabaseSettingsPanelViewModel::SetConfirmNewPassword(const QString &value)
{
    SetSecret(_confirmNewPassword, value, QStringLiteral("ConfirmNewPassword"));
}

void DatabaseSettingsPanelViewModel::SetIsPasswordProtected(bool value)
{
    // The visibility of the new password fields is computed from this flag and has no setter of
    // its own, so its change is raised here, and only when the flag really changed.
    if (Set(_isPasswordProtected, value, QStringLiteral("IsPasswordProtected")))
        Raise({QStringLiteral("ShowCurrentPasswordField"), QStringLiteral("ShowNewPasswordFields")});
    Validate();
}

void DatabaseSettingsPanelViewModel::SetValidationMessage(const QString &value)
{
    Set(_validationMessage, value, QStringLiteral("ValidationMessage"));
    // ShowValidationInfo depends on both the message and CanExecuteOK, so both setters raise it.
    Raise(QStringLiteral("ShowValidationInfo"));
}

void DatabaseSettingsPanelViewModel::SetCanExecuteOK(bool value)
{
    Set(_canExecuteOK, value, QStringLiteral("CanExecuteOK"));
    Raise(QStringLiteral("ShowValidationInfo"));
}

void DatabaseSettingsPanelViewModel::SetIsApplyingPassword(bool value)
{
    Set(_isApplyingPassword, value, QStringLiteral("IsApplyingPassword"));
}

bool DatabaseSettingsPanelViewModel::HasChanges() const
{
    // Setting a first password shows up as a changed protection flag. A new password on an already
    // encrypted file leaves that flag alone, so the last condition catches it.
    return _username != _originalUsername || _comment != _originalComment || _currency != _originalCurrency ||
           _year != _originalYear || _yearConstraint != _originalYearConstraint ||
           _writeProtect != _originalWriteProtect || _isPasswordProtected != _wasOriginallyEncrypted ||
           (_wasOriginallyEncrypted && !_newPassword.isEmpty());
}

bool DatabaseSettingsPanelViewModel::NeedsCurrentPassword() const
{
    // Only removing or replacing an existing password needs the old one. On an encrypted file with
    // the box still ticked and no new password, editing the comment alone gives false.
    return _wasOriginallyEncrypted && (!_isPasswordProtected || !_newPassword.isEmpty());
}

void DatabaseSettingsPanelViewModel::Validate()
{
    // The constructor's own setters run before the commands exist.
    if (!_okCommand) return;
    // Message and flag are reset first, so a refusal from an earlier run does not outlive the edit
    // that cured it. With no changes OK is disabled but the message stays empty, so
    // ShowValidationInfo is false.
    SetValidationMessage(QStringLiteral(""));
    SetCanExecuteOK(true);
    QString message;
    if (!HasChanges()) {
        SetCanExecuteOK(false);
        return;
    }
    // The first failing rule supplies the message. With the constraint on and year 2024, any
    // transaction outside 2024 refuses OK; with year 0 the database is not asked.
    if (_yearConstraint && _year > 0 && _dbInterface->HasTransactionsOutsideYear(_year))
        message = Res(u"YearConstraintError");
    else if (NeedsCurrentPassword() && _currentPassword.isEmpty())
        message = Res(u"CurrentPasswordRequired");
    else if (_isPasswordProtected && !_wasOriginallyEncrypted && _newPassword.isEmpty())
        message = Res(u"PasswordRequired");
    else if (_isPasswordProtected && !_newPassword.isEmpty() && _newPassword != _confirmNewPassword)
        message = Res(u"PasswordMismatch");
    if (!message.isEmpty()) Refuse(message);
}

// The refusal lasts until the next Validate, which any public setter triggers.
void DatabaseSettingsPanelViewModel::Refuse(const QString &message)
{
    SetValidationMessage(message);
    SetCanExecuteOK(false);
}

std::optional<QString> DatabaseSettingsPanelViewModel::PasswordAction() const
{
    // Removal is tested first, so text left in the new password box is ignored once protection is
    // unticked. An encrypted file with the box ticked and "abc" typed yields "abc"; with that box
    // empty it yields nullopt.
    if (_wasOriginallyEncrypted && !_isPasswordProtected) return QStringLiteral("");
    if (_isPasswordProtected && !_newPassword.isEmpty()) return _newPassword;
    return std::nullopt;
}

void DatabaseSettingsPanelViewModel::OnOk()
{
    // The command's condition already blocks this, but OnOk is public and can be called directly.
    if (_isApplyingPassword) return;
    Validate();
    if (!_canExecuteOK) return;
    const std::shared_ptr<SQLiteDatabaseConnector> &connector = _dbInterface->Connector();
    if (NeedsCurrentPassword()) {
        // The typed password is compared with the one the connector holds, without opening the
        // file again. The local copy is wiped before the result is acted on, so both outcomes pass
        // through the wipe.
        QString stored = connector->Password();
        const bool wrong = _currentPassword != stored;
        SecretText::Wipe(stored);
        if (wrong) {
            Refuse(Res(u"InvalidDatabasePassword"));
            return;
        }
    }
    const std::optional<QString> newPassword = PasswordAction();
    if (!newPassword) {
        WriteGeneralAndComplete();
        return;
    }

    // The worker replaces the file through a connection of its own; the UI connection must not
    // hold the file meanwhile.
    const QString name = connector->DbName();
    const QString location = connector->DbLocation();
    QString oldPassword = connector->Password();
    // The state at loading selects the operation: a plain file is encrypted, while an encrypted
    // one is re-keyed, with an empty target meaning removal.
    const bool encrypt = !_wasOriginallyEncrypted;
    QString target = *newPassword;
    try {
        connector->Close();
    } catch (const std::exception &e) {
        Refuse(ExceptionMessage(e));
        return;
    }
    // Set only after the close succeeded, since a refusal above must leave OK and Cancel usable.
    // From here until FinishPasswordChange both commands are disabled.
    SetIsApplyingPassword(true);
    // The error goes back as thrown: its text is made on the UI thread, in the language of then.
    auto change =
        BackgroundJob::Run([name, location, oldPassword, encrypt, target]() mutable -> std::exception_ptr {
            // An exception is caught here and returned as the job's value, so an ordinary failure
            // reaches the first continuation below, with null meaning success.
            std::exception_ptr error;
            try {
                SQLiteDatabaseConnector worker(name, location, oldPassword);
                worker.Open();
                if (encrypt)
                    worker.EncryptDatabase(target);
                else
                    worker.ChangePassword(target);
                worker.Close();
            } catch (...) {
                error = std::current_exception();
            }
            // Reached on success and on failure alike, because the catch above lets nothing past
            // it.
            SecretText::Wipe(oldPassword);
            SecretText::Wipe(target);
            return error;
        });
    UiContinuation::Then(
        change, this,
        [this, target](std::exception_ptr error) mutable {
            FinishPasswordChange(error, target);
            SecretText::Wipe(target);
        },
        // Ended without its outcome: a failed change all the same, never a dialog busy for good.
        [this, target](std::exception_ptr error) mutable {
            FinishPasswordChange(
                error ? error : std::make_exception_ptr(LocalizedExceptions::General::UnknownError()),
                target);
            SecretText::Wipe(target);
        });
}

void DatabaseSettingsPanelViewModel::FinishPasswordChange(std::exception_ptr error,
                                                          const QString &newPassword)
{
    // The busy state ends before the outcome is handled, so after a refusal the user can correct
    // the input or cancel.
    SetIsApplyingPassword(false);
    if (error) {
        // The file kept its old key; the UI connector still has it and reopens on next use.
        const QString text = ExceptionMessage(error);
        Refuse(text.isEmpty() ? Res(u"UnknownError") : text);
        return;
    }
    // The connector must have the new password before the general record is written, because that
    // write goes to the file as the worker left it. A removal passes a null text.
    _dbInterface->Connector()->SetPassword(newPassword.isEmpty() ? QString() : newPassword);
    // An empty new password means removed; otherwise a file that was encrypted at loading gives
    // changed, and a plain one gives set.
    _passwordChangeMessage = newPassword.isEmpty()     ? Res(u"PasswordRemovedMessage")
                             : _wasOriginallyEncrypted ? Res(u"PasswordChangedMessage")
                                                       : Res(u"PasswordSetMessage");
    WriteGeneralAndComplete();
}

void DatabaseSettingsPanelViewModel::WriteGeneralAndComplete()
{
    try {
        // On failure Completed is not emitted, so the dialog's owner gets no result and the
        // message is shown instead.
        _dbInterface->ChangeGeneral(_username, _comment, _year, _yearConstraint, _currency, _writeProtect);
    } catch (const std::exception &e) {
        Refuse(ExceptionMessage(e));
        return;
    }
    emit Completed(true);
}

void DatabaseSettingsPanelViewModel::OnCancel()
{
    // Keeps a direct call from ending the dialog while the worker is replacing the file.
    if (_isApplyingPassword) return;
    emit Completed(false);
}
