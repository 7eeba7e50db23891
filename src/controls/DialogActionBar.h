#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "controls/NavigationMethod.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"

class DraggableOverlay;
class VectorIcon;
class QFrame;
class QLabel;
class QPushButton;

// The button row at the foot of every dialog: OK, optional Apply, optional Cancel, the
// validation-information icon (its tool tip says why OK is disabled) and an optional
// expand/collapse toggle at the left. The bar handles no keys: Enter and Escape belong to the
// surrounding DraggableOverlay. Its buttons never act as Qt default buttons. When Enter finds
// nothing it can run, the overlay asks the bar to say why: the reason is then written on a line
// of its own right above the buttons until it is gone, and the field that blocks gets the focus.
//
// A button is enabled while its flag (CanExecuteOK / CanExecuteApply) holds and its command can
// execute. Captions default to the texts of "OK", "Apply" and "Cancel" and follow the language.
class DialogActionBar : public QWidget
{
    Q_OBJECT

public:
    explicit DialogActionBar(QWidget *parent = nullptr);

    Command *OkCommand() const { return _okCommand; }
    void SetOkCommand(Command *command);
    Command *CancelCommand() const { return _cancelCommand; }
    void SetCancelCommand(Command *command);
    bool CanExecuteOK() const { return _canExecuteOK; }
    void SetCanExecuteOK(bool value);
    bool ShowValidationInfo() const { return _showValidationInfo; }
    void SetShowValidationInfo(bool value);
    QString ValidationMessage() const { return _validationMessage; }
    void SetValidationMessage(const QString &value);
    QString OkButtonName() const { return _okButtonName; }
    void SetOkButtonName(const QString &value);
    QString CancelButtonName() const { return _cancelButtonName; }
    void SetCancelButtonName(const QString &value);
    // Given to the validation-information element.
    QString InfoButtonName() const { return _infoButtonName; }
    void SetInfoButtonName(const QString &value);
    bool ExpandSupported() const { return _expandSupported; }
    void SetExpandSupported(bool value);
    bool IsExpanded() const { return _isExpanded; }
    void SetIsExpanded(bool value);
    Command *ToggleExpandCommand() const { return _toggleExpandCommand; }
    void SetToggleExpandCommand(Command *command);
    QString FirstExpandedFocusElementName() const { return _firstExpandedFocusElementName; }
    void SetFirstExpandedFocusElementName(const QString &value) { _firstExpandedFocusElementName = value; }
    bool ShowCancelButton() const { return _showCancelButton; }
    void SetShowCancelButton(bool value);
    Command *ApplyCommand() const { return _applyCommand; }
    void SetApplyCommand(Command *command);
    bool CanExecuteApply() const { return _canExecuteApply; }
    void SetCanExecuteApply(bool value);
    QString ApplyButtonName() const { return _applyButtonName; }
    void SetApplyButtonName(const QString &value);
    bool ShowApplyButton() const { return _showApplyButton; }
    void SetShowApplyButton(bool value);
    // A null text means the localized default caption.
    QString OkButtonContent() const { return _okButtonContent; }
    void SetOkButtonContent(const QString &value);
    QString ApplyButtonContent() const { return _applyButtonContent; }
    void SetApplyButtonContent(const QString &value);
    QString CancelButtonContent() const { return _cancelButtonContent; }
    void SetCancelButtonContent(const QString &value);
    bool AccentOkButton() const { return _accentOkButton; }
    void SetAccentOkButton(bool value);

    // The OK state follows the view model's "CanExecuteOK" (or `canExecuteOk`, which also
    // depends on `okDependsOn`), the validation information its "ValidationMessage" and
    // "ShowValidationInfo", for as long as the bar lives.
    template <typename ViewModel>
    void BindValidation(ViewModel *viewModel,
                        bool (ViewModel::*canExecuteOk)() const = &ViewModel::CanExecuteOK,
                        const QStringList &okDependsOn = {})
    {
        Bind::Property(viewModel,
                       QStringList{QStringLiteral("CanExecuteOK"), QStringLiteral("ValidationMessage"),
                                   QStringLiteral("ShowValidationInfo")} +
                           okDependsOn,
                       this, [this, viewModel, canExecuteOk] {
                           SetCanExecuteOK((viewModel->*canExecuteOk)());
                           SetValidationMessage(viewModel->ValidationMessage());
                           SetShowValidationInfo(viewModel->ShowValidationInfo());
                       });
    }

    // The field that keeps OK from running now, or null; asked when Enter cannot run OK.
    void SetBlockingField(std::function<QWidget *()> field) { _blockingField = std::move(field); }
    // Writes the validation message above the buttons and focuses the blocking field. False,
    // and nothing shown, without a message.
    bool ShowWhyOkCannotRun();
    QLabel *ValidationReasonText() const { return _reasonText; }

    QPushButton *OkButton() const { return _okButton; }
    QPushButton *CancelButton() const { return _cancelButton; }
    QPushButton *ApplyButton() const { return _applyButton; }
    QPushButton *ExpandCollapseButton() const { return _expandButton; }
    QFrame *InfoIconBorder() const { return _infoBorder; }

    // The style class of a button ("ok-action", "ok-action-secondary", "apply-action", ...).
    static QString StyleClass(const QWidget *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ApplyNamesSafe();
    void ApplyCaptions();
    void UpdateButtonAccentClasses();
    void UpdateOkClass();
    void UpdateEnabled();
    void UpdateToolTips();
    void UpdateReason();
    void UpdateExpandIcon();
    void BindButton(QPushButton *button, QPointer<Command> &slot, Command *command,
                    QMetaObject::Connection &watch);
    void CaptureFocusBeforeToggle();
    void ScheduleRestoreFocusAfterToggle();
    void RestoreFocusAfterToggle();
    DraggableOverlay *FindOverlay() const;

    QPointer<Command> _okCommand;
    QPointer<Command> _cancelCommand;
    QPointer<Command> _applyCommand;
    QPointer<Command> _toggleExpandCommand;
    QMetaObject::Connection _okWatch, _cancelWatch, _applyWatch, _toggleWatch;
    bool _canExecuteOK = false;
    bool _showValidationInfo = false;
    QString _validationMessage = QStringLiteral("");
    QString _okButtonName, _cancelButtonName, _infoButtonName, _applyButtonName;
    bool _expandSupported = false;
    bool _isExpanded = false;
    QString _firstExpandedFocusElementName;
    bool _showCancelButton = true;
    bool _canExecuteApply = false;
    bool _showApplyButton = false;
    QString _okButtonContent, _applyButtonContent, _cancelButtonContent;
    bool _accentOkButton = false;
    bool _shownOnce = false;

    QPushButton *_okButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    QPushButton *_applyButton = nullptr;
    QPushButton *_expandButton = nullptr;
    QFrame *_infoBorder = nullptr;
    VectorIcon *_infoIcon = nullptr;
    QLabel *_reasonText = nullptr;
    bool _reasonShown = false;
    std::function<QWidget *()> _blockingField;

    QPointer<QWidget> _savedFocus;
    QPointer<DraggableOverlay> _overlayAncestor;
    NavigationMethod _capturedNavigationMethod = NavigationMethod::Unspecified;
    bool _accentOkWasEverTrue = false;
};
