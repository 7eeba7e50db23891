/*
 * Holds the state of one message as properties that the view binds to by name. Setters pass the
 * new value and the property's name to Set of the base class, and the view rereads what it shows
 * when that name is raised. The answer travels the other way: a command or the owner's Close leads
 * to Completed, which the host listens to. The object does not hide or delete itself; that is left
 * to whoever handles the signal.
 */
#pragma once

#include <QString>

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// One message of the shared message overlay: error, information, warning, confirmation (with
// or without a check box) or progress. Made by the factories; ends with Completed.
class MessagePanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    // The parent may be omitted, since the host adopts the view model when it is presented.
    explicit MessagePanelViewModel(QObject *parent = nullptr);

    static MessagePanelViewModel *CreateError(const QString &title, const QString &message);
    static MessagePanelViewModel *CreateInformation(const QString &title, const QString &message);
    static MessagePanelViewModel *CreateWarning(const QString &title, const QString &message);
    static MessagePanelViewModel *CreateConfirmation(const QString &title, const QString &message);
    // checkboxDefaultValue is the state the box starts with; the caller reads the final state from
    // IsCheckboxChecked when Completed arrives.
    static MessagePanelViewModel *CreateErrorWithCheckbox(const QString &title, const QString &message,
                                                          const QString &checkboxText,
                                                          bool checkboxDefaultValue);
    static MessagePanelViewModel *CreateConfirmationWithCheckbox(const QString &title, const QString &message,
                                                                 const QString &checkboxText,
                                                                 bool checkboxDefaultValue,
                                                                 const QString &okButtonText,
                                                                 const QString &cancelButtonText);
    // A progress message cannot be answered by the user: OK and Cancel stay disabled until its
    // owner closes it.
    static MessagePanelViewModel *CreateProgress(const QString &title, const QString &message);

    // Both commands are created in the constructor and stay the same objects afterwards, so a view
    // can fetch them once.
    Command *OKCommand() const { return _okCommand; }
    Command *CancelCommand() const { return _cancelCommand; }

    QString Title() const { return _title; }
    // The string has to match the name used in the bindings, here "Title" in MessagePanel::Attach;
    // a renamed property would stop updating the view without a compile error.
    void SetTitle(const QString &value) { Set(_title, value, QStringLiteral("Title")); }
    QString Message() const { return _message; }
    void SetMessage(const QString &value) { Set(_message, value, QStringLiteral("Message")); }
    bool ShowOKButton() const { return _showOKButton; }
    void SetShowOKButton(bool value) { Set(_showOKButton, value, QStringLiteral("ShowOKButton")); }
    bool ShowCancelButton() const { return _showCancelButton; }
    void SetShowCancelButton(bool value)
    {
        Set(_showCancelButton, value, QStringLiteral("ShowCancelButton"));
    }
    bool ShowCheckbox() const { return _showCheckbox; }
    void SetShowCheckbox(bool value) { Set(_showCheckbox, value, QStringLiteral("ShowCheckbox")); }
    QString CheckboxText() const { return _checkboxText; }
    void SetCheckboxText(const QString &value) { Set(_checkboxText, value, QStringLiteral("CheckboxText")); }
    bool IsCheckboxChecked() const { return _isCheckboxChecked; }
    // Called by the view's check box binding as well as by the factories.
    void SetIsCheckboxChecked(bool value)
    {
        Set(_isCheckboxChecked, value, QStringLiteral("IsCheckboxChecked"));
    }
    bool ShowProgressBar() const { return _showProgressBar; }
    void SetShowProgressBar(bool value) { Set(_showProgressBar, value, QStringLiteral("ShowProgressBar")); }
    // Takes precedence over ProgressValue: while it is true the bar shows activity and the value
    // is not drawn.
    bool IsProgressIndeterminate() const { return _isProgressIndeterminate; }
    void SetIsProgressIndeterminate(bool value)
    {
        Set(_isProgressIndeterminate, value, QStringLiteral("IsProgressIndeterminate"));
    }
    // A percentage from 0 to 100, which the view rounds to a whole number.
    double ProgressValue() const { return _progressValue; }
    void SetProgressValue(double value) { Set(_progressValue, value, QStringLiteral("ProgressValue")); }
    // Null: the localized default caption.
    QString OkButtonText() const { return _okButtonText; }
    void SetOkButtonText(const QString &value) { Set(_okButtonText, value, QStringLiteral("OkButtonText")); }
    QString CancelButtonText() const { return _cancelButtonText; }
    void SetCancelButtonText(const QString &value)
    {
        Set(_cancelButtonText, value, QStringLiteral("CancelButtonText"));
    }
    // False until OnOK runs, so false can mean either cancelled or not yet answered.
    bool DialogResult() const { return _dialogResult; }
    // Cancel is the answer of Return and takes the first focus (a question whose "yes" may harm).
    bool IsCancelDefault() const { return _isCancelDefault; }
    // Raises no change notice, so it has to be set before the message is shown.
    void SetIsCancelDefault(bool value) { _isCancelDefault = value; }
    // False while the user may not end the message (a progress message at work).
    bool CanDismiss() const { return _canDismiss; }
    // Goes beyond storing the value: it also makes both commands announce their new state.
    void SetCanDismiss(bool value);

    // Neither method checks CanDismiss; that test sits in the commands, so calls from code always
    // end the message.
    void OnOK();
    void OnCancel();
    // Ends the message as confirmed without touching DialogResult (the owner's close).
    void Close();

signals:
    // The result is true after OnOK and Close, false after OnCancel. Nothing here prevents a
    // second emission, so a listener that must act once has to see to that itself.
    void Completed(bool result);

private:
    void SetDialogResult(bool value) { Set(_dialogResult, value, QStringLiteral("DialogResult")); }

    // The two pointers have no initial value; the constructor body must assign them.
    Command *_okCommand;
    Command *_cancelCommand;
    QString _title = QStringLiteral("");
    QString _message = QStringLiteral("");
    bool _showOKButton = true;
    bool _showCancelButton = false;
    bool _showCheckbox = false;
    QString _checkboxText = QStringLiteral("");
    bool _isCheckboxChecked = false;
    bool _showProgressBar = false;
    // Has no visible effect until the progress bar is shown.
    bool _isProgressIndeterminate = true;
    double _progressValue = 0;
    // The captions start null, unlike the empty texts above, because null selects the default
    // caption.
    QString _okButtonText;
    QString _cancelButtonText;
    bool _dialogResult = false;
    bool _isCancelDefault = false;
    bool _canDismiss = true;
};
