/*
 * Shows the choices for the year-end close as a message, four check boxes, a note and an action
 * bar. The constructor builds the widgets; SetDataContext then ties the texts and three of the
 * boxes to the view model and gives the bar its two commands. The accounts box stays outside this,
 * as it offers no choice.
 */
#include "dialogs/CarryForwardOptionsPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/DialogActionBar.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/DialogViewKit.h"
#include "mvvm/Bindings.h"

using namespace DialogViewKit;

CarryForwardOptionsPanel::CarryForwardOptionsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CarryForwardOptionsPanel"));
    QVBoxLayout *layout = PlainPanel(this, 500, 600);
    MessageText = new QLabel(this);
    MessageText->setWordWrap(true);
    layout->addWidget(MessageText);
    layout->addSpacing(20);
    auto *checks = new QVBoxLayout;
    checks->setSpacing(15);
    // Makes one row of the list. The box is created without a parent and goes into the layout
    // inside the widget WrappingCheckBox returns, while the caller gets the box itself to bind.
    auto check = [this, checks](const char16_t *key, const QString &name) {
        auto *box = new QCheckBox;
        box->setObjectName(name);
        checks->addWidget(WrappingCheckBox(this, box, key));
        return box;
    };
    IncludeAccountsCheckBox =
        check(u"CarryForward_IncludeAccounts", QStringLiteral("IncludeAccountsCheckBox"));
    // Ticked by hand, since the model has no property for the accounts.
    IncludeAccountsCheckBox->setChecked(true);
    // The accounts always go along: the box and its caption are shown disabled.
    IncludeAccountsCheckBox->parentWidget()->setEnabled(false);
    IncludeTemplatesCheckBox =
        check(u"CarryForward_IncludeTemplates", QStringLiteral("IncludeTemplatesCheckBox"));
    IncludeGeneralDataCheckBox =
        check(u"CarryForward_IncludeGeneralData", QStringLiteral("IncludeGeneralDataCheckBox"));
    IncludeImportRulesCheckBox =
        check(u"CarryForward_IncludeImportRules", QStringLiteral("IncludeImportRulesCheckBox"));
    layout->addLayout(checks);
    layout->addSpacing(20);
    AdditionalInfoText = new QLabel(this);
    AdditionalInfoText->setWordWrap(true);
    AdditionalInfoText->setStyleSheet(
        QStringLiteral("font-size: 12px; color: #808080; margin-bottom: 20px;"));
    layout->addWidget(AdditionalInfoText);
    layout->addSpacing(5);
    ActionBar = new DialogActionBar(this);
    ActionBar->SetOkButtonName(QStringLiteral("CarryForwardOptionsContinueButton"));
    ActionBar->SetCancelButtonName(QStringLiteral("CarryForwardOptionsCancelButton"));
    layout->addWidget(ActionBar);
}

void CarryForwardOptionsPanel::SetDataContext(CarryForwardOptionsPanelViewModel *vm)
{
    _viewModel = vm;
    // Without a model nothing is bound, and the boxes keep the state they have.
    if (!vm) return;
    Bind::Property(vm, {QStringLiteral("Message")}, MessageText,
                   [this, vm] { MessageText->setText(vm->Message()); });
    // Text and visibility are set together: an empty note hides the label, so that its line and
    // margin take no room.
    Bind::Property(vm, {QStringLiteral("AdditionalInfo")}, AdditionalInfoText, [this, vm] {
        AdditionalInfoText->setText(vm->AdditionalInfo());
        AdditionalInfoText->setVisible(!vm->AdditionalInfo().isEmpty());
    });
    // The first function reads the model, the second writes the user's tick back. The name has to
    // equal the one the model's setter passes to Set, or a change made in the model would not be
    // matched to this box.
    Bind::Checked(
        IncludeTemplatesCheckBox, vm, QStringLiteral("IncludeTemplates"),
        [vm] { return vm->IncludeTemplates(); }, [vm](bool v) { vm->SetIncludeTemplates(v); });
    Bind::Checked(
        IncludeGeneralDataCheckBox, vm, QStringLiteral("IncludeGeneralData"),
        [vm] { return vm->IncludeGeneralData(); }, [vm](bool v) { vm->SetIncludeGeneralData(v); });
    Bind::Checked(
        IncludeImportRulesCheckBox, vm, QStringLiteral("IncludeImportRules"),
        [vm] { return vm->IncludeImportRules(); }, [vm](bool v) { vm->SetIncludeImportRules(v); });
    // Read once and not bound: the model starts with true and has no setter for it.
    ActionBar->SetCanExecuteOK(vm->CanContinue());
    ActionBar->SetOkCommand(vm->ContinueCommand());
    ActionBar->SetCancelCommand(vm->CancelCommand());
}
