/*
 * Displays one message of a MessagePanelViewModel and keeps the overlay layer in step with the
 * MessagePanelHost. The constructor lays out text, progress bar, check box and buttons in four
 * rows and binds them to the view model by property name. Attach makes two bindings on the host
 * model, one for the message and one for visibility. A new message gets a new panel, so a panel
 * serves a single view model for its whole life. The user's input goes back through the OK and
 * Cancel commands and the check box binding.
 */
#include "shell/MessagePanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "mvvm/Bindings.h"
#include "shell/MessagePanelHost.h"
#include "shell/MessagePanelViewModel.h"

MessagePanel::MessagePanel(MessagePanelViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("MessagePanel"));
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#MessagePanel { background-color: #FFFFFF; }"));
    setMinimumWidth(400);
    setMaximumWidth(500);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setVerticalSpacing(0);
    _message = new QLabel(this);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label would otherwise detect rich text by itself and could render a message that
    // contains markup instead of showing it literally.
    _message->setTextFormat(Qt::PlainText);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _message->setContentsMargins(0, 0, 0, 20);
    grid->addWidget(_message, 0, 0);
    grid->setRowStretch(0, 1);

    _progress = new QProgressBar(this);
    _progress->setRange(0, 100);
    _progress->setFixedHeight(20);
    _progress->setTextVisible(false);
    grid->addWidget(_progress, 1, 0);
    grid->setRowMinimumHeight(1, 0);

    _checkbox = new QCheckBox(this);
    grid->addWidget(_checkbox, 2, 0);

    _actionBar = new DialogActionBar(this);
    _actionBar->setContentsMargins(0, 10, 0, 0);
    _actionBar->SetCanExecuteOK(true);
    _actionBar->SetOkButtonName(QStringLiteral("MessagePanelOK"));
    _actionBar->SetCancelButtonName(QStringLiteral("MessagePanelCancel"));
    grid->addWidget(_actionBar, 3, 0);

    // Without a view model the widgets stay laid out but unbound; the lines below dereference the
    // pointer.
    if (!viewModel) return;
    _actionBar->SetOkCommand(viewModel->OKCommand());
    _actionBar->SetCancelCommand(viewModel->CancelCommand());

    Bind::Property(viewModel, {QStringLiteral("Message")}, _message,
                   [this, viewModel] { _message->setText(WithBreaksAtSeparators(viewModel->Message())); });
    Bind::Property(viewModel,
                   {QStringLiteral("ShowProgressBar"), QStringLiteral("IsProgressIndeterminate"),
                    QStringLiteral("ProgressValue")},
                   _progress, [this, viewModel] {
                       _progress->setVisible(viewModel->ShowProgressBar());
                       if (viewModel->IsProgressIndeterminate()) {
                           // A range of 0 to 0 puts QProgressBar into its busy animation. The
                           // other branch has to restore 0 to 100, or the value would have no
                           // scale to be drawn on.
                           _progress->setRange(0, 0);
                       } else {
                           _progress->setRange(0, 100);
                           // Rounds to the nearest whole percent, halves away from zero: 42.5
                           // becomes 43. QProgressBar ignores a value outside 0 to 100 and keeps
                           // the last one.
                           _progress->setValue(static_cast<int>(std::lround(viewModel->ProgressValue())));
                       }
                   });
    Bind::Property(viewModel, {QStringLiteral("ShowCheckbox"), QStringLiteral("CheckboxText")}, _checkbox,
                   [this, viewModel] {
                       _checkbox->setVisible(viewModel->ShowCheckbox());
                       _checkbox->setText(viewModel->CheckboxText());
                   });
    Bind::Checked(
        _checkbox, viewModel, QStringLiteral("IsCheckboxChecked"),
        [viewModel] { return viewModel->IsCheckboxChecked(); },
        [viewModel](bool checked) { viewModel->SetIsCheckboxChecked(checked); });
    Bind::Property(viewModel,
                   {QStringLiteral("ShowCancelButton"), QStringLiteral("OkButtonText"),
                    QStringLiteral("CancelButtonText")},
                   _actionBar, [this, viewModel] {
                       _actionBar->SetShowCancelButton(viewModel->ShowCancelButton());
                       _actionBar->SetOkButtonContent(viewModel->OkButtonText());
                       _actionBar->SetCancelButtonContent(viewModel->CancelButtonText());
                   });
}

QString MessagePanel::WithBreaksAtSeparators(const QString &message)
{
    // Lines break only at blanks; a zero-width space after each "/" inside a word lets a long
    // path wrap at its folders.
    QString result;
    // One eighth extra leaves room for the inserted breaks; with more separators than that the
    // string simply grows.
    result.reserve(message.size() + message.size() / 8);
    for (qsizetype i = 0; i < message.size(); ++i) {
        result.append(message[i]);
        // "C:/Data/a.db" gets a break after both slashes, "x//y" only after the second, "a / b"
        // and a trailing "/" none. The length test has to come before message[i + 1] is read.
        if (message[i] == u'/' && i + 1 < message.size() && !message[i + 1].isSpace() &&
            message[i + 1] != u'/')
            result.append(QChar(0x200B));
    }
    return result;
}

void MessagePanel::Attach(MessagePanelHost *model, OverlayHost *host)
{
    if (!model || !host) return;
    DraggableOverlay *overlay = host->Overlay();
    Bind::Property(model, {QStringLiteral("MessagePanelViewModel")}, host, [model, host, overlay] {
        MessagePanelViewModel *vm = model->MessagePanelViewModel();
        // Return runs the default answer: OK, or Cancel for a question whose "yes" may harm.
        const bool cancelIsDefault = vm && vm->IsCancelDefault();
        overlay->SetOkCommand(!vm ? nullptr : cancelIsDefault ? vm->CancelCommand() : vm->OKCommand());
        overlay->SetCancelCommand(vm ? vm->CancelCommand() : nullptr);
        // The name is the one the constructor gives to the cancel button, so both strings must
        // change together.
        overlay->SetFirstFocusElementName(cancelIsDefault ? QStringLiteral("MessagePanelCancel") : QString());
        if (!vm) {
            // The host model also raises the property with no message, between two messages and
            // after the last; the old panel is then taken out of the frame.
            overlay->SetDialogContent(nullptr);
            return;
        }
        auto *panel = new MessagePanel(vm);
        overlay->SetDialogContent(panel);
        // A new message is not the one the user moved aside: it opens centred.
        overlay->ResetPosition();
        // The binding is tied to the panel, not to the host, because the title belongs to this
        // message only.
        Bind::Property(vm, {QStringLiteral("Title")}, panel,
                       [overlay, vm] { overlay->SetTitle(vm->Title()); });
        // A message that replaces another while the layer stays up gets the focus as well.
        if (host->isVisible()) overlay->FocusInitialElement();
    });
    // Visibility is a binding of its own: when one message replaces another, the content changes
    // while the layer stays up.
    Bind::Property(model, {QStringLiteral("IsMessagePanelVisible")}, host,
                   [model, host] { host->setVisible(model->IsMessagePanelVisible()); });
}
