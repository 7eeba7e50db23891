#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

class SQLiteDatabaseInterface;

// The file settings dialog: the open file's general record and its password protection.
//
// A password change (encrypt, re-key, remove) copies the whole file, so it runs on a worker:
// the UI connection is closed first, the worker replaces the file through a connector of its
// own, and the UI connector takes the new password and reopens lazily afterwards. While it runs
// `IsApplyingPassword` is true (the shell shows an undismissable progress message and keeps the
// window open until it ends). The replace is atomic: a failure leaves the file as it was. The
// typed passwords are kept in buffers of its own, overwritten when replaced and when it goes.
class DatabaseSettingsPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit DatabaseSettingsPanelViewModel(SQLiteDatabaseInterface *dbInterface, QObject *parent = nullptr);
    ~DatabaseSettingsPanelViewModel() override;

    Command *OkCommand() const { return _okCommand; }
    Command *CancelCommand() const { return _cancelCommand; }

    QString Username() const { return _username; }
    void SetUsername(const QString &value);
    QString Comment() const { return _comment; }
    void SetComment(const QString &value);
    int Year() const { return _year; }
    void SetYear(int value);
    bool YearConstraint() const { return _yearConstraint; }
    void SetYearConstraint(bool value);
    QString Currency() const { return _currency; }
    void SetCurrency(const QString &value);
    bool WriteProtect() const { return _writeProtect; }
    void SetWriteProtect(bool value);
    QString CurrentPassword() const { return _currentPassword; }
    void SetCurrentPassword(const QString &value);
    QString NewPassword() const { return _newPassword; }
    void SetNewPassword(const QString &value);
    QString ConfirmNewPassword() const { return _confirmNewPassword; }
    void SetConfirmNewPassword(const QString &value);
    bool IsPasswordProtected() const { return _isPasswordProtected; }
    void SetIsPasswordProtected(bool value);

    QString ValidationMessage() const { return _validationMessage; }
    bool CanExecuteOK() const { return _canExecuteOK; }
    bool ShowValidationInfo() const { return !_canExecuteOK && !_validationMessage.isEmpty(); }
    bool ShowCurrentPasswordField() const { return _wasOriginallyEncrypted; }
    bool ShowNewPasswordFields() const { return _isPasswordProtected; }
    bool HasChanges() const;
    bool IsApplyingPassword() const { return _isApplyingPassword; }
    // After a successful OK that set, changed or removed the password: the one short message that
    // says so; empty otherwise.
    const QString &PasswordChangeMessage() const { return _passwordChangeMessage; }

    void Validate();
    void OnOk();
    void OnCancel();

signals:
    void Completed(bool result);

private:
    void LoadData();
    void SetSecret(QString &field, const QString &value, const QString &name);
    void SetValidationMessage(const QString &value);
    void SetCanExecuteOK(bool value);
    void SetIsApplyingPassword(bool value);
    bool NeedsCurrentPassword() const;
    // The new password to apply: nullopt for no change, an empty text to remove protection.
    std::optional<QString> PasswordAction() const;
    void FinishPasswordChange(std::exception_ptr error, const QString &newPassword);
    void WriteGeneralAndComplete();
    void Refuse(const QString &message);

    SQLiteDatabaseInterface *_dbInterface;
    Command *_okCommand = nullptr;
    Command *_cancelCommand = nullptr;
    QString _username = QStringLiteral("");
    QString _comment = QStringLiteral("");
    int _year = 0;
    bool _yearConstraint = false;
    QString _currency = QStringLiteral("");
    bool _writeProtect = false;
    QString _currentPassword = QStringLiteral("");
    QString _newPassword = QStringLiteral("");
    QString _confirmNewPassword = QStringLiteral("");
    bool _isPasswordProtected = false;
    QString _validationMessage = QStringLiteral("");
    bool _canExecuteOK = true;
    bool _isApplyingPassword = false;
    QString _passwordChangeMessage;
    bool _wasOriginallyEncrypted = false;
    QString _originalUsername, _originalComment, _originalCurrency;
    int _originalYear = 0;
    bool _originalYearConstraint = false;
    bool _originalWriteProtect = false;
};
