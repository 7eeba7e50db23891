#include "dialogs/PasswordInputPanelViewModel.h"

#include <QFileInfo>

#include "core/CompositeFormatter.h"
#include "core/General.h"

namespace {

QString FormatWithFileName(const QString &key, const QString &filePath)
{
    const QString format = General::GetResource(key);
    return CompositeFormatter::TryFormat(format, {QFileInfo(filePath).fileName()}).value_or(format);
}

} // namespace

PasswordInputPanelViewModel::PasswordInputPanelViewModel(QObject *parent) : ViewModelBase(parent)
{
    _okCommand = Command::Create(this, [this] { OnOK(); });
    _cancelCommand = Command::Create(this, [this] { OnCancel(); });
}

PasswordInputPanelViewModel *
PasswordInputPanelViewModel::CreateForEncryptedDatabase(const QString &filePath, const QString &errorMessage,
                                                        QObject *parent)
{
    auto *vm = new PasswordInputPanelViewModel(parent);
    vm->SetTitle(General::GetResource(QStringLiteral("EncryptedDatabasePasswordTitle")));
    vm->SetMessage(FormatWithFileName(QStringLiteral("EncryptedDatabasePasswordMessage"), filePath));
    if (!errorMessage.isEmpty()) vm->SetErrorMessage(errorMessage);
    return vm;
}

PasswordInputPanelViewModel *PasswordInputPanelViewModel::CreateForAccessConversionWithOptions(
    const QString &filePath, const QString &errorMessage, QObject *parent)
{
    auto *vm = new PasswordInputPanelViewModel(parent);
    vm->_isConversionMode = true;
    vm->SetShowApplyExistingPasswordOption(true);
    vm->SetApplyExistingPassword(true);
    vm->SetShowNewPasswordFields(false);
    vm->SetTitle(General::GetResource(QStringLiteral("AccessDatabasePasswordTitle")));
    vm->SetMessage(FormatWithFileName(QStringLiteral("AccessDatabasePasswordMessageWithOptions"), filePath));
    if (!errorMessage.isEmpty()) vm->SetErrorMessage(errorMessage);
    return vm;
}

void PasswordInputPanelViewModel::SetMessage(const QString &value)
{
    Set(_message, value, QStringLiteral("Message"));
    Raise(QStringLiteral("HasMessage"));
}

void PasswordInputPanelViewModel::SetErrorMessage(const QString &value)
{
    Set(_errorMessage, value, QStringLiteral("ErrorMessage"));
    Raise(QStringLiteral("HasError"));
}

void PasswordInputPanelViewModel::ClearErrorOnInput()
{
    if (!_errorMessage.isEmpty()) SetErrorMessage(QStringLiteral(""));
}

void PasswordInputPanelViewModel::SetPassword(const QString &value)
{
    Set(_password, value, QStringLiteral("Password"));
    ClearErrorOnInput();
}

void PasswordInputPanelViewModel::SetNewPassword(const QString &value)
{
    Set(_newPassword, value, QStringLiteral("NewPassword"));
    ClearErrorOnInput();
}

void PasswordInputPanelViewModel::SetConfirmPassword(const QString &value)
{
    Set(_confirmPassword, value, QStringLiteral("ConfirmPassword"));
    ClearErrorOnInput();
}

void PasswordInputPanelViewModel::SetShowApplyExistingPasswordOption(bool value)
{
    Set(_showApplyExistingPasswordOption, value, QStringLiteral("ShowApplyExistingPasswordOption"));
}

void PasswordInputPanelViewModel::SetApplyExistingPassword(bool value)
{
    Set(_applyExistingPassword, value, QStringLiteral("ApplyExistingPassword"));
    if (_isConversionMode) SetShowNewPasswordFields(!value);
}

void PasswordInputPanelViewModel::SetShowNewPasswordFields(bool value)
{
    Set(_showNewPasswordFields, value, QStringLiteral("ShowNewPasswordFields"));
}

void PasswordInputPanelViewModel::OnOK()
{
    if (!_isConversionMode) {
        // Never null: an empty box still means "try without a password".
        emit Completed(_password.isNull() ? QStringLiteral("") : _password);
        return;
    }
    if (_showNewPasswordFields && !_newPassword.isEmpty() && _newPassword != _confirmPassword) {
        SetErrorMessage(General::GetResource(QStringLiteral("PasswordMismatch")));
        return;
    }
    QString newPassword;
    if (_applyExistingPassword)
        newPassword = _password;
    else if (!_newPassword.isEmpty())
        newPassword = _newPassword;
    emit ConversionCompleted(_password, newPassword);
}

void PasswordInputPanelViewModel::OnCancel()
{
    // Cancel never starts a conversion: only Completed with a null password is raised.
    emit Completed(QString());
}
