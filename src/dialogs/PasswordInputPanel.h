/*
 * Exposes the prompt's widgets as public members, filled in by the constructor and bound later
 * through SetDataContext.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class DialogActionBar;
class PasswordInputPanelViewModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

// The password prompt's view: message, masked password box, the legacy options and the error line.
class PasswordInputPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PasswordInputPanel(QWidget *parent = nullptr);

    void SetDataContext(PasswordInputPanelViewModel *viewModel);

    // The widgets belong to the Qt parent tree and are deleted with the panel, so callers must not
    // delete them.
    QLabel *MessageText = nullptr;
    QLineEdit *PasswordInputBox = nullptr;
    QCheckBox *ApplyExistingPasswordCheckBox = nullptr;
    QWidget *NewPasswordFields = nullptr;
    QLineEdit *NewPasswordBox = nullptr;
    QLineEdit *ConfirmPasswordBox = nullptr;
    QLabel *ErrorText = nullptr;
    DialogActionBar *ActionBar = nullptr;

private:
    void Retranslate();

    // QPointer turns null by itself when the view model is destroyed.
    QPointer<PasswordInputPanelViewModel> _viewModel;
};
