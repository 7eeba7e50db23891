#pragma once

#include <QPointer>
#include <QString>

#include <functional>

#include "core/IErrorDisplay.h"
#include "core/OverlayDialogHelper.h"
#include "mvvm/ViewModelBase.h"
#include "shell/MessagePanelViewModel.h"

// The message operations of the main window's view model, as one component it embeds.
// It owns the message on display (`MessagePanelViewModel`) and the overlay's flag
// (`IsMessagePanelVisible`); MessagePanel::Attach shows them in the window.
//
// One message at a time: a new message replaces the one on display, which first ends with a
// negative answer (Completed(false)), so its caller's callback always runs. Callbacks run after
// the overlay was hidden and the message dropped, so a callback may show the next message.
class MessagePanelHost : public ViewModelBase, public IErrorDisplay
{
    Q_OBJECT

public:
    explicit MessagePanelHost(QObject *parent = nullptr);
    ~MessagePanelHost() override;

    class MessagePanelViewModel *MessagePanelViewModel() const { return _current; }
    // For flows that build their own message (the year-end close): the host takes ownership and
    // the message on display is replaced as by any show operation.
    void SetMessagePanelViewModel(class MessagePanelViewModel *viewModel);
    bool IsMessagePanelVisible() const { return _isVisible; }
    void SetIsMessagePanelVisible(bool value)
    {
        Set(_isVisible, value, QStringLiteral("IsMessagePanelVisible"));
    }

    // A null title becomes the text of "ErrorDialogTitle", "Information" or "Warning".
    void ShowErrorMessage(const QString &message, const QString &title);
    void ShowInformationMessage(const QString &message, const QString &title);
    void ShowWarningMessage(const QString &message, const QString &title);
    // onCompleted receives the check box state, however the message ends.
    void ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText, std::function<void(bool)> onCompleted);
    // With cancelIsDefault, Return and the first focus go to Cancel.
    void ShowConfirmationMessage(const QString &title, const QString &message,
                                 std::function<void(bool)> callback, bool cancelIsDefault = false);
    void ShowConfirmationWithCheckbox(const QString &title, const QString &message,
                                      const QString &checkboxText, std::function<void(bool, bool)> callback,
                                      const QString &okButtonText, const QString &cancelButtonText);
    // Report and Close act on this progress message only, from any thread, and do nothing once
    // it has gone (closed, or replaced by another message).
    ProgressDialogHandles ShowProgressDialog(const QString &title, const QString &message);

    // Hides and drops the message on display.
    void OnMessagePanelCompleted(bool result);

    // IErrorDisplay: the error overlay for LocalizedException::ShowError.
    bool ShowErrorDialog(const QString &title, const QString &message) override;

private:
    void Present(class MessagePanelViewModel *viewModel, std::function<void(bool)> onCompleted);
    void RetireCurrent();
    void Finish(class MessagePanelViewModel *viewModel);

    QPointer<class MessagePanelViewModel> _current;
    bool _isVisible = false;
};
