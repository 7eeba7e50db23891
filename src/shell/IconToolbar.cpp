/*
 * Builds the icon bar above the pages and ties its buttons, menus and toggles to the main view
 * model. The constructor creates the widgets without texts, and Retranslate fills in the texts
 * then and again after each culture change. SetDataContext later connects the widgets: BindButton
 * and BindAction run commands and keep the enabled state current, while property bindings show the
 * section of the selected tab. The widget members are the shared state, so they must exist before
 * either of these two steps runs. Texts and bindings are kept apart, so a language change touches
 * no connection.
 */
#include "shell/IconToolbar.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include "accounts/AccountPageViewModel.h"
#include "controls/SvgPath.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/Res.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"
#include "shell/MainWindowViewModel.h"
#include "shell/ShellIcons.h"
#include "templates/TemplatePageViewModel.h"
#include "transactions/TransactionPageViewModel.h"

namespace {

// The delete buttons use the red; the other section buttons and the file menu symbols use the
// blue.
const QColor kBlue(0x00, 0x66, 0xAA);
const QColor kRed(0xC5, 0x28, 0x28);

// Returns the frame and hands its layout back through row. The caller reuses one row variable for
// section after section, so widgets must be added to row before the next call repoints it.
QFrame *Section(QWidget *parent, QHBoxLayout *&row, int spacing = 5)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("ToolbarSection"));
    frame->setStyleSheet(QStringLiteral("#ToolbarSection { background: #FFFFFF; border-radius: 4px; }"));
    row = new QHBoxLayout(frame);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(spacing);
    return frame;
}

// A fixed line, 1 pixel wide and 30 high. Callers that need to hide it together with its section
// keep the pointer.
QFrame *Separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedSize(1, 30);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    return line;
}

// A 16-unit path as a menu icon: filled, or stroked with a round pen.
QIcon MenuSymbol(const QString &path, const QColor &color, bool filled)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for the pixmap; an image
        // should not be converted while a painter is still active on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        const QPainterPath shape = SvgPath::Parse(path);
        if (filled)
            painter.fillPath(shape, color);
        else
            painter.strokePath(shape, QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    }
    return QIcon(QPixmap::fromImage(image));
}

// The object name identifies the button, and the class property is what style sheet selectors such
// as the one for OwnBalanceBtn match. A null styleClass leaves the property unset. The tool tip is
// missing here because Retranslate sets it.
QToolButton *IconButton(QWidget *parent, const char *name, const char *styleClass, const char *icon,
                        const QColor &fill)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (styleClass) button->setProperty("class", QString::fromLatin1(styleClass));
    button->setAutoRaise(true);
    button->setIcon(ShellIcons::Get(QString::fromLatin1(icon), fill, 24));
    button->setIconSize(QSize(24, 24));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A button bound to a command whose parameter is read when clicked; enabled while the command
// can execute and `extra` holds, re-evaluated after the named properties change.
void BindButton(QToolButton *button, MainWindowViewModel *vm, Command *command,
                std::function<QVariant()> parameter, std::function<bool()> extra, const QStringList &names)
{
    // The lambda holds copies of the callbacks, since it runs long after BindButton has returned.
    // A null command gives a disabled button, and an empty parameter callback passes an invalid
    // QVariant to CanExecute.
    auto update = [button, command, parameter, extra] {
        const QVariant p = parameter ? parameter() : QVariant();
        const bool enabled = command && command->CanExecute(p) && (!extra || extra());
        // Disabled buttons show their icon faded (see ShellIcons), with no frame of their own.
        button->setEnabled(enabled);
    };
    // The parameter is read again at the click, so the command gets the selection of that moment
    // and not the one seen at the last update. The button is also the context object, which ends
    // the connection when the button is destroyed.
    QObject::connect(button, &QToolButton::clicked, button,
                     [command, parameter] { Bind::Run(command, parameter ? parameter() : QVariant()); });
    // There are two triggers for the same update: the command reporting a change, and the view
    // model reporting one of the names. A condition in extra needs a matching name in the list, or
    // the button keeps its old state until the command reports something.
    if (command) QObject::connect(command, &Command::canExecuteChanged, button, update);
    Bind::Property(vm, names, button, update);
}

// The menu counterpart of BindButton, without a parameter. The command must not be null here,
// because it is dereferenced and connected without a check.
void BindAction(QAction *action, MainWindowViewModel *vm, Command *command, std::function<bool()> extra,
                const QStringList &names)
{
    auto update = [action, command, extra] {
        action->setEnabled(command->CanExecute() && (!extra || extra()));
    };
    QObject::connect(action, &QAction::triggered, action, [command] { Bind::Run(command); });
    QObject::connect(command, &Command::canExecuteChanged, action, update);
    Bind::Property(vm, names, action, update);
}

} // namespace

// The widgets are built before the listener is registered, because Retranslate dereferences them
// without checks. The constructor needs no view model; that arrives through SetDataContext.
IconToolbar::IconToolbar(QWidget *parent) : QWidget(parent)
{
    InitializeComponent();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

// Adds the sections from left to right, so the order of the addWidget calls is the order on
// screen. Most buttons are created with the toolbar as parent and move into their section's frame
// when its layout takes them, which is why hiding a frame hides its buttons too.
void IconToolbar::InitializeComponent()
{
    MainIconToolbar = this;
    setObjectName(QStringLiteral("MainIconToolbar"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    // The focus rule trades padding for border: 2 pixels of border plus 6 of padding equal the
    // normal 8, so the icon does not move when a button gains focus. Change the two values
    // together.
    setStyleSheet(
        QStringLiteral("#MainIconToolbar { background: #F5F5F5; border-bottom: 1px solid #E0E0E0; }"
                       "QToolButton { background: transparent; border: 0; padding: 8px; }"
                       "QToolButton:focus { border: 2px solid #0066AA; border-radius: 4px; padding: 6px; }"
                       "QToolButton[class=\"OwnBalanceBtn\"]:checked { background: #E8F4FF; }"));
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(10, 5, 10, 5);
    bar->setSpacing(10);

    QHBoxLayout *row = nullptr;

    // File area.
    FileArea = Section(this, row);
    FileMenuButton = IconButton(FileArea, "FileMenuButton", nullptr, "MenuIcon", kBlue);
    // With InstantPopup a click opens the menu straight away, so the button itself has no command
    // and no click handler.
    FileMenuButton->setPopupMode(QToolButton::InstantPopup);
    FileMenu = new QMenu(FileMenuButton);
    // The menu's symbols are drawn here: fonts may lack them, and as icons the labels line up.
    CloseAndCarryForwardMenuItem = FileMenu->addAction(
        MenuSymbol(QStringLiteral("M2,3 L8,8 L2,13 Z M8,3 L14,8 L8,13 Z"), kBlue, true), QString());
    CloseAndCarryForwardMenuItem->setObjectName(QStringLiteral("CloseAndCarryForwardMenuItem"));
    // The actions start with empty texts, which Retranslate sets. They are members because
    // SetDataContext binds them to commands later.
    FileSettingsButton =
        FileMenu->addAction(ShellIcons::Get(QStringLiteral("SettingsIcon"), kBlue, 16), QString());
    FileSettingsButton->setObjectName(QStringLiteral("FileSettingsButton"));
    CloseFileButton = FileMenu->addAction(
        MenuSymbol(QStringLiteral("M3.5,3.5 L12.5,12.5 M12.5,3.5 L3.5,12.5"), kBlue, false), QString());
    CloseFileButton->setObjectName(QStringLiteral("CloseFileButton"));
    FileMenuButton->setMenu(FileMenu);
    row->addWidget(FileMenuButton);
    bar->addWidget(FileArea);
    FileSeparator = Separator(this);
    bar->addWidget(FileSeparator);

    // Transactions.
    TransactionTabOperationsSection = Section(this, row);
    TransactionTabOperationsSection->setObjectName(QStringLiteral("TransactionTabOperationsSection"));
    AddTransactionButton = IconButton(this, "AddTransactionButton", "CrudBtn", "AddIcon", kBlue);
    ImportCsvButton = IconButton(this, "ImportCsvButton", "CrudBtn", "ImportIcon", kBlue);
    FilterTransactionsButton = IconButton(this, "FilterTransactionsButton", "CrudBtn", "FilterIcon", kBlue);
    // A child of the button and not part of a layout, so it lies on top of the icon and has to be
    // placed by hand.
    FilterActiveIndicator = new QLabel(FilterTransactionsButton);
    FilterActiveIndicator->setObjectName(QStringLiteral("FilterActiveIndicator"));
    FilterActiveIndicator->setFixedSize(10, 10);
    FilterActiveIndicator->setStyleSheet(QStringLiteral("background: #4CAF50; border-radius: 5px;"));
    // The icon of 24 plus 8 of padding on both sides makes a button about 40 wide. A dot 10 wide
    // at x 30 therefore sits in the upper right corner; a new icon size or padding needs a new
    // position.
    FilterActiveIndicator->move(30, 0);
    // Hidden from the start; the binding to IsTransactionFilterActive in SetDataContext decides
    // when it shows.
    FilterActiveIndicator->hide();
    EditTransactionButton = IconButton(this, "EditTransactionButton", "CrudBtn", "EditIcon", kBlue);
    DeleteTransactionButton = IconButton(this, "DeleteTransactionButton", "CrudBtn", "DeleteIcon", kRed);
    ResetTransactionSortButton =
        IconButton(this, "ResetTransactionSortButton", "ResetSortBtn", "ResetSortOrderIcon", kBlue);
    // The list fixes the order on screen, whatever the order of creation above. A new button has
    // to be added here as well, or it stays outside the section's layout.
    for (QToolButton *b : {AddTransactionButton, ImportCsvButton, FilterTransactionsButton,
                           EditTransactionButton, DeleteTransactionButton, ResetTransactionSortButton})
        row->addWidget(b);
    bar->addWidget(TransactionTabOperationsSection);
    TransactionTabSeparator = Separator(this);
    bar->addWidget(TransactionTabSeparator);

    // Accounts.
    AccountTabOperationsSection = Section(this, row);
    AccountTabOperationsSection->setObjectName(QStringLiteral("AccountTabOperationsSection"));
    AddAccountButton = IconButton(this, "AddAccountButton", "CrudBtn", "AddIcon", kBlue);
    EditAccountButton = IconButton(this, "EditAccountButton", "CrudBtn", "EditIcon", kBlue);
    DeleteAccountButton = IconButton(this, "DeleteAccountButton", "CrudBtn", "DeleteIcon", kRed);
    MoveAccountUpButton = IconButton(this, "MoveAccountUpButton", "MoveAccBtn", "MoveUpIcon", kBlue);
    MoveAccountDownButton = IconButton(this, "MoveAccountDownButton", "MoveAccBtn", "MoveDownIcon", kBlue);
    ResetAccountSortButton =
        IconButton(this, "ResetAccountSortButton", "ResetSortBtn", "ResetSortOrderIcon", kBlue);
    // The account section has the two move buttons between delete and reset; their enabled state
    // follows the selected account through the bindings in SetDataContext.
    for (QToolButton *b : {AddAccountButton, EditAccountButton, DeleteAccountButton, MoveAccountUpButton,
                           MoveAccountDownButton, ResetAccountSortButton})
        row->addWidget(b);
    bar->addWidget(AccountTabOperationsSection);
    AccountTabSeparator = Separator(this);
    bar->addWidget(AccountTabSeparator);

    // Templates.
    TemplateTabOperationsSection = Section(this, row);
    TemplateTabOperationsSection->setObjectName(QStringLiteral("TemplateTabOperationsSection"));
    AddTemplateButton = IconButton(this, "AddTemplateButton", "CrudBtn", "AddIcon", kBlue);
    EditTemplateButton = IconButton(this, "EditTemplateButton", "CrudBtn", "EditIcon", kBlue);
    DeleteTemplateButton = IconButton(this, "DeleteTemplateButton", "CrudBtn", "DeleteIcon", kRed);
    ResetTemplateSortButton =
        IconButton(this, "ResetTemplateSortButton", "ResetSortBtn", "ResetSortOrderIcon", kBlue);
    for (QToolButton *b :
         {AddTemplateButton, EditTemplateButton, DeleteTemplateButton, ResetTemplateSortButton})
        row->addWidget(b);
    bar->addWidget(TemplateTabOperationsSection);
    TemplateTabSeparator = Separator(this);
    bar->addWidget(TemplateTabSeparator);

    // Evaluation.
    EvaluationTabOperationsSection = Section(this, row);
    EvaluationTabOperationsSection->setObjectName(QStringLiteral("EvaluationTabOperationsSection"));
    ShowDeltaTotalToggle = IconButton(this, "ShowDeltaTotalToggle", "OwnBalanceBtn", "DeltaTotalIcon", kBlue);
    // Without this the toggle has no checked state, and neither the :checked style rule nor the
    // Bind::Checked binding could work.
    ShowDeltaTotalToggle->setCheckable(true);
    ShowDeltaOwnToggle = IconButton(this, "ShowDeltaOwnToggle", "OwnBalanceBtn", "OwnBalanceIcon", kBlue);
    ShowDeltaOwnToggle->setCheckable(true);
    PeriodModeLabel = new QLabel(this);
    PeriodModeLabel->setContentsMargins(5, 0, 5, 0);
    EvaluationPeriodModeComboBox = new QComboBox(this);
    EvaluationPeriodModeComboBox->setObjectName(QStringLiteral("EvaluationPeriodModeComboBox"));
    EvaluationPeriodModeComboBox->setMinimumWidth(120);
    EvaluationPeriodModeComboBox->setFixedHeight(30);
    // Items get their tag as data and an empty text for now. Their order matters: Retranslate
    // assigns the labels by index, and the view model exchanges the index and not the tag. Index
    // 2, for example, is the item tagged Quarterly.
    for (const char *tag : {"All", "Yearly", "Quarterly", "Monthly"})
        EvaluationPeriodModeComboBox->addItem(QString(), QString::fromLatin1(tag));
    ResetEvaluationSortButton =
        IconButton(this, "ResetEvaluationSortButton", "ResetSortBtn", "ResetSortOrderIcon", kBlue);
    row->addWidget(ShowDeltaTotalToggle);
    row->addWidget(ShowDeltaOwnToggle);
    row->addWidget(PeriodModeLabel);
    row->addWidget(EvaluationPeriodModeComboBox);
    row->addWidget(ResetEvaluationSortButton);
    bar->addWidget(EvaluationTabOperationsSection);
    EvaluationTabSeparator = Separator(this);
    bar->addWidget(EvaluationTabSeparator);

    // Monthly overview.
    InOutEvalTabOperationsSection = Section(this, row);
    InOutEvalTabOperationsSection->setObjectName(QStringLiteral("InOutEvalTabOperationsSection"));
    // Has no style class, so its look comes from the general QToolButton rules alone.
    ResetInOutReferenceButton = IconButton(this, "ResetInOutReferenceButton", nullptr, "ResetIcon", kBlue);
    ResetInOutEvalSortButton =
        IconButton(this, "ResetInOutEvalSortButton", "ResetSortBtn", "ResetSortOrderIcon", kBlue);
    row->addWidget(ResetInOutReferenceButton);
    row->addWidget(ResetInOutEvalSortButton);
    bar->addWidget(InOutEvalTabOperationsSection);
    InOutEvalTabSeparator = Separator(this);
    bar->addWidget(InOutEvalTabSeparator);

    // Settings area.
    QFrame *settingsArea = Section(this, row, 10);
    SettingsButton =
        IconButton(settingsArea, "SettingsButton", nullptr, "MoreIcon", QColor(0x88, 0x88, 0x88));
    SettingsButton->setPopupMode(QToolButton::InstantPopup);
    SettingsMenu = new QMenu(SettingsButton);
    const QColor menuGrey(0x55, 0x55, 0x55);
    ImportRulesMenuItem =
        SettingsMenu->addAction(ShellIcons::Get(QStringLiteral("ImportRulesIcon"), menuGrey, 16), QString());
    ImportRulesMenuItem->setObjectName(QStringLiteral("ImportRulesMenuItem"));
    // Kept as a member so that it can disappear together with the import rules entry; otherwise
    // the menu would begin with a loose line.
    ImportRulesSeparator = SettingsMenu->addSeparator();
    SettingsMenuItem =
        SettingsMenu->addAction(ShellIcons::Get(QStringLiteral("SettingsIcon"), menuGrey, 16), QString());
    SettingsMenuItem->setObjectName(QStringLiteral("SettingsMenuItem"));
    AboutMenuItem =
        SettingsMenu->addAction(ShellIcons::Get(QStringLiteral("InfoCircleIcon"), menuGrey, 16), QString());
    AboutMenuItem->setObjectName(QStringLiteral("AboutMenuItem"));
    SettingsButton->setMenu(SettingsMenu);
    row->addWidget(SettingsButton);
    bar->addWidget(settingsArea);
    // Takes up the spare width, so the sections stay together at the left however wide the window
    // is.
    bar->addStretch();

    // Runs last, when the widgets it names all exist.
    Retranslate();
}

// Changes texts in place and creates nothing, so it can run any number of times; selections,
// checked states and connections survive a language change. A widget added with a visible text or
// tool tip needs its line here.
void IconToolbar::Retranslate()
{
    FileMenuButton->setToolTip(Res("FileMenuToolTip"));
    CloseAndCarryForwardMenuItem->setText(Res("CloseAndCarryForward"));
    FileSettingsButton->setText(Res("FileSettings"));
    CloseFileButton->setText(Res("Close"));
    AddTransactionButton->setToolTip(Res("AddRecord"));
    ImportCsvButton->setToolTip(Res("ImportCsv"));
    FilterTransactionsButton->setToolTip(Res("FilterTransactions"));
    EditTransactionButton->setToolTip(Res("EditTransaction"));
    DeleteTransactionButton->setToolTip(Res("DeleteTransaction"));
    for (QToolButton *b : {ResetTransactionSortButton, ResetAccountSortButton, ResetTemplateSortButton,
                           ResetEvaluationSortButton, ResetInOutEvalSortButton})
        b->setToolTip(Res("ResetSort"));
    AddAccountButton->setToolTip(Res("AddAccount"));
    EditAccountButton->setToolTip(Res("EditAccount"));
    DeleteAccountButton->setToolTip(Res("DeleteAccount"));
    MoveAccountUpButton->setToolTip(Res("MoveUp"));
    MoveAccountDownButton->setToolTip(Res("MoveDown"));
    AddTemplateButton->setToolTip(Res("AddTemplate"));
    EditTemplateButton->setToolTip(Res("EditTemplate"));
    DeleteTemplateButton->setToolTip(Res("DeleteTemplate"));
    ShowDeltaTotalToggle->setToolTip(Res("ShowDeltaTotalTooltip"));
    ShowDeltaOwnToggle->setToolTip(Res("ShowDeltaOwnTooltip"));
    PeriodModeLabel->setText(Res("PeriodMode"));
    // The keys stand in the same order as the tags in InitializeComponent. A further period needs
    // an entry in both lists and a higher loop limit below.
    const char *periodKeys[] = {"PeriodModeAll", "PeriodModeYearly", "PeriodModeQuarterly",
                                "PeriodModeMonthly"};
    // setItemText leaves the item's data and the current index as they are, so the chosen period
    // is kept.
    for (int i = 0; i < 4; ++i)
        EvaluationPeriodModeComboBox->setItemText(i, Res(periodKeys[i]));
    ResetInOutReferenceButton->setToolTip(Res("InOutResetReferenceValueTooltip"));
    SettingsButton->setToolTip(Res("MoreMenuTooltip"));
    ImportRulesMenuItem->setText(Res("ImportRulesMenuItemText"));
    SettingsMenuItem->setText(Res("SettingsMenuItemText"));
    AboutMenuItem->setText(Res("AboutMenuItemText"));
}

// Call it once per toolbar: each call adds connections and removes none, so after two calls a
// click would run its command twice. The page view models read below must already exist, and the
// model has to outlive the use of the widgets, since the callbacks hold plain pointers. A null
// model is stored and nothing is bound.
void IconToolbar::SetDataContext(MainWindowViewModel *vm)
{
    _viewModel = vm;
    if (!vm) return;

    const QString fileOpen = QStringLiteral("IsFileOpen");
    // The file area and the import rules entry make sense only with an open file, so both go along
    // with their separators.
    Bind::Property(vm, {fileOpen}, this, [this, vm] {
        FileArea->setVisible(vm->IsFileOpen());
        FileSeparator->setVisible(vm->IsFileOpen());
        ImportRulesMenuItem->setVisible(vm->IsFileOpen());
        ImportRulesSeparator->setVisible(vm->IsFileOpen());
    });
    // Pairs a section and its separator with the property name that announces a change and the
    // getter that reads the new value. Name and getter must belong to the same flag, or the
    // section would react to the wrong event.
    struct SectionBinding
    {
        QFrame *Section;
        QFrame *Separator;
        QString Flag;
        std::function<bool()> Get;
    };
    // A further tab with its own buttons needs a row here, or its section would stay visible on
    // every tab.
    const SectionBinding sections[] = {
        {TransactionTabOperationsSection, TransactionTabSeparator, QStringLiteral("IsTransactionTabSelected"),
         [vm] { return vm->IsTransactionTabSelected(); }},
        {AccountTabOperationsSection, AccountTabSeparator, QStringLiteral("IsAccountTabSelected"),
         [vm] { return vm->IsAccountTabSelected(); }},
        {TemplateTabOperationsSection, TemplateTabSeparator, QStringLiteral("IsTemplateTabSelected"),
         [vm] { return vm->IsTemplateTabSelected(); }},
        {EvaluationTabOperationsSection, EvaluationTabSeparator, QStringLiteral("IsEvaluationTabSelected"),
         [vm] { return vm->IsEvaluationTabSelected(); }},
        {InOutEvalTabOperationsSection, InOutEvalTabSeparator, QStringLiteral("IsInOutEvalTabSelected"),
         [vm] { return vm->IsInOutEvalTabSelected(); }},
    };
    for (const SectionBinding &s : sections) {
        // The entry is captured by value because the array is local and gone once this method
        // returns, while the callback runs at later tab changes.
        Bind::Property(vm, {s.Flag}, s.Section, [s] {
            s.Section->setVisible(s.Get());
            s.Separator->setVisible(s.Get());
        });
    }

    // A change reported under any of these three names makes the write actions evaluate canModify
    // again.
    const QStringList modifyNames = {QStringLiteral("CanModifyData"), fileOpen,
                                     QStringLiteral("IsWriteProtected")};
    auto canModify = [vm] { return vm->CanModifyData(); };

    BindAction(CloseAndCarryForwardMenuItem, vm, vm->CloseAndCarryForwardCommand(), canModify, modifyNames);
    // No extra condition here: the command's own CanExecute decides, and it is asked again when a
    // file is opened or closed.
    BindAction(FileSettingsButton, vm, vm->ShowFileSettingsCommand(), {}, {fileOpen});
    BindAction(CloseFileButton, vm, vm->CloseFileCommand(), {}, {fileOpen});

    BindButton(AddTransactionButton, vm, vm->AddRecordCommand(), {}, canModify, modifyNames);
    BindButton(ImportCsvButton, vm, vm->ImportCsvCommand(), {}, canModify, modifyNames);
    // Filtering changes no data, so unlike adding and importing it is not tied to canModify.
    BindButton(FilterTransactionsButton, vm, vm->FilterTransactionsCommand(), {}, {}, {fileOpen});
    Bind::Property(vm, {QStringLiteral("IsTransactionFilterActive")}, FilterActiveIndicator,
                   [this, vm] { FilterActiveIndicator->setVisible(vm->IsTransactionFilterActive()); });
    // Shared by edit and delete; it reads the id when called, so both commands get the transaction
    // selected at the click.
    auto transactionId = [vm] { return QVariant(vm->SelectedTransactionId()); };
    // The id is among the names because it is the command's parameter: a new selection has to ask
    // CanExecute again even if CanEditSelectedTransaction keeps its value.
    BindButton(EditTransactionButton, vm, vm->EditTransactionCommand(), transactionId,
               [vm] { return vm->CanEditSelectedTransaction(); },
               {QStringLiteral("SelectedTransactionId"), QStringLiteral("CanEditSelectedTransaction")});
    BindButton(DeleteTransactionButton, vm, vm->DeleteTransactionCommand(), transactionId,
               [vm] { return vm->CanDeleteSelectedTransaction(); },
               {QStringLiteral("SelectedTransactionId"), QStringLiteral("CanDeleteSelectedTransaction")});
    // The page's own view model supplies the command, while the main view model tells whether
    // there is anything to reset. The button is disabled while the default order is in place.
    BindButton(ResetTransactionSortButton, vm, vm->TransactionViewModel()->ResetSortCommand(), {},
               [vm] { return !vm->IsTransactionsInDefaultSortOrder(); },
               {QStringLiteral("IsTransactionsInDefaultSortOrder")});

    // Passes a constant -1 where the edit and delete buttons pass the selected account's id, so
    // the selection has no influence here.
    BindButton(
        AddAccountButton, vm, vm->NewAccountCommand(), [] { return QVariant(-1); }, canModify, modifyNames);
    auto accountId = [vm] { return QVariant(vm->SelectedAccountId()); };
    BindButton(EditAccountButton, vm, vm->EditAccountCommand(), accountId,
               [vm] { return vm->CanEditSelectedAccount(); }, {QStringLiteral("CanEditSelectedAccount")});
    BindButton(DeleteAccountButton, vm, vm->DeleteAccountCommand(), accountId,
               [vm] { return vm->CanDeleteSelectedAccount(); }, {QStringLiteral("CanDeleteSelectedAccount")});
    // Up and down have separate conditions, so one of them can be disabled while the other still
    // works.
    BindButton(MoveAccountUpButton, vm, vm->MoveAccountUpCommand(), accountId,
               [vm] { return vm->CanMoveSelectedAccountUp(); }, {QStringLiteral("CanMoveSelectedAccountUp")});
    BindButton(MoveAccountDownButton, vm, vm->MoveAccountDownCommand(), accountId,
               [vm] { return vm->CanMoveSelectedAccountDown(); },
               {QStringLiteral("CanMoveSelectedAccountDown")});
    BindButton(ResetAccountSortButton, vm, vm->AccountViewModel()->ResetSortCommand(), {},
               [vm] { return !vm->IsAccountsInDefaultSortOrder(); },
               {QStringLiteral("IsAccountsInDefaultSortOrder")});

    BindButton(AddTemplateButton, vm, vm->AddTemplateCommand(), {}, canModify, modifyNames);
    // Templates are passed to their commands by name, where accounts and transactions go by id.
    auto templateName = [vm] { return QVariant(vm->SelectedTemplateName()); };
    BindButton(EditTemplateButton, vm, vm->EditTemplateCommand(), templateName,
               [vm] { return vm->CanEditSelectedTemplate(); }, {QStringLiteral("CanEditSelectedTemplate")});
    BindButton(DeleteTemplateButton, vm, vm->DeleteTemplateCommand(), templateName,
               [vm] { return vm->CanDeleteSelectedTemplate(); },
               {QStringLiteral("CanDeleteSelectedTemplate")});
    BindButton(ResetTemplateSortButton, vm, vm->TemplateViewModel()->ResetSortCommand(), {},
               [vm] { return !vm->IsTemplatesInDefaultSortOrder(); },
               {QStringLiteral("IsTemplatesInDefaultSortOrder")});

    // The getter brings the model's value to the toggle and the setter takes the user's choice
    // back, so the two toggles need no command.
    Bind::Checked(
        ShowDeltaTotalToggle, vm, QStringLiteral("ShowEvaluationDeltaTotal"),
        [vm] { return vm->ShowEvaluationDeltaTotal(); },
        [vm](bool v) { vm->SetShowEvaluationDeltaTotal(v); });
    Bind::Checked(
        ShowDeltaOwnToggle, vm, QStringLiteral("ShowEvaluationDeltaOwn"),
        [vm] { return vm->ShowEvaluationDeltaOwn(); }, [vm](bool v) { vm->SetShowEvaluationDeltaOwn(v); });
    // Works on the position in the list, so reordering the items would change which period an
    // index selects.
    Bind::CurrentIndex(
        EvaluationPeriodModeComboBox, vm, QStringLiteral("EvaluationPeriodModeIndex"),
        [vm] { return vm->EvaluationPeriodModeIndex(); },
        [vm](int v) { vm->SetEvaluationPeriodModeIndex(v); });
    // Separate from the index binding: the box can be disabled while it still shows the current
    // period.
    Bind::Property(
        vm, {QStringLiteral("IsEvaluationPeriodComboBoxEnabled")}, EvaluationPeriodModeComboBox,
        [this, vm] { EvaluationPeriodModeComboBox->setEnabled(vm->IsEvaluationPeriodComboBoxEnabled()); });
    BindButton(ResetEvaluationSortButton, vm, vm->EvaluationViewModel()->ResetSortCommand(), {},
               [vm] { return !vm->IsEvaluationInDefaultSortOrder(); },
               {QStringLiteral("IsEvaluationInDefaultSortOrder")});

    // Enabled only while a custom reference value is set, because otherwise there is nothing to
    // put back.
    BindButton(ResetInOutReferenceButton, vm, vm->InOutEvalViewModel()->ResetReferenceValueCommand(), {},
               [vm] { return vm->InOutEvalHasCustomReferenceValue(); },
               {QStringLiteral("InOutEvalHasCustomReferenceValue")});
    BindButton(ResetInOutEvalSortButton, vm, vm->InOutEvalViewModel()->ResetSortCommand(), {},
               [vm] { return !vm->IsInOutEvalInDefaultSortOrder(); },
               {QStringLiteral("IsInOutEvalInDefaultSortOrder")});

    BindAction(ImportRulesMenuItem, vm, vm->ShowImportRulesCommand(), {}, {fileOpen});
    // Without property names and an extra condition, the state of these two entries depends on
    // their commands alone.
    BindAction(SettingsMenuItem, vm, vm->ShowSettingsCommand(), {}, {});
    BindAction(AboutMenuItem, vm, vm->ShowAboutCommand(), {}, {});
}
