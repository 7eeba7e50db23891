/*
 * Keeps the state of a password prompt that works in two modes, selected by the factory function
 * that creates it. The plain mode asks for one password and ends with Completed; the conversion
 * mode can also collect a new password and ends with ConversionCompleted. Cancelling ends with
 * Completed in both modes, so a listener for conversions has to handle that signal as well.
 * Password setters share one path that replaces the old text, overwrites it and clears a shown
 * error.
 */
#include "dialogs/PasswordInputPanelViewModel.h"

#include <QFileInfo>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/SecretText.h"

namespace {

// Inserts only the last part of the path: "/data/books.db" is shown as "books.db". If the resource
// text cannot be formatted, it is returned unchanged, so the prompt still has a message.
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

// Overwrites the three password fields before their memory is released; a new secret field must be
// added to this list.
PasswordInputPanelViewModel::~PasswordInputPanelViewModel()
{
    for (QString *secret : {&_password, &_newPassword, &_confirmPassword})
        SecretText::Wipe(*secret);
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
    // Must come before SetApplyExistingPassword, which only adjusts the new-password fields when
    // this flag is set.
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
    // HasMessage is a separate property name, and Set announces only the one it is given, so
    // bindings to HasMessage need their own notice.
    Raise(QStringLiteral("HasMessage"));
}

void PasswordInputPanelViewModel::SetErrorMessage(const QString &value)
{
    Set(_errorMessage, value, QStringLiteral("ErrorMessage"));
    Raise(QStringLiteral("HasError"));
}

void PasswordInputPanelViewModel::ClearErrorOnInput()
{
    // The check avoids sending error notices on every keystroke when no error is shown.
    if (!_errorMessage.isEmpty()) SetErrorMessage(QStringLiteral(""));
}

void PasswordInputPanelViewModel::SetSecret(QString &field, const QString &value, const QString &name)
{
    // This copy shares its buffer with field until Set replaces field. Wiping earlier would not
    // do, since writing to a shared QString detaches it and overwrites a fresh copy, leaving the
    // original text in memory.
    QString previous = field;
    Set(field, SecretText::Own(value), name);
    // Replaced: the old text's buffer is this copy's alone now, and is overwritten.
    SecretText::Wipe(previous);
    ClearErrorOnInput();
}

void PasswordInputPanelViewModel::SetPassword(const QString &value)
{
    SetSecret(_password, value, QStringLiteral("Password"));
}

void PasswordInputPanelViewModel::SetNewPassword(const QString &value)
{
    SetSecret(_newPassword, value, QStringLiteral("NewPassword"));
}

void PasswordInputPanelViewModel::SetConfirmPassword(const QString &value)
{
    SetSecret(_confirmPassword, value, QStringLiteral("ConfirmPassword"));
}

void PasswordInputPanelViewModel::SetShowApplyExistingPasswordOption(bool value)
{
    Set(_showApplyExistingPasswordOption, value, QStringLiteral("ShowApplyExistingPasswordOption"));
}

void PasswordInputPanelViewModel::SetApplyExistingPassword(bool value)
{
    Set(_applyExistingPassword, value, QStringLiteral("ApplyExistingPassword"));
    // In conversion mode the two flags are opposites: ticking the box hides the new-password
    // fields, clearing it shows them. Text already typed there is kept.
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
    // Compares only when the fields are visible and a new password was typed: "abc" against "abd"
    // stops with an error and leaves the prompt open. An empty new password passes even if the
    // confirmation has text.
    if (_showNewPasswordFields && !_newPassword.isEmpty() && _newPassword != _confirmPassword) {
        SetErrorMessage(General::GetResource(QStringLiteral("PasswordMismatch")));
        return;
    }
    // Stays null when the box is cleared and no new password was typed. With the box ticked it
    // takes the existing password, and anything left in the hidden fields is ignored.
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
