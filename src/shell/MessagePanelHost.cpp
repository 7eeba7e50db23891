/*
 * Runs the main window's messages one at a time, from showing them to delivering the answer. The
 * Show methods build a view model and pass it to Present, which ends the message on display, takes
 * ownership of the new one, announces it and makes the overlay visible. The view model's Completed
 * signal leads back through Finish, which hides the overlay and drops the message before the
 * caller's callback runs. The pointer to the current message decides whether a late signal or
 * progress report still counts. Exceptions from callbacks go to Command::ReportError.
 */
#include "shell/MessagePanelHost.h"

#include <exception>
#include <memory>

#include "core/General.h"
#include "mvvm/Command.h"
#include "mvvm/UiDispatcher.h"

namespace {
// Replaces only a null title; one that is empty but not null stays empty.
QString TitleOr(const QString &title, const char *key)
{
    return title.isNull() ? General::GetResource(QString::fromLatin1(key)) : title;
}
} // namespace

MessagePanelHost::MessagePanelHost(QObject *parent) : ViewModelBase(parent)
{
}

MessagePanelHost::~MessagePanelHost()
{
    // At shutdown the owners of the callbacks are going away too: the message on display is
    // dropped without answering.
    if (_current) _current->disconnect(this);
}

void MessagePanelHost::SetMessagePanelViewModel(class MessagePanelViewModel *viewModel)
{
    // Setting the message already on display, or null when there is none, changes nothing.
    if (viewModel == _current) return;
    if (!viewModel) {
        // Null drops the message without completing it, so no callback runs, and
        // IsMessagePanelVisible stays as it is.
        if (_current) {
            auto *old = _current.data();
            _current = nullptr;
            Raise(QStringLiteral("MessagePanelViewModel"));
            old->deleteLater();
        }
        return;
    }
    Present(viewModel, {});
}

// Ends the message on display with a negative answer but leaves the overlay up for its successor.
// There must be a current message, as the pointer is used unchecked.
void MessagePanelHost::RetireCurrent()
{
    auto *old = _current.data();
    // Cleared before OnCancel, so that Finish no longer recognises the message and does not hide
    // the overlay, and so that a callback can present another message.
    _current = nullptr;
    Raise(QStringLiteral("MessagePanelViewModel"));
    try {
        old->OnCancel();
    } catch (...) {
        Command::ReportError(std::current_exception());
    }
    // Deletion is deferred because a signal of this object may still be running further up the
    // stack.
    old->deleteLater();
}

void MessagePanelHost::Present(class MessagePanelViewModel *viewModel, std::function<void(bool)> onCompleted)
{
    // A callback of the replaced message may show another one; end all of them first.
    for (int guard = 0; _current && _current != viewModel && guard < 100; ++guard)
        RetireCurrent();

    viewModel->setParent(this);
    QPointer<class MessagePanelViewModel> weak(viewModel);
    // The single-shot connection answers the caller once, even if the view model emits Completed
    // again before its deferred deletion.
    connect(
        viewModel, &MessagePanelViewModel::Completed, this,
        [this, weak, onCompleted](bool result) {
            Finish(weak);
            if (onCompleted) {
                try {
                    onCompleted(result);
                } catch (...) {
                    Command::ReportError(std::current_exception());
                }
            }
        },
        Qt::SingleShotConnection);
    // Bindings read the current message when the property is raised, so the pointer is set first.
    // Visibility comes last, so the layer appears with its content in place.
    _current = viewModel;
    Raise(QStringLiteral("MessagePanelViewModel"));
    SetIsMessagePanelVisible(true);
}

void MessagePanelHost::Finish(class MessagePanelViewModel *viewModel)
{
    // Only the message on display takes the overlay down; a replaced one is already gone.
    if (viewModel && viewModel == _current) OnMessagePanelCompleted(viewModel->DialogResult());
}

void MessagePanelHost::OnMessagePanelCompleted(bool)
{
    // Works without a current message too: then only the flag is cleared.
    SetIsMessagePanelVisible(false);
    if (_current) {
        auto *vm = _current.data();
        _current = nullptr;
        Raise(QStringLiteral("MessagePanelViewModel"));
        vm->deleteLater();
    }
}

void MessagePanelHost::ShowErrorMessage(const QString &message, const QString &title)
{
    // The callers pass the message first, the factories take the title first.
    Present(MessagePanelViewModel::CreateError(TitleOr(title, "ErrorDialogTitle"), message), {});
}

void MessagePanelHost::ShowInformationMessage(const QString &message, const QString &title)
{
    Present(MessagePanelViewModel::CreateInformation(TitleOr(title, "Information"), message), {});
}

void MessagePanelHost::ShowWarningMessage(const QString &message, const QString &title)
{
    Present(MessagePanelViewModel::CreateWarning(TitleOr(title, "Warning"), message), {});
}

void MessagePanelHost::ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                                    const QString &checkboxText,
                                                    std::function<void(bool)> onCompleted)
{
    auto *vm = MessagePanelViewModel::CreateErrorWithCheckbox(title, message, checkboxText, false);
    QPointer<class MessagePanelViewModel> weak(vm);
    // The box is read before the message is dropped.
    auto checked = std::make_shared<bool>(false);
    // Connected before Present makes its own connection: Qt calls slots in the order of
    // connection, so the box state is stored by the time the callback below reads it.
    connect(vm, &MessagePanelViewModel::Completed, this, [weak, checked] {
        if (weak) *checked = weak->IsCheckboxChecked();
    });
    // The answer itself is ignored; the bool handed on is the box state.
    Present(vm, [onCompleted, checked](bool) {
        if (onCompleted) onCompleted(*checked);
    });
}

void MessagePanelHost::ShowConfirmationMessage(const QString &title, const QString &message,
                                               std::function<void(bool)> callback, bool cancelIsDefault)
{
    auto *vm = MessagePanelViewModel::CreateConfirmation(title, message);
    // Must be set before Present, because this setter raises no change and the view reads the flag
    // when the message is announced.
    vm->SetIsCancelDefault(cancelIsDefault);
    Present(vm, [callback](bool result) {
        if (callback) callback(result);
    });
}

void MessagePanelHost::ShowConfirmationWithCheckbox(const QString &title, const QString &message,
                                                    const QString &checkboxText,
                                                    std::function<void(bool, bool)> callback,
                                                    const QString &okButtonText,
                                                    const QString &cancelButtonText)
{
    auto *vm = MessagePanelViewModel::CreateConfirmationWithCheckbox(title, message, checkboxText, false,
                                                                     okButtonText, cancelButtonText);
    auto checked = std::make_shared<bool>(false);
    QPointer<class MessagePanelViewModel> weak(vm);
    connect(vm, &MessagePanelViewModel::Completed, this, [weak, checked] {
        if (weak) *checked = weak->IsCheckboxChecked();
    });
    // The callback gets the answer first, then the box state.
    Present(vm, [callback, checked](bool result) {
        if (callback) callback(result, *checked);
    });
}

ProgressDialogHandles MessagePanelHost::ShowProgressDialog(const QString &title, const QString &message)
{
    auto *vm = MessagePanelViewModel::CreateProgress(title, message);
    Present(vm, {});
    QPointer<MessagePanelHost> host(this);
    QPointer<class MessagePanelViewModel> weak(vm);
    ProgressDialogHandles handles;
    handles.Report = [host, weak](int percent) {
        auto update = [host, weak, percent] {
            // Tested when the update runs, not when it is posted: the message may have been closed
            // or replaced while the call was waiting in the queue.
            if (!host || !weak || host->_current != weak) return;
            weak->SetIsProgressIndeterminate(false);
            weak->SetProgressValue(percent);
        };
        if (UiDispatcher::IsUiThread())
            update();
        else
            UiDispatcher::Post(DispatcherPriority::Default, update);
    };
    // A worker posts and goes on: waiting for the UI thread here could wait on a UI thread that
    // itself waits for this worker.
    handles.Close = [host, weak] {
        auto close = [host, weak] {
            // Close emits Completed directly, so it works although the progress message's commands
            // are disabled.
            if (host && weak && host->_current == weak) weak->Close();
        };
        if (UiDispatcher::IsUiThread())
            close();
        else
            UiDispatcher::Post(DispatcherPriority::Default, close);
    };
    return handles;
}

bool MessagePanelHost::ShowErrorDialog(const QString &title, const QString &message)
{
    // The arguments swap places here. The return value is true in every case and says nothing
    // about the user's answer.
    ShowErrorMessage(message, title);
    return true;
}
