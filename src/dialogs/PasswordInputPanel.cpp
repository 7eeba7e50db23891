/*
 * Builds a password prompt as one column of widgets and ties it to a view model. The constructor
 * creates the widgets and their fixed texts; SetDataContext then binds them, so it relies on the
 * widgets already existing. Typed text and the check box state go to the view model's setters, and
 * its property notices come back to update texts and visibility. The panel makes no decision about
 * the passwords itself: OK and Cancel go straight to the view model's commands.
 */
#include "dialogs/PasswordInputPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/DialogActionBar.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "dialogs/PasswordInputPanelViewModel.h"
#include "mvvm/Bindings.h"

namespace {

// Gives the three password boxes the same masking and width; only the parent and the object name
// differ.
QLineEdit *MaskedBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMinimumWidth(300);
    // The style property takes a decimal Unicode code point: 9679 is U+25CF, a filled circle.
    // Setting it keeps the mask character from varying with the platform style.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
    return box;
}

} // namespace

PasswordInputPanel::PasswordInputPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PasswordInputPanel"));
    // A plain child widget does not fill its background by default, so what lies beneath it would
    // show through.
    setAutoFillBackground(true);
    setMinimumWidth(400);
    setMaximumWidth(500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    // Automatic spacing is off, and the gaps come from the addSpacing calls. Those gaps remain
    // when a neighbouring widget is hidden.
    layout->setSpacing(0);

    MessageText = new QLabel(this);
    // The message can contain a file name. Without plain text mode QLabel guesses the format, and
    // a name with something like <b> in it could be rendered as markup.
    MessageText->setTextFormat(Qt::PlainText);
    MessageText->setWordWrap(true);
    layout->addWidget(MessageText);
    layout->addSpacing(15);
    PasswordInputBox = MaskedBox(this, "PasswordInputBox");
    layout->addWidget(PasswordInputBox);
    layout->addSpacing(15);
    ApplyExistingPasswordCheckBox = new QCheckBox(this);
    layout->addWidget(ApplyExistingPasswordCheckBox);
    // Both new-password boxes sit in one container, so a single setVisible hides or shows them
    // together with their margins.
    NewPasswordFields = new QWidget(this);
    auto *fields = new QVBoxLayout(NewPasswordFields);
    fields->setContentsMargins(0, 5, 0, 10);
    NewPasswordBox = MaskedBox(NewPasswordFields, "NewPasswordBox");
    ConfirmPasswordBox = MaskedBox(NewPasswordFields, "ConfirmPasswordBox");
    fields->addWidget(NewPasswordBox);
    fields->addSpacing(10);
    fields->addWidget(ConfirmPasswordBox);
    layout->addWidget(NewPasswordFields);
    ErrorText = new QLabel(this);
    ErrorText->setObjectName(QStringLiteral("PasswordInputError"));
    ErrorText->setTextFormat(Qt::PlainText);
    ErrorText->setWordWrap(true);
    ErrorText->setStyleSheet(QStringLiteral("color: #FF0000;"));
    layout->addWidget(ErrorText);
    layout->addSpacing(10);

    ActionBar = new DialogActionBar(this);
    ActionBar->SetCanExecuteOK(true); // the prompt never disables OK
    ActionBar->SetOkButtonName(QStringLiteral("PasswordInputOK"));
    ActionBar->SetCancelButtonName(QStringLiteral("PasswordInputCancel"));
    layout->addWidget(ActionBar);

    // Runs after the widgets are created because it dereferences the boxes and the check box.
    Retranslate();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

// Covers only the texts the panel looks up itself. The message and the error come from the view
// model and keep their wording when the culture changes.
void PasswordInputPanel::Retranslate()
{
    PasswordInputBox->setPlaceholderText(General::GetResource(QStringLiteral("Password")));
    NewPasswordBox->setPlaceholderText(General::GetResource(QStringLiteral("NewPassword")));
    ConfirmPasswordBox->setPlaceholderText(General::GetResource(QStringLiteral("ConfirmPassword")));
    ApplyExistingPasswordCheckBox->setText(
        General::GetResource(QStringLiteral("ApplyExistingPasswordToConvertedFile")));
}

// A null view model is stored and ends the call before anything is bound.
void PasswordInputPanel::SetDataContext(PasswordInputPanelViewModel *vm)
{
    _viewModel = vm;
    if (!vm) return;
    // Listens to both names because the view model announces the text and its visibility
    // separately; either notice refreshes both.
    Bind::Property(vm, {QStringLiteral("Message"), QStringLiteral("HasMessage")}, MessageText, [this, vm] {
        MessageText->setText(vm->Message());
        MessageText->setVisible(vm->HasMessage());
    });
    Bind::Text(
        PasswordInputBox, vm, QStringLiteral("Password"), [vm] { return vm->Password(); },
        [vm](const QString &v) { vm->SetPassword(v); });
    Bind::Text(
        NewPasswordBox, vm, QStringLiteral("NewPassword"), [vm] { return vm->NewPassword(); },
        [vm](const QString &v) { vm->SetNewPassword(v); });
    Bind::Text(
        ConfirmPasswordBox, vm, QStringLiteral("ConfirmPassword"), [vm] { return vm->ConfirmPassword(); },
        [vm](const QString &v) { vm->SetConfirmPassword(v); });
    Bind::Checked(
        ApplyExistingPasswordCheckBox, vm, QStringLiteral("ApplyExistingPassword"),
        [vm] { return vm->ApplyExistingPassword(); }, [vm](bool v) { vm->SetApplyExistingPassword(v); });
    Bind::Property(
        vm, {QStringLiteral("ShowApplyExistingPasswordOption")}, ApplyExistingPasswordCheckBox,
        [this, vm] { ApplyExistingPasswordCheckBox->setVisible(vm->ShowApplyExistingPasswordOption()); });
    // Clearing the check box reaches SetApplyExistingPassword(false), which in conversion mode
    // turns ShowNewPasswordFields on, and that notice makes this container appear.
    Bind::Property(vm, {QStringLiteral("ShowNewPasswordFields")}, NewPasswordFields,
                   [this, vm] { NewPasswordFields->setVisible(vm->ShowNewPasswordFields()); });
    // Typing in a password box clears a standing error in the view model, and the resulting
    // notices update this line without any code here for it.
    Bind::Property(vm, {QStringLiteral("ErrorMessage"), QStringLiteral("HasError")}, ErrorText, [this, vm] {
        ErrorText->setText(vm->ErrorMessage());
        ErrorText->setVisible(vm->HasError());
    });
    ActionBar->SetOkCommand(vm->OKCommand());
    ActionBar->SetCancelCommand(vm->CancelCommand());
}
