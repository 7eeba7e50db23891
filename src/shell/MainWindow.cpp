/*
 * Builds the main window, ties its widgets to the view model, and looks after tab focus, window
 * bounds and closing. The constructor lays out the toolbar, pages and overlay hosts first, then
 * creates the view model, and binds the two last, because the bindings reach into both sides. From
 * then on the view model's property changes drive tab visibility, selection and overlays, while a
 * tab chosen by the user travels back as SetSelectedTabIndex. Focus moves and the bounds check
 * after showing are posted through UiDispatcher, to run after the event that caused them. Closing
 * may take several passes, since a busy view model postpones it until BusyEnded.
 */
#include "shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "accounts/AccountTab.h"
#include "controls/DraggableOverlay.h"
#include "controls/FocusElements.h"
#include "controls/GlobalFocusTracker.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/UserSettings.h"
#include "evaluation/EvaluationTab.h"
#include "evaluation/InOutEvalTab.h"
#include "mvvm/Bindings.h"
#include "mvvm/UiDispatcher.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MessagePanel.h"
#include "shell/MessagePanelHost.h"
#include "shell/ShellIcons.h"
#include "shell/StartTab.h"
#include "shell/WidgetStorageProvider.h"
#include "templates/TemplateTab.h"
#include "transactions/TransactionTab.h"

namespace {

// Keeps an unset variable apart from one set to nothing: the first gives nullopt, the second an
// empty string.
std::optional<QString> ProcessEnvironment(const QString &name)
{
    // Held in a local so that the pointer from constData stays valid for both calls below.
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData())) return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

void Checkpoint(const char *text)
{
    General::LogStartupCheckpoint(QString::fromLatin1(text));
}

void TraceDetail(const QString &message)
{
    General::DoTrace(General::TraceMask::FocusChangeDetail, message);
}

// Ties a page to its wrapper's object name, the resource key of its caption, its icon and the
// icon's colour while the page is current.
struct TabInfo
{
    ShellTab Tab;
    const char *Name;
    const char *HeaderKey;
    // Null for the start page, which is why the icon loop in UpdateTabVisibility begins at 1.
    const char *Icon;
    QColor Selected;
};

// One row per ShellTab, in the enum's order.
const TabInfo kTabs[ShellTabCount] = {
    {ShellTab::Start, "StartTabItem", "StartTab", nullptr, QColor()},
    {ShellTab::Transactions, "TransactionsTabItem", "Transactions", "TransactionIcon",
     QColor(0x44, 0x06, 0x2C)},
    {ShellTab::Accounts, "AccountsTabItem", "AccountTab", "AccountIcon", QColor(0x28, 0xC5, 0x42)},
    {ShellTab::Templates, "TemplatesTabItem", "TemplateTab", "TemplateIcon", QColor(0x42, 0x3D, 0x83)},
    {ShellTab::Evaluation, "EvaluationTabItem", "EvaluationTab", "EvaluationIcon", QColor(0x00, 0x66, 0xAA)},
    {ShellTab::InOutEval, "InOutEvalTabItem", "InOutEvalTab", "MonthlyOverviewIcon",
     QColor(0x00, 0x66, 0xAA)},
};

// Uses the enum value as the row number, so the caller must pass a value inside the table; the
// assertion catches rows out of step with the enum in debug builds.
const TabInfo &TabOf(ShellTab tab)
{
    const TabInfo &info = kTabs[static_cast<int>(tab)];
    Q_ASSERT(info.Tab == tab);
    return info;
}

// Wraps a page in a named container without margins. The layout makes the page a child of the
// container, and the container itself has no parent until addTab takes it over.
QWidget *TabItem(QWidget *page, const char *name)
{
    auto *item = new QWidget;
    item->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return item;
}

} // namespace

MainWindow::MainWindow(const QString &fileToOpen, QWidget *parent) : QWidget(parent)
{
    Checkpoint("MainWindow constructor started");
    setObjectName(QStringLiteral("MainWindow"));
    InitializeComponent();
    Checkpoint("InitializeComponent() completed");
    // Has to follow InitializeComponent, because the bounds for a first start are worked out from
    // the minimum size set there.
    RestoreWindowBounds();
    setWindowIcon(General::GetAppIcon());

    Checkpoint("Finding TabControl");
    // Lets eventFilter see mouse presses and releases on the tab headers, which is how a click is
    // told from a change made by keyboard or code.
    Tabs->tabBar()->installEventFilter(this);
    // A closing dialog hands the focus back to the pages.
    DraggableOverlay::SetFocusAfterCloseProvider([](QWidget *window) -> QWidget * {
        // The provider is handed a plain QWidget, so any window that is not a MainWindow gets null
        // instead of a tab widget.
        auto *main = qobject_cast<MainWindow *>(window);
        return main ? main->Tabs : nullptr;
    });
    // The keyboard rules steer between these.
    FocusElements::Register(FocusElements::MainWindow, this);
    FocusElements::Register(FocusElements::Tabs, Tabs);
    FocusElements::Register(FocusElements::MainIconToolbar, Toolbar);
    FocusElements::Register(FocusElements::SettingsButton, Toolbar->SettingsButton);
    FocusElements::Register(FocusElements::StartTabOpenFileButton, StartPage->StartTabOpenFileButton);

    Checkpoint("Creating MainWindowViewModel");
    // The view model receives a raw pointer, so the provider is made first and stays owned by the
    // window.
    _storageProvider = std::make_unique<WidgetStorageProvider>(this);
    _viewModel = new MainWindowViewModel(_storageProvider.get(), fileToOpen, this);
    Checkpoint("MainWindowViewModel created");
    _viewModel->SetWindow(this);
    // Relies on the overlay hosts made in InitializeComponent and on the view model created just
    // above.
    MessagePanel::Attach(_viewModel->GetMessagePanelHost(), Host(OverlayId::Message));
    BindViewModel();
    Checkpoint("MainWindow constructor completed");
}

MainWindow::~MainWindow() = default;

void MainWindow::InitializeComponent()
{
    // RestoreWindowBounds uses the same 700 as its floor for a stored size; change both together.
    setMinimumSize(700, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar = new IconToolbar(this);
    layout->addWidget(Toolbar);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    // Keyboard focus belongs to the tab bar rather than the surrounding widget. FocusSelectedTab
    // depends on this when it compares the focused widget with the bar.
    Tabs->setFocusPolicy(Qt::NoFocus);
    Tabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
    QFont tabFont = Tabs->tabBar()->font();
    tabFont.setPixelSize(16);
    Tabs->tabBar()->setFont(tabFont);
    Tabs->tabBar()->setIconSize(QSize(16, 16));
    layout->addWidget(Tabs, 1);

    StartPage = new StartTab;
    TransactionPage = new TransactionTab;
    AccountPage = new AccountTab;
    TemplatePage = new TemplateTab;
    EvaluationPage = new EvaluationTab;
    InOutEvalPage = new InOutEvalTab;
    StartTabItem = TabItem(StartPage, TabOf(ShellTab::Start).Name);
    TransactionsTabItem = TabItem(TransactionPage, TabOf(ShellTab::Transactions).Name);
    AccountsTabItem = TabItem(AccountPage, TabOf(ShellTab::Accounts).Name);
    TemplatesTabItem = TabItem(TemplatePage, TabOf(ShellTab::Templates).Name);
    EvaluationTabItem = TabItem(EvaluationPage, TabOf(ShellTab::Evaluation).Name);
    InOutEvalTabItem = TabItem(InOutEvalPage, TabOf(ShellTab::InOutEval).Name);
    // The order here must match ShellTab and kTabs, because a tab's index is used directly as a
    // row number and as the view model's SelectedTabIndex.
    for (QWidget *item : {StartTabItem, TransactionsTabItem, AccountsTabItem, TemplatesTabItem,
                          EvaluationTabItem, InOutEvalTabItem})
        Tabs->addTab(item, QString());

    CreateOverlayHosts();

    // Ctrl+Tab cycles the pages; the overlay frames keep it from reaching the window while a
    // dialog is open, and the view model ignores it then as well.
    auto *nextTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    nextTab->setContext(Qt::WindowShortcut);
    connect(nextTab, &QShortcut::activated, this, [this] {
        // The shortcut is connected before the view model is created, hence the check.
        if (_viewModel) Bind::Run(_viewModel->SwitchToNextTabCommand());
    });

    // Gives the tabs their first captions, as they were added with empty text; a culture change
    // runs the same method again.
    Retranslate();
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

// Makes one host per table entry and files it under the entry's id, where BindViewModel later
// picks it up to bind visibility and title.
void MainWindow::CreateOverlayHosts()
{
    for (const OverlayEntry &entry : OverlayEntries()) {
        auto *host = new OverlayHost(this, entry.ZIndex,
                                     entry.HostName ? QString::fromLatin1(entry.HostName) : QString());
        if (entry.FirstFocus)
            host->Overlay()->SetFirstFocusElementName(QString::fromLatin1(entry.FirstFocus));
        // The checked at() throws for an id beyond the array instead of writing past its end.
        _hosts.at(static_cast<std::size_t>(entry.Id)) = host;
    }
}

bool MainWindow::IsAnyModalActive() const
{
    return DraggableOverlay::IsAnyModalActive();
}

void MainWindow::RestoreFocusToGrid(bool force)
{
    GlobalFocusTracker::RestoreFocusToGrid(this, force);
}

// Goes through closeEvent like a click on the title bar, so the window may stay open for a while
// when the view model is busy.
void MainWindow::CloseWindow()
{
    close();
}

void MainWindow::Retranslate()
{
    // Tab i takes its caption from row i, so there must never be more tabs than rows in the table.
    for (int i = 0; i < Tabs->count(); ++i)
        Tabs->setTabText(i, General::GetResource(QString::fromLatin1(kTabs[i].HeaderKey)));
}

// Meant to run once, after the widgets and the view model exist: a second call would connect the
// signal handlers again and run them twice per signal.
void MainWindow::BindViewModel()
{
    MainWindowViewModel *vm = _viewModel;
    Toolbar->SetDataContext(vm);
    StartPage->SetDataContext(vm);
    TransactionPage->SetDataContext(vm->TransactionViewModel());
    TransactionPage->SetHost(
        {vm->EditTransactionCommand(), vm->NewTransactionCommand(), vm->DeleteTransactionCommand()});
    connect(TransactionPage, &TransactionTab::SelectedTransactionChanged, vm,
            &MainWindowViewModel::SetSelectedTransactionId);
    connect(TransactionPage, &TransactionTab::EditTransactionRequested, vm,
            [vm](int id) { vm->EditTransactionCommand()->Execute(id); });
    AccountPage->SetDataContext(vm->AccountViewModel());
    TemplatePage->SetDataContext(vm->TemplateViewModel());
    TemplatePage->SetHost({vm->EditTemplateCommand(), vm->AddTemplateCommand(), vm->DeleteTemplateCommand(),
                           [vm](const QString &name) { vm->SetSelectedTemplateName(name); }});
    EvaluationPage->SetDataContext(vm->EvaluationViewModel());
    InOutEvalPage->SetDataContext(vm->InOutEvalViewModel());

    Bind::Property(vm, {QStringLiteral("WindowTitle")}, this,
                   [this, vm] { setWindowTitle(vm->WindowTitle()); });
    Bind::Property(vm, {QStringLiteral("IsFileOpen"), QStringLiteral("IsStartTabVisible")}, this,
                   [this] { UpdateTabVisibility(); });
    // The tab selection follows the view model both ways.
    Bind::Property(vm, {QStringLiteral("SelectedTabIndex")}, Tabs, [this, vm] {
        // The comparison here and the one in the currentChanged handler stop the two directions
        // from calling each other endlessly: once both sides hold the same index, neither sets it
        // again.
        if (Tabs->currentIndex() != vm->SelectedTabIndex()) Tabs->setCurrentIndex(vm->SelectedTabIndex());
        UpdateTabVisibility();
    });
    connect(Tabs, &QTabWidget::currentChanged, this, [vm](int index) {
        // Qt reports -1 when no tab is current; that value is not passed on, so the view model
        // keeps its last index.
        if (index >= 0 && vm->SelectedTabIndex() != index) vm->SetSelectedTabIndex(index);
    });
    connect(vm, &ViewModelBase::propertyChanged, this,
            [this](const QString &name) { ViewModelOnPropertyChanged(name); });
    connect(vm, &MainWindowViewModel::RequestFocusInitialElement, this,
            [this](const QString &name) { OnRequestFocusInitialElement(name); });
    connect(vm, &MainWindowViewModel::BusyEnded, this, [this] {
        // Posted rather than called directly, so the code that raised BusyEnded can return before
        // the window starts to close.
        if (_closeRequested) UiDispatcher::Post([this] { close(); }, this);
    });

    // Every overlay follows its flag and title from the table; the parts put their views in.
    for (const OverlayEntry &entry : OverlayEntries()) {
        OverlayHost *host = Host(entry.Id);
        // Copied by value, so the lambdas do not hold on to the loop's reference to the table
        // entry.
        const OverlayId id = entry.Id;
        Bind::Property(vm, {QString::fromLatin1(entry.Flag)}, host,
                       [vm, id, host] { host->setVisible(vm->IsOverlayVisible(id)); });
        if (entry.TitleProperty)
            Bind::Property(vm, {QString::fromLatin1(entry.TitleProperty)}, host,
                           [vm, id, host] { host->Overlay()->SetTitle(vm->OverlayTitle(id)); });
    }
    // Runs when hosts and view model are both ready, since AttachView is given each of them. Parts
    // without such a function are passed over.
    for (const ShellPart &part : ShellParts::All())
        if (part.AttachView) part.AttachView(*vm, *Host(part.Overlay.Id)->Overlay());

    AccountTabHost accountHost;
    accountHost.EditAccountCommand = vm->EditAccountCommand();
    accountHost.NewAccountCommand = vm->NewAccountCommand();
    accountHost.DeleteAccountCommand = vm->DeleteAccountCommand();
    accountHost.MoveAccountUpCommand = vm->MoveAccountUpCommand();
    accountHost.MoveAccountDownCommand = vm->MoveAccountDownCommand();
    accountHost.IsAccountsInDefaultSortOrder = [vm] { return vm->IsAccountsInDefaultSortOrder(); };
    accountHost.SetSelectedAccountId = [vm](int id) { vm->SetSelectedAccountId(id); };
    // The struct is moved into the page, so fill in any new field above this line.
    AccountPage->SetHost(std::move(accountHost));
}

// Shows the start page while no file is open and the other pages while one is. Opening a file with
// index 1 selected shows tab 1, hides tab 0, shows the rest and then makes tab 1 current.
void MainWindow::UpdateTabVisibility()
{
    const bool open = _viewModel->IsFileOpen();
    // The selected tab is shown first, so the tab bar never has to pick another on its own.
    const int selected = _viewModel->SelectedTabIndex();
    // A file closed with a page of it selected: the start page becomes current before that page
    // hides, or the tab bar would show (and lay out) another page of the closed file meanwhile.
    if (!open && selected != 0) {
        // With page 2 selected as the file closes, tab 0 is shown and made current and tab 2 is
        // then hidden. The local index still says 2, but the visibility test further down keeps
        // the code from going back to it.
        Tabs->setTabVisible(0, true);
        Tabs->setCurrentIndex(0);
    }
    // An index outside the tab range is skipped here, and the loops below still set the visibility
    // of every tab.
    if (selected >= 0 && selected < Tabs->count())
        Tabs->setTabVisible(selected, selected == 0 ? !open : open);
    Tabs->setTabVisible(0, !open);
    for (int i = 1; i < Tabs->count(); ++i)
        Tabs->setTabVisible(i, open);
    if (Tabs->currentIndex() != selected && selected >= 0 && selected < Tabs->count() &&
        Tabs->isTabVisible(selected))
        Tabs->setCurrentIndex(selected);
    for (int i = 1; i < Tabs->count(); ++i) {
        // Asks the tab widget and not the view model, so the coloured icon marks the page actually
        // on display even if the two differ for a moment.
        const bool isSelected = Tabs->currentIndex() == i;
        Tabs->setTabIcon(i, ShellIcons::Get(QString::fromLatin1(kTabs[i].Icon),
                                            isSelected ? kTabs[i].Selected : QColor(0x80, 0x80, 0x80), 16));
    }
}

// Gives an empty string for an index outside the table; the check also keeps TabOf within its
// range.
QString MainWindow::GetTabItemNameForIndex(int index)
{
    if (index < 0 || index >= ShellTabCount) return QString();
    return QString::fromLatin1(TabOf(static_cast<ShellTab>(index)).Name);
}

// Decides from the environment whether this is a Wayland session. Either sign is enough:
// XDG_SESSION_TYPE equal to "wayland" in any letter case, or a WAYLAND_DISPLAY that is not blank.
// With "x11" in the first and "wayland-0" in the second the answer is still true. An empty reader
// falls back to the process environment.
bool MainWindow::ShouldSuppressProgrammaticTabFocusRestore(bool isLinux,
                                                           const EnvironmentReader &environmentReader)
{
    if (!isLinux) return false;
    const EnvironmentReader reader =
        environmentReader ? environmentReader : EnvironmentReader(ProcessEnvironment);
    const std::optional<QString> session = reader(QStringLiteral("XDG_SESSION_TYPE"));
    if (session && session->size() == 7 &&
        session->compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<QString> display = reader(QStringLiteral("WAYLAND_DISPLAY"));
    // Blank text counts as not set, so a variable holding just spaces does not suppress anything.
    return display && !display->trimmed().isEmpty();
}

// Takes Linux as given, leaving the answer to the variables that the reader supplies.
bool MainWindow::ShouldSuppressProgrammaticTabFocusRestore(const EnvironmentReader &environmentReader)
{
    return ShouldSuppressProgrammaticTabFocusRestore(true, environmentReader);
}

void MainWindow::ViewModelOnPropertyChanged(const QString &name)
{
    if (name == QLatin1String("SelectedTabIndex")) FocusSelectedTab();
}

// Moves the focus into the page after a tab change or a click on a header. A header reached
// without the pointer keeps the focus, a clicked one passes it on to the grid, and in the
// remaining cases the focus is restored unless suppression applies.
void MainWindow::FocusSelectedTab()
{
    // Returns before the suppress request is consumed, so a Ctrl+Tab switch does not use up a
    // request meant for a later change.
    if (_viewModel && _viewModel->IsSwitchingTabsViaCtrlTab()) return;
    // The request is consumed first, on the left of the &&, so it is taken even when the
    // environment then says that no suppression is needed.
    const bool suppress = _viewModel && _viewModel->ConsumeSuppressNextProgrammaticTabFocusRestore() &&
                          ShouldSuppressProgrammaticTabFocusRestore(true, {});
    const int index = Tabs->currentIndex();
    if (index < 0) return;
    // The tab widget may be gone by the time the posted call runs, so it is held by a pointer that
    // turns null.
    QPointer<QTabWidget> tabs = Tabs;
    UiDispatcher::Post(
        DispatcherPriority::Loaded,
        [this, tabs, index, suppress] {
            // If another tab became current in the meantime, this call is out of date and must not
            // pull the focus to a page the user has left.
            if (tabs && tabs->currentIndex() == index) {
                QWidget *tabBar = tabs->tabBar();
                const bool headerFocused = QApplication::focusWidget() == tabBar;
                // A pointer selection needs the focus on the tab bar as well as either sign of a
                // click: the flag set by eventFilter or the tracker's last navigation method.
                const bool pointerSelected =
                    headerFocused &&
                    (_isPointerTabSelectionPending ||
                     GlobalFocusTracker::CurrentNavigationMethod() == NavigationMethod::Pointer);
                TraceDetail(QStringLiteral("[MW] FocusSelectedTab (in Post): focusedElement=") +
                            (QApplication::focusWidget()
                                 ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                 : QString()) +
                            QStringLiteral(", targetTabItem=QTabBar, equal=") +
                            (headerFocused ? QStringLiteral("True") : QStringLiteral("False")));
                // Someone moving along the headers with the arrow keys must stay there; jumping
                // into the grid would end the walk after one step.
                if (headerFocused && !pointerSelected) {
                    TraceDetail(
                        QStringLiteral("[MW] Focus already on target TabItem, skipping RestoreFocusToGrid"));
                } else if (!suppress || pointerSelected) {
                    TraceDetail((pointerSelected
                                     ? QStringLiteral("[MW] Pointer-selected tab, routing focus to grid")
                                     : QStringLiteral("[MW] Calling RestoreFocusToGrid")) +
                                QStringLiteral(" for tab ") + QString::number(index));
                    QWidget *page = tabs->currentWidget();
                    if (page && page->isVisible()) {
                        // Without a grid, the focus goes to the container's first child widget,
                        // which is the page that TabItem put there, or to the container itself if
                        // it has none. For a click the restore call is given true as its force
                        // argument.
                        if (GlobalFocusTracker::TryFindSelectedTabContentGrid(this))
                            GlobalFocusTracker::RestoreFocusToGrid(this, pointerSelected);
                        else if (QWidget *content = page->findChild<QWidget *>())
                            content->setFocus(Qt::TabFocusReason);
                        else
                            page->setFocus(Qt::TabFocusReason);
                    }
                } else {
                    TraceDetail(QStringLiteral("[MW] Skipping programmatic tab focus restore on Wayland"));
                }
            }
            // Cleared even when the call was out of date, so that an old click cannot make a later
            // keyboard selection look like a pointer one.
            _isPointerTabSelectionPending = false;
        },
        this);
}

// Watches clicks on the tab bar and passes the event on to the base class, so tab switching works
// as usual. The release also asks for the focus move because clicking the tab that is already
// current changes no index, and so no property change would trigger it.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Tabs->tabBar()) {
        if (event->type() == QEvent::MouseButtonPress)
            _isPointerTabSelectionPending = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            UiDispatcher::Post(
                DispatcherPriority::Input, [this] { FocusSelectedTab(); }, this);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::OnRequestFocusInitialElement(const QString &overlayName)
{
    UiDispatcher::Post(
        DispatcherPriority::Background,
        [this, overlayName] {
            // Looked up when the posted call runs, not when it is queued. An unknown name, or a
            // host without an overlay frame, simply leaves the focus where it is.
            auto *host = findChild<QWidget *>(overlayName);
            if (!host) return;
            if (auto *frame = host->findChild<DraggableOverlay *>()) frame->FocusInitialElement();
        },
        this);
}

// Turns a stored number into whole pixels: 812.9 becomes 812 and -3.7 becomes -3, while NaN,
// infinity and 2,000,000 give nullopt.
std::optional<int> MainWindow::PixelsFromSettings(std::optional<double> value)
{
    // A hand-edited or damaged settings file may hold anything; out of range is "not stored".
    constexpr double limit = 1'000'000;
    // Must come before the cast, since converting a double that does not fit into an int is
    // undefined behaviour.
    if (!value || !std::isfinite(*value) || *value < -limit || *value > limit) return std::nullopt;
    return static_cast<int>(*value); // toward zero
}

// Size and position are each used as a pair, so a width without a height counts as nothing stored.
// A stored 640 by 900 comes back as 700 by 900; without a stored size the window takes a share of
// the current screen.
void MainWindow::RestoreWindowBounds()
{
    const std::optional<int> width = PixelsFromSettings(UserSettings::WindowWidth());
    const std::optional<int> height = PixelsFromSettings(UserSettings::WindowHeight());
    if (width && height) {
        resize(std::max(700, *width), std::max(700, *height));
    } else if (QScreen *current = screen()) {
        const QRect first = FirstWindowBounds(current->availableGeometry(), minimumSize());
        resize(first.size());
        move(first.topLeft());
    }
    const std::optional<int> x = PixelsFromSettings(UserSettings::WindowX());
    const std::optional<int> y = PixelsFromSettings(UserSettings::WindowY());
    if (x && y) {
        move(*x, *y);
        FitRestoredBounds();
        // The frame is unknown at this point, so showEvent has to repeat the fit once.
        _fitOnShow = true;
    }
    // 2 is the value SaveWindowBounds writes for a maximized window. The normal bounds are set
    // before maximizing, which gives the window a size to return to when it is restored.
    if (UserSettings::WindowState() == 2) {
        UiDispatcher::Post(
            [this] {
                UiDispatcher::Delay(
                    150, [this] { setWindowState(windowState() | Qt::WindowMaximized); }, this);
            },
            this);
    }
}

void MainWindow::FitRestoredBounds()
{
    // Saved on another (larger) screen the window may lie partly or wholly outside this one. The
    // frame counts as well: before the window is first shown it is not known (none).
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The margins are the frame's thickness on each side: an inner left of 108 and a frame left of
    // 100 give 8. Before the first show both rectangles are equal and the margins are zero.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    QScreen *primary = QGuiApplication::primaryScreen();
    // For a top-level window pos() includes the frame but size() does not, and FitIntoScreen takes
    // and returns exactly this mixture.
    const QRect fitted =
        FitIntoScreen(QRect(pos(), size()), areas, primary ? primary->availableGeometry() : QRect(), margins);
    // A screen smaller than the window's least size with its frame (1280x720 less a panel) gets
    // a window as large as it holds.
    setMinimumSize(minimumSize().boundedTo(fitted.size()));
    // Works below 700 only because the minimum was lowered first; resize would otherwise stop at
    // the old minimum.
    resize(fitted.size());
    move(fitted.topLeft());
}

// Refits restored bounds once, on the first show the program itself causes. Spontaneous show
// events come from the window system, for example after minimizing, and leave the window where the
// user put it.
void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_fitOnShow || event->spontaneous()) return;
    _fitOnShow = false;
    // The frame arrives with the window on screen, after this event; a window manager draws it
    // a little later.
    const auto fit = [this] {
        // A window that has been maximized or minimized by now must not be resized as if it were a
        // normal one.
        if (windowState() == Qt::WindowNoState) FitRestoredBounds();
    };
    UiDispatcher::Post(
        [this, fit] {
            // Fits at once and again 150 ms later, so a frame that was still missing in the first
            // pass is counted in the second.
            fit();
            UiDispatcher::Delay(150, fit, this);
        },
        this);
}

// Takes two thirds of the area, but no less than the minimum, and centres the result. An area of
// 1920 by 1040 at the origin with a minimum of 700 by 700 gives 1280 by 700, because two thirds of
// 1040 is just 693, placed at (320, 170).
QRect MainWindow::FirstWindowBounds(const QRect &availableArea, const QSize &minimum)
{
    const QSize size(std::max(minimum.width(), availableArea.width() * 2 / 3),
                     std::max(minimum.height(), availableArea.height() * 2 / 3));
    // The frame is not known before the window is shown: where the free space could not hold it
    // on both sides, the window starts at the area's edge so that its title bar stays on screen.
    constexpr int frameAllowance = 64;
    // In an area 720 high, a window of 700 leaves 20 free, which is under 64, so it starts at the
    // top edge and not 10 pixels down.
    auto offset = [](int free) { return free >= frameAllowance ? free / 2 : 0; };
    const int left = availableArea.x() + offset(availableArea.width() - size.width());
    const int top = availableArea.y() + offset(availableArea.height() - size.height());
    return QRect(QPoint(left, top), size);
}

// Picks the area that overlaps the framed window most, shrinks the window if it is too large and
// shifts it inside. A 1000 by 800 window without a frame, saved at (2500, 100), overlaps nothing
// on a single 1920 by 1040 screen at the origin; with that screen as fallback it lands at (920,
// 100) with its size unchanged.
QRect MainWindow::FitIntoScreen(const QRect &saved, const QList<QRect> &availableAreas,
                                const QRect &fallbackArea, const QMargins &frame)
{
    const QRect outer(saved.topLeft(), saved.size().grownBy(frame));
    QRect area = fallbackArea;
    qint64 best = 0;
    for (const QRect &candidate : availableAreas) {
        const QRect overlap = candidate.intersected(outer);
        // Widened before multiplying, so that large sides cannot overflow an int. No overlap gives
        // 0, which never beats the starting value, and on a tie the earlier area stays chosen.
        const qint64 size = qint64(overlap.width()) * overlap.height();
        if (size > best) {
            best = size;
            area = candidate;
        }
    }
    // With no usable area there is nothing to fit into, so the saved rectangle comes back
    // unchanged.
    if (area.isEmpty()) return saved;
    const int width = std::min(outer.width(), area.width());
    const int height = std::min(outer.height(), area.height());
    // The width was cut to the area's width above, so the upper limit cannot fall below the lower
    // one, which std::clamp requires.
    const int left = std::clamp(outer.x(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(outer.y(), area.top(), area.top() + area.height() - height);
    // Takes off the frame added at the top, so the result again has the frame's corner and the
    // inner size.
    return QRect(QPoint(left, top), QSize(width, height).shrunkBy(frame));
}

void MainWindow::SaveWindowBounds()
{
    const Qt::WindowStates state = windowState();
    // In these states the current geometry is not the normal one, so the bounds stored earlier are
    // left in place for the next start.
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        UserSettings::SetWindowX(double(pos().x()));
        UserSettings::SetWindowY(double(pos().y()));
        UserSettings::SetWindowWidth(double(width()));
        UserSettings::SetWindowHeight(double(height()));
    }
    // Minimized and full-screen windows are stored as 0 unless also maximized, so the next start
    // shows a normal window.
    UserSettings::SetWindowState((state & Qt::WindowMaximized) ? 2 : 0);
}

// Can run several times for one close. With a file open, the first pass saves the bounds and
// starts closing the file; if that makes the view model busy, the event is refused, BusyEnded
// calls close() again, and a later pass that finds no work running accepts it.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // A file still being created or opened would reach a closed window: wait for it, then close.
    if (_viewModel && _viewModel->IsBusy()) {
        // Read by the BusyEnded handler, which closes the window only if a close was asked for
        // during the work.
        _closeRequested = true;
        // An open need not finish: what it read is dropped.
        _viewModel->CancelOpening();
        event->ignore();
        return;
    }
    // Bounds are stored in the first pass that gets this far, and repeated passes leave them
    // alone.
    if (!_closing) {
        _closing = true;
        SaveWindowBounds();
    }
    // Comes before the second busy check, because the command may itself start work that the
    // window has to wait for.
    if (_viewModel && _viewModel->IsFileOpen()) Bind::Run(_viewModel->CloseFileCommand());
    // The close's own work (the fingerprint for the recent files) ends before the process does.
    if (_viewModel && _viewModel->IsBusy()) {
        _closeRequested = true;
        event->ignore();
        return;
    }
    event->accept();
}
