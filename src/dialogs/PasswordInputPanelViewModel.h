#pragma once

#include <QString>

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The password prompt for an encrypted data file, or (where legacy files can be converted) for
// a password-protected legacy file. It never touches a file: the shell acts on its events. The
// typed passwords are kept in buffers of its own, overwritten when replaced and when it goes.
class PasswordInputPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    static PasswordInputPanelViewModel *CreateForEncryptedDatabase(const QString &filePath,
                                                                   const QString &errorMessage,
                                                                   QObject *parent = nullptr);
    static PasswordInputPanelViewModel *CreateForAccessConversionWithOptions(const QString &filePath,
                                                                             const QString &errorMessage,
                                                                             QObject *parent = nullptr);

    ~PasswordInputPanelViewModel() override;

    Command *OKCommand() const { return _okCommand; }
    Command *CancelCommand() const { return _cancelCommand; }

    QString Title() const { return _title; }
    void SetTitle(const QString &value) { Set(_title, value, QStringLiteral("Title")); }
    QString Message() const { return _message; }
    void SetMessage(const QString &value);
    bool HasMessage() const { return !_message.isEmpty(); }
    QString Password() const { return _password; }
    void SetPassword(const QString &value);
    QString NewPassword() const { return _newPassword; }
    void SetNewPassword(const QString &value);
    QString ConfirmPassword() const { return _confirmPassword; }
    void SetConfirmPassword(const QString &value);
    QString ErrorMessage() const { return _errorMessage; }
    void SetErrorMessage(const QString &value);
    bool HasError() const { return !_errorMessage.isEmpty(); }
    bool ShowApplyExistingPasswordOption() const { return _showApplyExistingPasswordOption; }
    void SetShowApplyExistingPasswordOption(bool value);
    bool ApplyExistingPassword() const { return _applyExistingPassword; }
    void SetApplyExistingPassword(bool value);
    bool ShowNewPasswordFields() const { return _showNewPasswordFields; }
    void SetShowNewPasswordFields(bool value);

    void OnOK();
    void OnCancel();

signals:
    // Plain mode: OK passes the typed text (possibly empty); Cancel passes a null text.
    void Completed(const QString &password);
    // Conversion mode: the legacy file's password and the new file's (null: unprotected).
    void ConversionCompleted(const QString &password, const QString &newPassword);

private:
    explicit PasswordInputPanelViewModel(QObject *parent);
    void ClearErrorOnInput();
    void SetSecret(QString &field, const QString &value, const QString &name);

    Command *_okCommand;
    Command *_cancelCommand;
    QString _title = QStringLiteral("");
    QString _message = QStringLiteral("");
    QString _password = QStringLiteral("");
    QString _newPassword = QStringLiteral("");
    QString _confirmPassword = QStringLiteral("");
    QString _errorMessage = QStringLiteral("");
    bool _showApplyExistingPasswordOption = false;
    bool _applyExistingPassword = true;
    bool _showNewPasswordFields = false;
    bool _isConversionMode = false;
};
