/*
 * Lays out the account form on one card and ties its inputs to a view model in both directions.
 * The constructor adds the labelled rows through a local helper that also records the label with
 * its resource key, from which Retranslate rewrites the texts at the end of construction and after
 * a change of culture. SetDataContext then connects the model: edits go into it, and its property
 * changes come back to the widgets. Which inputs are visible or enabled is read from the model and
 * not worked out here.
 */
#include "accounts/AccountPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "accounts/AccountSelectorControl.h"
#include "controls/CurrencyTextBox.h"
#include "controls/DialogActionBar.h"
#include "controls/DialogCard.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "mvvm/Bindings.h"

AccountPanel::AccountPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountPanel"));
    // The panel itself takes no focus, so tabbing goes to the inputs inside it.
    setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    QVBoxLayout *cardLayout = nullptr;
    // The call also hands back the card's layout, which the helper below fills; it has to come
    // before the first row is added.
    QFrame *card = MakeDialogCard(
        this, QStringLiteral("AccountCard"), 420, 630,
        QStringLiteral(
            "#AccountTypeStrip { background: #FFFFFF; border: 1px solid #666666; border-radius: 4px; }"),
        &cardLayout);
    outer->addWidget(card);

    // Rows appear in the order of the calls. The key is stored as a bare pointer and read again at
    // each change of language, so it must be a string literal or live as long as the panel.
    auto group = [&](const char *key, QWidget *input) {
        auto *label = new QLabel(card);
        label->setStyleSheet(QStringLiteral("color: #666666; font-size: 12px; font-weight: 500;"));
        _labels.append({label, key});
        cardLayout->addWidget(label);
        cardLayout->addSpacing(4);
        cardLayout->addWidget(input);
        cardLayout->addSpacing(8);
    };

    AccountNameTextBox = new QLineEdit(card);
    AccountNameTextBox->setObjectName(QStringLiteral("AccountNameTextBox"));
    // The length limit exists only in this box: the model's rules look at blank names and dots,
    // not at length.
    AccountNameTextBox->setMaxLength(50);
    AccountNameTextBox->setFixedHeight(36);
    group("Name", AccountNameTextBox);

    AccountDescriptionTextBox = new QLineEdit(card);
    AccountDescriptionTextBox->setObjectName(QStringLiteral("AccountDescriptionTextBox"));
    AccountDescriptionTextBox->setFixedHeight(36);
    group("Description", AccountDescriptionTextBox);

    auto *strip = new QFrame(card);
    // The card's style sheet addresses the strip by this name, so the two must stay the same.
    strip->setObjectName(QStringLiteral("AccountTypeStrip"));
    strip->setMinimumHeight(36);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 4, 12, 4);
    stripLayout->setSpacing(20);
    // Together with the stretch after the last button this centres the choices, also when the
    // model hides some of them.
    stripLayout->addStretch();
    auto radio = [&](const char *name) {
        auto *button = new QRadioButton(strip);
        button->setObjectName(QString::fromLatin1(name));
        stripLayout->addWidget(button);
        return button;
    };
    AssetRadioButton = radio("AssetRadioButton");
    IncomeRadioButton = radio("IncomeRadioButton");
    ExpenseRadioButton = radio("ExpenseRadioButton");
    stripLayout->addStretch();
    // A button group is exclusive by default, so checking one type unchecks the other; both
    // buttons then report a change.
    auto *types = new QButtonGroup(strip);
    for (QRadioButton *button : {AssetRadioButton, IncomeRadioButton, ExpenseRadioButton})
        types->addButton(button);
    group("Type", strip);

    AccountSelector = new AccountSelectorControl(card);
    AccountSelector->setObjectName(QStringLiteral("AccountSelector"));
    AccountSelector->setFixedHeight(36);
    group("ParentAcc", AccountSelector);

    StartBalanceCurrencyTextBox = new CurrencyTextBox(card);
    StartBalanceCurrencyTextBox->setObjectName(QStringLiteral("StartBalanceCurrencyTextBox"));
    StartBalanceCurrencyTextBox->setFixedHeight(36);
    // The inner text box gets the same height as the control around it, so it fills the row.
    StartBalanceCurrencyTextBox->InnerTextBox()->setFixedHeight(36);
    group("StartBalance", StartBalanceCurrencyTextBox);

    BookableCheckBox = new QCheckBox(card);
    BookableCheckBox->setObjectName(QStringLiteral("BookableCheckBox"));
    BookableCheckBox->setFixedHeight(36);
    BookableCheckBox->setContentsMargins(4, 0, 4, 0);
    group("Bookable", BookableCheckBox);

    ActionBar = new DialogActionBar(card);
    ActionBar->SetOkButtonName(QStringLiteral("AccDlgOK"));
    ActionBar->SetCancelButtonName(QStringLiteral("AccDlgCancel"));
    ActionBar->SetInfoButtonName(QStringLiteral("AccValidationInfoButton"));
    cardLayout->addWidget(ActionBar);

    // Labels, radio buttons and the check box have no text until this call, which touches them all
    // and so has to follow their creation.
    Retranslate();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

void AccountPanel::Retranslate()
{
    for (const auto &[label, key] : _labels)
        label->setText(General::GetResource(QString::fromLatin1(key)));
    AssetRadioButton->setText(General::GetResource(QStringLiteral("AccountTypeAsset")));
    IncomeRadioButton->setText(General::GetResource(QStringLiteral("AccountTypeIncome")));
    ExpenseRadioButton->setText(General::GetResource(QStringLiteral("AccountTypeExpense")));
    BookableCheckBox->setText(General::GetResource(QStringLiteral("Bookable")));
}

void AccountPanel::SetDataContext(AccountPanelViewModel *vm)
{
    _viewModel = vm;
    // Without a model nothing is bound, and the inputs stay as the constructor left them.
    if (!vm) return;
    Bind::Text(
        AccountNameTextBox, vm, QStringLiteral("AccountName"), [vm] { return vm->AccountName(); },
        [vm](const QString &v) { vm->SetAccountName(v); });
    Bind::Text(
        AccountDescriptionTextBox, vm, QStringLiteral("AccountDescription"),
        [vm] { return vm->AccountDescription(); }, [vm](const QString &v) { vm->SetAccountDescription(v); });
    const struct
    {
        QRadioButton *Button;
        AccountTyp Type;
    } radios[] = {{AssetRadioButton, AccountTyp::Asset},
                  {IncomeRadioButton, AccountTyp::Income},
                  {ExpenseRadioButton, AccountTyp::Expense}};
    for (const auto &radio : radios) {
        // Copied by value into the closures, which live on after the loop and its table are gone.
        const AccountTyp type = radio.Type;
        // Unchecking never writes: only the newly checked button sets the type.
        Bind::Checked(
            radio.Button, vm, QStringLiteral("SelectedAccountType"),
            [vm, type] { return vm->SelectedAccountType() == type; },
            [vm, type](bool checked) {
                if (checked) vm->SetSelectedAccountType(type);
            });
    }
    // One update serves all six properties and sets all the states afresh, so it does not matter
    // which of them changed or in what order.
    Bind::Property(vm,
                   {QStringLiteral("IsAssetTypeAllowed"), QStringLiteral("IsIncomeTypeAllowed"),
                    QStringLiteral("IsExpenseTypeAllowed"), QStringLiteral("IsEditMode"),
                    QStringLiteral("IsEditable"), QStringLiteral("IsStartBalanceEditable")},
                   this, [this, vm] {
                       AssetRadioButton->setVisible(vm->IsAssetTypeAllowed());
                       IncomeRadioButton->setVisible(vm->IsIncomeTypeAllowed());
                       ExpenseRadioButton->setVisible(vm->IsExpenseTypeAllowed());
                       // The type can be chosen only for a new account; in edit mode the buttons
                       // show it but stay disabled.
                       for (QRadioButton *b : {AssetRadioButton, IncomeRadioButton, ExpenseRadioButton})
                           b->setEnabled(!vm->IsEditMode() && vm->IsEditable());
                       AccountNameTextBox->setEnabled(vm->IsEditable());
                       AccountDescriptionTextBox->setEnabled(vm->IsEditable());
                       BookableCheckBox->setEnabled(vm->IsEditable());
                       // IsReadOnly is not among the properties watched above. It works because
                       // SetIsReadOnly also raises IsEditable, which brings this update.
                       AccountSelector->setEnabled(!vm->IsReadOnly());
                       // The model raises this property when the type or the bookable flag
                       // changes, so the box follows those two inputs at once.
                       StartBalanceCurrencyTextBox->setEnabled(vm->IsStartBalanceEditable());
                   });
    AccountSelector->SetViewModel(vm->AccountSelectorVM());
    // The amount is bound by hand in two halves: this connection carries typed text to the model,
    // and the property binding below brings the model's text back.
    connect(StartBalanceCurrencyTextBox, &CurrencyTextBox::TextChanged, vm,
            [vm](const QString &text) { vm->SetStartAmount(text); });
    Bind::Property(vm, {QStringLiteral("StartAmount")}, StartBalanceCurrencyTextBox, [this, vm] {
        // Typing 12 sets StartAmount, which raises the property and arrives here again; the texts
        // are equal by then, so the box is not rewritten under the user's cursor.
        if (StartBalanceCurrencyTextBox->Text() != vm->StartAmount())
            StartBalanceCurrencyTextBox->SetText(vm->StartAmount());
    });
    Bind::Checked(
        BookableCheckBox, vm, QStringLiteral("IsBookable"), [vm] { return vm->IsBookable(); },
        [vm](bool v) { vm->SetIsBookable(v); });
    ActionBar->SetOkCommand(vm->OKCommand());
    ActionBar->SetCancelCommand(vm->CancelCommand());
    // The button state, the message and the info sign are refreshed together, so that they match
    // after a change of any one of them.
    Bind::Property(vm,
                   {QStringLiteral("CanExecuteOK"), QStringLiteral("ValidationMessage"),
                    QStringLiteral("ShowValidationInfo")},
                   ActionBar, [this, vm] {
                       ActionBar->SetCanExecuteOK(vm->CanExecuteOK());
                       ActionBar->SetValidationMessage(vm->ValidationMessage());
                       ActionBar->SetShowValidationInfo(vm->ShowValidationInfo());
                   });
}
