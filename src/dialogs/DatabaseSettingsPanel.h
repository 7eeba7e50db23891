/*
 * A QWidget for the file settings dialog that exposes its input controls as public pointers, null
 * until assigned, and takes its view model through SetDataContext after construction.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class DatabaseSettingsPanelViewModel;
class DialogActionBar;
class QCheckBox;
class QLineEdit;
class QSpinBox;

// The file settings dialog's view: general record above, password protection below.
class DatabaseSettingsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DatabaseSettingsPanel(QWidget *parent = nullptr);
    void SetDataContext(DatabaseSettingsPanelViewModel *viewModel);

    QLineEdit *UsernameTextBox = nullptr;
    QLineEdit *CommentTextBox = nullptr;
    QSpinBox *YearBox = nullptr;
    QCheckBox *YearConstraintCheckBox = nullptr;
    QLineEdit *CurrencyTextBox = nullptr;
    QCheckBox *WriteProtectCheckBox = nullptr;
    QCheckBox *PasswordProtectedCheckBox = nullptr;
    QWidget *CurrentPasswordField = nullptr;
    QLineEdit *CurrentPasswordTextBox = nullptr;
    QWidget *NewPasswordField = nullptr;
    QLineEdit *NewPasswordTextBox = nullptr;
    QWidget *ConfirmPasswordField = nullptr;
    QLineEdit *ConfirmPasswordTextBox = nullptr;
    DialogActionBar *ActionBar = nullptr;

private:
    // QPointer does not own the view model and turns null by itself when that object is destroyed,
    // so it must be tested before use.
    QPointer<DatabaseSettingsPanelViewModel> _viewModel;
};
