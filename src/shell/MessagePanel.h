#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/MessagePanelViewModel.h"

class DialogActionBar;
class MessagePanelHost;
class OverlayHost;
class QCheckBox;
class QLabel;
class QProgressBar;

// The view of one message: text, progress bar, check box and the action bar
// ("MessagePanelOK", "MessagePanelCancel"). The title belongs to the overlay frame.
class MessagePanel : public QWidget
{
    Q_OBJECT

public:
    explicit MessagePanel(MessagePanelViewModel *viewModel, QWidget *parent = nullptr);

    MessagePanelViewModel *DataContext() const { return _viewModel; }
    DialogActionBar *ActionBar() const { return _actionBar; }

    // Shows the messages of `model` in `host` (the main window's message layer, z-index 2000):
    // a panel per message as the frame's content, the frame's title and its OK/Cancel commands
    // from the message, and the host's visibility from IsMessagePanelVisible.
    static void Attach(MessagePanelHost *model, OverlayHost *host);
    // The message as shown: long paths may wrap after each "/".
    static QString WithBreaksAtSeparators(const QString &message);

private:
    QPointer<MessagePanelViewModel> _viewModel;
    QLabel *_message = nullptr;
    QProgressBar *_progress = nullptr;
    QCheckBox *_checkbox = nullptr;
    DialogActionBar *_actionBar = nullptr;
};
