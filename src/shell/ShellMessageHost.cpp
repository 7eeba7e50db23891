/*
 * Builds one message panel with a text, a check box and an OK button, and reuses it for every
 * message. The public methods all go through Show, which fills the panel, stores the callback and
 * raises the overlay flag on the view model. Complete lowers the flag and hands the box state to
 * that callback, so each stored callback runs at most once.
 */
#include "shell/ShellMessageHost.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"

ShellMessageHost::ShellMessageHost(MainWindowViewModel *viewModel, OverlayHost *host)
    : _viewModel(viewModel), _host(host)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("MessagePanel"));
    panel->setAutoFillBackground(true);
    panel->setMinimumWidth(400);
    panel->setMaximumWidth(500);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    _message = new QLabel(panel);
    _message->setObjectName(QStringLiteral("MessagePanelText"));
    _message->setWordWrap(true);
    layout->addWidget(_message);
    _checkbox = new QCheckBox(panel);
    _checkbox->setObjectName(QStringLiteral("MessagePanelCheckBox"));
    layout->addWidget(_checkbox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(General::GetResource(QStringLiteral("OK")), panel);
    ok->setObjectName(QStringLiteral("MessagePanelOK"));
    ok->setAutoDefault(false);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // The same command serves the button, the frame's OK and its Cancel, so dismissing the message
    // by any of them reports the current box state.
    _okCommand = Command::Create(panel, [this] { Complete(); });
    Bind::CommandTo(ok, _okCommand);
    host->Overlay()->SetDialogContent(panel);
    host->Overlay()->SetOkCommand(_okCommand);
    host->Overlay()->SetCancelCommand(_okCommand);
}

ShellMessageHost::~ShellMessageHost() = default;

void ShellMessageHost::ShowErrorMessage(const QString &message, const QString &title)
{
    // Only a null title gets the default; an empty one that is not null is shown as given.
    Show(title.isNull() ? General::GetResource(QStringLiteral("ErrorDialogTitle")) : title, message,
         QString(), {});
}

void ShellMessageHost::ShowInformationMessage(const QString &message, const QString &title)
{
    Show(title.isNull() ? General::GetResource(QStringLiteral("Information")) : title, message, QString(),
         {});
}

void ShellMessageHost::ShowErrorMessageWithCheckbox(const QString &title, const QString &message,
                                                    const QString &checkboxText,
                                                    std::function<void(bool)> onCompleted)
{
    Show(title, message, checkboxText, std::move(onCompleted));
}

void ShellMessageHost::Show(const QString &title, const QString &message, const QString &checkboxText,
                            std::function<void(bool)> onCompleted)
{
    if (!_host || !_viewModel) return;
    // A replaced message still gets its answer, so no caller waits for ever.
    if (_onCompleted) {
        // The callback is moved out and the member cleared before the call, since a callback may
        // itself show a message. This has to happen before the box is reset below, or the old
        // caller would get false instead of its own state.
        auto previous = std::move(_onCompleted);
        _onCompleted = nullptr;
        previous(_checkbox->isChecked());
    }
    _host->Overlay()->SetTitle(title);
    _message->setText(message);
    _checkbox->setVisible(!checkboxText.isEmpty());
    _checkbox->setText(checkboxText);
    _checkbox->setChecked(false);
    _onCompleted = std::move(onCompleted);
    _viewModel->SetOverlayVisible(QStringLiteral("IsMessagePanelVisible"), true);
}

void ShellMessageHost::Complete()
{
    // The box is read and the overlay hidden before the callback runs, because the callback may
    // show the next message, which resets the box and raises the flag again.
    const bool checked = _checkbox->isChecked();
    if (_viewModel) _viewModel->SetOverlayVisible(QStringLiteral("IsMessagePanelVisible"), false);
    if (auto callback = std::move(_onCompleted)) {
        _onCompleted = nullptr;
        callback(checked);
    }
}
