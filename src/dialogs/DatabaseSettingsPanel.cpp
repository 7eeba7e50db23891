/*
 * Builds the form for a data file's settings and ties it to a view model. The constructor stacks
 * general fields, a dividing line, the password group and the action bar in a card, using Field
 * for a labelled input and Pair for an input beside a check box. SetDataContext then binds each
 * input both ways and lets the model decide which password fields show. The inputs have no values
 * of the model before that call.
 */
#include "dialogs/DatabaseSettingsPanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/DialogActionBar.h"
#include "dialogs/DatabaseSettingsPanelViewModel.h"
#include "dialogs/DialogViewKit.h"
#include "mvvm/Bindings.h"

using namespace DialogViewKit;

namespace {

// A label above its field, in a widget of its own so that it can be hidden as one.
QWidget *Field(QWidget *parent, const char16_t *key, QWidget *field)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(FieldLabel(box, key));
    // Inputs arrive without a parent; from here the box owns them, and hiding the box hides label
    // and input together.
    field->setParent(box);
    layout->addWidget(field);
    return box;
}

// Field in the first column, check box at the bottom of the third.
QWidget *Pair(QWidget *parent, QWidget *field, QCheckBox *check)
{
    auto *row = new QWidget(parent);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    // Columns 0 and 2 share the width equally around a 20 pixel gap: a row 380 wide gives each
    // (380 - 20) / 2 = 180, if their contents fit.
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 20);
    grid->setColumnStretch(2, 1);
    // The field comes with the card as its parent and the check box with none; both move into the
    // row, so that it owns them.
    field->setParent(row);
    check->setParent(row);
    grid->addWidget(field, 0, 0);
    // The field is taller by its label, so bottom alignment sets the check box beside the input
    // and not beside the label.
    grid->addWidget(check, 0, 2, Qt::AlignBottom);
    // Lifts the box a little from the row's lower edge, towards the middle of the input.
    check->setStyleSheet(QStringLiteral("margin-bottom: 6px;"));
    return row;
}

} // namespace

DatabaseSettingsPanel::DatabaseSettingsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DatabaseSettingsPanel"));
    QVBoxLayout *content = nullptr;
    // Card sets `content`, which the rest of the constructor adds to.
    QFrame *card = Card(this, QStringLiteral("DatabaseSettingsCard"), 420, 500, &content);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(15);
    // The stretch gives spare height to the form, which keeps the action bar at the bottom of the
    // card.
    content->addLayout(stack, 1);

    UsernameTextBox = new QLineEdit;
    UsernameTextBox->setObjectName(QStringLiteral("UsernameTextBox"));
    stack->addWidget(Field(card, u"Username", UsernameTextBox));
    CommentTextBox = new QLineEdit;
    CommentTextBox->setObjectName(QStringLiteral("CommentTextBox"));
    stack->addWidget(Field(card, u"Comment", CommentTextBox));

    YearBox = new QSpinBox;
    YearBox->setObjectName(QStringLiteral("YearBox"));
    // No limits of its own: the data file refuses what it cannot store.
    YearBox->setRange(-999999, 999999);
    // A year reads 2024, not 2,024.
    YearBox->setGroupSeparatorShown(false);
    YearConstraintCheckBox = new QCheckBox;
    ResourceCaption(YearConstraintCheckBox, u"YearConstraint");
    // Field first joins label and spin box into one widget, which Pair then places as its left
    // column.
    stack->addWidget(Pair(card, Field(card, u"Year", YearBox), YearConstraintCheckBox));

    CurrencyTextBox = new QLineEdit;
    CurrencyTextBox->setObjectName(QStringLiteral("CurrencyTextBox"));
    WriteProtectCheckBox = new QCheckBox;
    ResourceCaption(WriteProtectCheckBox, u"WriteProtect");
    stack->addWidget(Pair(card, Field(card, u"Currency", CurrencyTextBox), WriteProtectCheckBox));

    auto *line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #DDDDDD;"));
    stack->addWidget(line);

    // A layout of its own, with 10 between the rows where the form has 15, keeps the password
    // inputs together as a group.
    auto *passwords = new QVBoxLayout;
    passwords->setSpacing(10);
    PasswordProtectedCheckBox = new QCheckBox(card);
    PasswordProtectedCheckBox->setObjectName(QStringLiteral("PasswordProtectedCheckBox"));
    PasswordProtectedCheckBox->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    ResourceCaption(PasswordProtectedCheckBox, u"PasswordProtected");
    passwords->addWidget(PasswordProtectedCheckBox);
    // Created with a null parent, as Field gives it one on the next line.
    CurrentPasswordTextBox = MaskedBox(nullptr, QStringLiteral("CurrentPasswordTextBox"));
    // The wrapping box is kept besides the input itself: the binding uses the input, while showing
    // and hiding works on the box, so that no label is left behind.
    CurrentPasswordField = Field(card, u"CurrentPassword", CurrentPasswordTextBox);
    passwords->addWidget(CurrentPasswordField);
    NewPasswordTextBox = MaskedBox(nullptr, QStringLiteral("NewPasswordTextBox"));
    NewPasswordField = Field(card, u"NewPassword", NewPasswordTextBox);
    passwords->addWidget(NewPasswordField);
    ConfirmPasswordTextBox = MaskedBox(nullptr, QStringLiteral("ConfirmPasswordTextBox"));
    ConfirmPasswordField = Field(card, u"ConfirmPassword", ConfirmPasswordTextBox);
    passwords->addWidget(ConfirmPasswordField);
    stack->addLayout(passwords);

    content->addSpacing(20);
    ActionBar = new DialogActionBar(card);
    content->addWidget(ActionBar);
}

void DatabaseSettingsPanel::SetDataContext(DatabaseSettingsPanelViewModel *vm)
{
    _viewModel = vm;
    // Null binds nothing, and the action bar gets no commands from this call.
    if (!vm) return;
    // Each binding here has the same shape: the property's name, a function that reads the model
    // and one that writes the user's input back.
    Bind::Text(
        UsernameTextBox, vm, QStringLiteral("Username"), [vm] { return vm->Username(); },
        [vm](const QString &v) { vm->SetUsername(v); });
    Bind::Text(
        CommentTextBox, vm, QStringLiteral("Comment"), [vm] { return vm->Comment(); },
        [vm](const QString &v) { vm->SetComment(v); });
    Bind::Text(
        CurrencyTextBox, vm, QStringLiteral("Currency"), [vm] { return vm->Currency(); },
        [vm](const QString &v) { vm->SetCurrency(v); });
    // Value passes the year as an int, so no text has to be parsed here.
    Bind::Value(
        YearBox, vm, QStringLiteral("Year"), [vm] { return vm->Year(); }, [vm](int v) { vm->SetYear(v); });
    Bind::Checked(
        YearConstraintCheckBox, vm, QStringLiteral("YearConstraint"), [vm] { return vm->YearConstraint(); },
        [vm](bool v) { vm->SetYearConstraint(v); });
    Bind::Checked(
        WriteProtectCheckBox, vm, QStringLiteral("WriteProtect"), [vm] { return vm->WriteProtect(); },
        [vm](bool v) { vm->SetWriteProtect(v); });
    Bind::Checked(
        PasswordProtectedCheckBox, vm, QStringLiteral("IsPasswordProtected"),
        [vm] { return vm->IsPasswordProtected(); }, [vm](bool v) { vm->SetIsPasswordProtected(v); });
    Bind::Text(
        CurrentPasswordTextBox, vm, QStringLiteral("CurrentPassword"), [vm] { return vm->CurrentPassword(); },
        [vm](const QString &v) { vm->SetCurrentPassword(v); });
    Bind::Text(
        NewPasswordTextBox, vm, QStringLiteral("NewPassword"), [vm] { return vm->NewPassword(); },
        [vm](const QString &v) { vm->SetNewPassword(v); });
    // The property's name is ConfirmNewPassword, unlike the widget and its field, which leave out
    // "New".
    Bind::Text(
        ConfirmPasswordTextBox, vm, QStringLiteral("ConfirmNewPassword"),
        [vm] { return vm->ConfirmNewPassword(); }, [vm](const QString &v) { vm->SetConfirmNewPassword(v); });
    // One callback serves both properties and sets all three fields again whichever of them
    // changed. The new password and its confirmation share one flag, so they appear and vanish
    // together; the current password has its own. The panel is passed as the target because no
    // single field stands for all three.
    Bind::Property(vm, {QStringLiteral("ShowCurrentPasswordField"), QStringLiteral("ShowNewPasswordFields")},
                   this, [this, vm] {
                       CurrentPasswordField->setVisible(vm->ShowCurrentPasswordField());
                       NewPasswordField->setVisible(vm->ShowNewPasswordFields());
                       ConfirmPasswordField->setVisible(vm->ShowNewPasswordFields());
                   });
    ActionBar->BindValidation(vm);
    ActionBar->SetOkCommand(vm->OkCommand());
    ActionBar->SetCancelCommand(vm->CancelCommand());
}
