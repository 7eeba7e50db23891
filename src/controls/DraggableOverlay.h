#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "controls/ModalFocusScope.h"
#include "mvvm/Command.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// The movable frame of every dialog. It sits in a host widget that covers the window (see
// OverlayHost) and follows the host's visibility: it never shows or hides itself.
//
// While its host is shown, a modal frame is on the process-wide modal stack (ordered by the
// hosts' z-index), gets the focus, keeps Tab inside itself and maps Enter to ApplyCommand (else
// OkCommand) and Escape to CancelCommand. Keys, shortcuts and Tab aimed at anything beneath the
// top modal frame are served by that frame or swallowed. Enter that finds neither command able to
// run lets the dialog's action bar say why, at its buttons. Dragging the title bar moves the
// frame; the title bar never leaves the host.
class DraggableOverlay : public QWidget, public ModalFocusScope
{
    Q_OBJECT

public:
    explicit DraggableOverlay(QWidget *host = nullptr);
    ~DraggableOverlay() override;

    QString Title() const { return _title; }
    void SetTitle(const QString &title);

    // The dialog panel. The frame takes ownership; a replaced panel is deleted later.
    QWidget *DialogContent() const { return _content; }
    void SetDialogContent(QWidget *content);

    Command *CloseCommand() const { return _closeCommand; }
    void SetCloseCommand(Command *command) { _closeCommand = command; }
    Command *OkCommand() const { return _okCommand; }
    void SetOkCommand(Command *command) { _okCommand = command; }
    Command *CancelCommand() const { return _cancelCommand; }
    void SetCancelCommand(Command *command) { _cancelCommand = command; }
    Command *ApplyCommand() const { return _applyCommand; }
    void SetApplyCommand(Command *command) { _applyCommand = command; }

    QString FirstFocusElementName() const override { return _firstFocusElementName; }
    void SetFirstFocusElementName(const QString &name) { _firstFocusElementName = name; }

    bool IsModal() const override { return _isModal; }
    void SetIsModal(bool modal) { _isModal = modal; }

    // Top of the modal stack, or nullptr.
    static DraggableOverlay *CurrentActiveModal();
    static bool IsAnyModalActive();
    // The modal stack, bottom first.
    static std::vector<DraggableOverlay *> ModalStack();

    // Where the focus goes when a modal dialog closes with the focus inside it: the window's
    // main content (the shell registers its tab control). Without one, or when it takes no focus,
    // the window itself.
    static void SetFocusAfterCloseProvider(std::function<QWidget *(QWidget *window)> provider);

    // Puts the focus on the dialog's first element, retrying through the dispatcher.
    void FocusInitialElement();

    // Offset of the frame from the centre of its host (changed only by dragging).
    QPoint DragOffset() const { return _offset; }
    // Back to the centre of the host, forgetting where the user dragged the frame.
    void ResetPosition();
    QWidget *Host() const { return _overlayContainer; }

    // Key handling shared with the application-wide filter. True when the key was consumed.
    bool HandleDialogKey(QWidget *focused, int key, Qt::KeyboardModifiers modifiers);

protected:
    int StackOrder() const override { return HostZIndex(); }
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnAttached(QWidget *host);
    void OnDetached();
    void OnOverlayVisibilityChanged(bool visible);
    void UpdateGeometry();
    void DragTo(const QPoint &hostPos);

    bool TryFocusOnce();
    void Retry(int attempt);
    QWidget *ContentRoot() const;
    bool HandleTabNavigation(QWidget *focused, bool backwards);
    std::vector<QWidget *> CollectTabStops() const;
    void TryFocusControl(QWidget *target, bool backwards);
    bool TryExecuteDialogCommand(Command *command);
    // Enter found no command it could run: the dialog's action bar says why.
    bool ShowWhyOkCannotRun();
    void OnCloseButtonClick();
    int HostZIndex() const;

    QString _title = QStringLiteral("Dialog");
    QPointer<QWidget> _content;
    QPointer<Command> _closeCommand;
    QPointer<Command> _okCommand;
    QPointer<Command> _cancelCommand;
    QPointer<Command> _applyCommand;
    QString _firstFocusElementName;
    bool _isModal = true;

    bool _isDragging = false;
    QPoint _startPoint;
    QPoint _offset;
    bool _hostShown = false;
    bool _pushedFocus = false;

    QWidget *_container = nullptr;
    QWidget *_dragHandle = nullptr;
    QLabel *_titleText = nullptr;
    QPushButton *_closeButton = nullptr;
    QWidget *_contentArea = nullptr;
    QVBoxLayout *_contentLayout = nullptr;
    QPointer<QWidget> _overlayContainer;
};
