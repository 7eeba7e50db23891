/*
 * Shows the list of unused accounts with a tick box each, plus buttons to tick or untick them
 * together. The constructor builds the fixed frame with an empty scroll area; SetDataContext then
 * creates one row per account and connects the buttons. Ticks are written straight into the
 * account view models, so when the dialog completes the choices are read from there and not from
 * the widgets. SetDataContext is meant to follow construction once, since it adds rows without
 * removing earlier ones.
 */
#include "dialogs/UnusedAccountsPanel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "controls/DialogActionBar.h"
#include "controls/VectorIcon.h"
#include "dialogs/DialogViewKit.h"
#include "dialogs/UnusedAccountViewModel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "mvvm/Bindings.h"

using namespace DialogViewKit;

UnusedAccountsPanel::UnusedAccountsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UnusedAccountsPanel"));
    QVBoxLayout *layout = PlainPanel(this, 500, 700);
    MessageLine1Text = new QLabel(this);
    // Plain text keeps the message literal, and word wrap lets it grow downwards instead of
    // widening the panel.
    MessageLine1Text->setTextFormat(Qt::PlainText);
    MessageLine1Text->setWordWrap(true);
    layout->addWidget(MessageLine1Text);
    layout->addSpacing(5);
    MessageLine2Text = new QLabel(this);
    MessageLine2Text->setTextFormat(Qt::PlainText);
    MessageLine2Text->setWordWrap(true);
    layout->addWidget(MessageLine2Text);
    layout->addSpacing(10);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const QString buttonStyle = QStringLiteral("QPushButton { padding: 5px 10px; background: transparent; "
                                               "border: 1px solid #CCCCCC; border-radius: 3px; }"
                                               "QPushButton:hover { background: #F0F0F0; }");
    SelectAllButton = new QPushButton(this);
    SelectAllButton->setObjectName(QStringLiteral("SelectAllButton"));
    SelectAllButton->setStyleSheet(buttonStyle);
    ResourceCaption(SelectAllButton, u"SelectAll");
    UnselectAllButton = new QPushButton(this);
    UnselectAllButton->setObjectName(QStringLiteral("UnselectAllButton"));
    UnselectAllButton->setStyleSheet(buttonStyle);
    ResourceCaption(UnselectAllButton, u"UnselectAll");
    buttons->addWidget(SelectAllButton);
    buttons->addWidget(UnselectAllButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addSpacing(10);

    auto *border = new QFrame(this);
    border->setObjectName(QStringLiteral("UnusedAccountsList"));
    // The selector names this one frame; a bare border rule would also be applied to the widgets
    // inside it.
    border->setStyleSheet(
        QStringLiteral("#UnusedAccountsList { border: 1px solid #CCCCCC; border-radius: 4px; }"));
    auto *borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(5, 5, 5, 5);
    auto *scroll = new QScrollArea(border);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the rows widget follow the width of the visible area. Long paths therefore wrap, which
    // is why the horizontal scroll bar can be switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long lists scroll inside at most 300 pixels, so the buttons below stay within reach.
    scroll->setMaximumHeight(300);
    // Created without a parent because setWidget below hands it over to the scroll area, which
    // then owns it.
    Rows = new QWidget;
    Rows->setObjectName(QStringLiteral("UnusedAccountsRows"));
    Rows->setStyleSheet(QStringLiteral("#UnusedAccountsRows { background: #FFFFFF; }"));
    _rowsLayout = new QVBoxLayout(Rows);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(0);
    // QScrollArea needs the widget's layout to be in place before this call; the rows themselves
    // may be added to that layout later.
    scroll->setWidget(Rows);
    borderLayout->addWidget(scroll);
    layout->addWidget(border, 1);
    layout->addSpacing(15);

    ActionBar = new DialogActionBar(this);
    // Gives this dialog's two buttons names of their own, so they can be told apart from those of
    // other action bars.
    ActionBar->SetOkButtonName(QStringLiteral("UnusedAccountsContinueButton"));
    ActionBar->SetCancelButtonName(QStringLiteral("UnusedAccountsCancelButton"));
    layout->addWidget(ActionBar);
}

void UnusedAccountsPanel::SetDataContext(UnusedAccountsPanelViewModel *vm)
{
    _viewModel = vm;
    // A null view model leaves the messages and the list empty and the buttons without commands.
    if (!vm) return;
    MessageLine1Text->setText(vm->MessageLine1());
    MessageLine2Text->setText(vm->MessageLine2());
    // The accounts are children of the view model, so the rows only refer to them. Rows appear in
    // the view model's order.
    for (UnusedAccountViewModel *account : vm->UnusedAccounts()) {
        auto *row = new QFrame(Rows);
        row->setObjectName(QStringLiteral("UnusedAccountRow"));
        // All rows share this object name, so the same rule gives each of them just a dividing
        // line at the bottom.
        row->setStyleSheet(
            QStringLiteral("#UnusedAccountRow { border: none; border-bottom: 1px solid #E0E0E0; }"));
        auto *grid = new QHBoxLayout(row);
        grid->setContentsMargins(5, 5, 5, 5);
        grid->setSpacing(0);
        auto *check = new QCheckBox(row);
        check->setFixedWidth(30);
        // Works in both directions: a click sets the account's flag, and Select all or Unselect
        // all changes the flag and thereby the tick.
        Bind::Checked(
            check, account, QStringLiteral("ExcludeFromNew"), [account] { return account->ExcludeFromNew(); },
            [account](bool v) { account->SetExcludeFromNew(v); });
        grid->addWidget(check, 0, Qt::AlignCenter);
        auto *icon = new VectorIcon(QStringLiteral("AccountIcon"), row);
        icon->setFixedSize(20, 20);
        icon->SetFill(account->AccountColorBrush());
        grid->addSpacing(5);
        grid->addWidget(icon, 0, Qt::AlignVCenter);
        grid->addSpacing(15);
        auto *path = new QLabel(account->AccountDisplayPath(), row);
        // Account paths are data, so they are shown literally and never read as markup.
        path->setTextFormat(Qt::PlainText);
        path->setWordWrap(true);
        // Text and icon use the same colour. For an asset account the sheet becomes "color:
        // #0066aa;".
        path->setStyleSheet(QStringLiteral("color: ") + account->AccountColorBrush().name() +
                            QLatin1Char(';'));
        grid->addWidget(path, 1, Qt::AlignVCenter);
        _rowsLayout->addWidget(row);
    }
    // Must come after the last row: the stretch takes up the remaining height and keeps a short
    // list together at the top.
    _rowsLayout->addStretch(1);
    Bind::CommandTo(SelectAllButton, vm->SelectAllCommand());
    Bind::CommandTo(UnselectAllButton, vm->UnselectAllCommand());
    // Read once here; the continue command carries its own condition as well.
    ActionBar->SetCanExecuteOK(vm->CanContinue());
    ActionBar->SetOkCommand(vm->ContinueCommand());
    ActionBar->SetCancelCommand(vm->CancelCommand());
}
