/*
 * Builds the different kinds of message and turns the user's answer into the Completed signal. The
 * factories set properties on a fresh view model; the OK and Cancel commands lead to OnOK and
 * OnCancel, which store the result and then emit. One flag, _canDismiss, enables or disables both
 * commands.
 */
#include "shell/MessagePanelViewModel.h"

MessagePanelViewModel::MessagePanelViewModel(QObject *parent) : ViewModelBase(parent)
{
    // The enabling test reads _canDismiss at the time it is asked, so a change of the flag has to
    // be announced through SetCanDismiss.
    _okCommand = Command::Create(
        this, [this] { OnOK(); }, [this] { return _canDismiss; });
    _cancelCommand = Command::Create(
        this, [this] { OnCancel(); }, [this] { return _canDismiss; });
}

namespace {
MessagePanelViewModel *Simple(const QString &title, const QString &message, bool showCancel)
{
    // Created without a parent: whoever receives it must take ownership, as
    // MessagePanelHost::Present does.
    auto *vm = new MessagePanelViewModel;
    vm->SetTitle(title);
    vm->SetMessage(message);
    vm->SetShowOKButton(true);
    vm->SetShowCancelButton(showCancel);
    return vm;
}
} // namespace

MessagePanelViewModel *MessagePanelViewModel::CreateError(const QString &title, const QString &message)
{
    // Error, information and warning messages are built alike; what tells them apart is the title
    // the caller passes.
    return Simple(title, message, false);
}

MessagePanelViewModel *MessagePanelViewModel::CreateInformation(const QString &title, const QString &message)
{
    return Simple(title, message, false);
}

MessagePanelViewModel *MessagePanelViewModel::CreateWarning(const QString &title, const QString &message)
{
    return Simple(title, message, false);
}

MessagePanelViewModel *MessagePanelViewModel::CreateConfirmation(const QString &title, const QString &message)
{
    return Simple(title, message, true);
}

MessagePanelViewModel *MessagePanelViewModel::CreateErrorWithCheckbox(const QString &title,
                                                                      const QString &message,
                                                                      const QString &checkboxText,
                                                                      bool checkboxDefaultValue)
{
    auto *vm = Simple(title, message, false);
    vm->SetShowCheckbox(true);
    vm->SetCheckboxText(checkboxText);
    vm->SetIsCheckboxChecked(checkboxDefaultValue);
    return vm;
}

MessagePanelViewModel *MessagePanelViewModel::CreateConfirmationWithCheckbox(
    const QString &title, const QString &message, const QString &checkboxText, bool checkboxDefaultValue,
    const QString &okButtonText, const QString &cancelButtonText)
{
    auto *vm = Simple(title, message, true);
    vm->SetShowCheckbox(true);
    vm->SetCheckboxText(checkboxText);
    vm->SetIsCheckboxChecked(checkboxDefaultValue);
    // A null caption leaves the default text of the button in place.
    vm->SetOkButtonText(okButtonText);
    vm->SetCancelButtonText(cancelButtonText);
    return vm;
}

MessagePanelViewModel *MessagePanelViewModel::CreateProgress(const QString &title, const QString &message)
{
    auto *vm = new MessagePanelViewModel;
    vm->SetTitle(title);
    vm->SetMessage(message);
    vm->SetShowOKButton(false);
    vm->SetShowCancelButton(false);
    vm->SetShowProgressBar(true);
    // A new view model starts as indeterminate, so this is needed for the bar to begin at 0
    // percent.
    vm->SetIsProgressIndeterminate(false);
    vm->SetProgressValue(0);
    vm->SetCanDismiss(false);
    return vm;
}

void MessagePanelViewModel::SetCanDismiss(bool value)
{
    // Set reports whether the value changed, so the commands are refreshed only on a real change.
    if (Set(_canDismiss, value, QStringLiteral("CanDismiss"))) {
        _okCommand->RaiseCanExecuteChanged();
        _cancelCommand->RaiseCanExecuteChanged();
    }
}

void MessagePanelViewModel::OnOK()
{
    // Stored before the signal, because MessagePanelHost::Finish reads DialogResult while handling
    // it.
    SetDialogResult(true);
    emit Completed(true);
}

void MessagePanelViewModel::OnCancel()
{
    // Also called directly by the host to retire a message, which ends even a progress message
    // whose Cancel command is disabled.
    SetDialogResult(false);
    emit Completed(false);
}

void MessagePanelViewModel::Close()
{
    emit Completed(true);
}
