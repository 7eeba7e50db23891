/*
 * Builds the start page in code: a centred column with logo and title, a busy indicator, two
 * action buttons, a check box and a list of recent files. The constructor creates the widgets and
 * sets their texts, so the page stands without a view model; SetDataContext then binds commands
 * and properties to it. From there, property changes drive the indicator and rebuild the recent
 * rows, and a culture change rewrites the texts. Showing the page queues a step that may give the
 * open button keyboard focus, depending on visibility, modal dialogs and the session type read
 * from the environment.
 */
#include "shell/StartTab.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "controls/AppIcon.h"
#include "controls/DraggableOverlay.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "mvvm/Bindings.h"
#include "mvvm/UiDispatcher.h"
#include "shell/ElidedPathButton.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MainWindowViewModelSupport.h"

namespace {

// Keeps an unset variable (nullopt) apart from one that is set but empty (an empty string).
std::optional<QString> ProcessEnvironment(const QString &name)
{
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData())) return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

// The caption is a child label, not the button's own text. It is handed back through the reference
// so that Retranslate can set its words later.
QPushButton *ActionButton(QWidget *parent, const QString &icon, QLabel *&text)
{
    auto *button = new QPushButton(parent);
    button->setProperty("class", QStringLiteral("accent"));
    button->setMinimumHeight(60);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(button);
    row->setSpacing(15);
    row->addStretch();
    auto *image = new QLabel(button);
    image->setPixmap(QIcon(icon).pixmap(32, 32));
    row->addWidget(image);
    text = new QLabel(button);
    QFont font = text->font();
    font.setPointSize(12);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    row->addWidget(text);
    row->addStretch();
    return button;
}

} // namespace

StartTab::StartTab(QWidget *parent) : QWidget(parent)
{
    InitializeComponent();
    // Comes after InitializeComponent because Retranslate dereferences the widgets created there.
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

// Returns true when focus may be taken. Off Linux that is decided without reading the environment.
// On Linux, a session type of "x11" with WAYLAND_DISPLAY set to "wayland-0" still gives false,
// because either variable is enough to signal Wayland.
bool StartTab::ShouldAutoFocusPrimaryAction(bool isLinux, const EnvironmentReader &environmentReader)
{
    if (!isLinux) return true;
    // An empty reader selects the real process environment; a caller can pass its own function to
    // supply other values.
    const EnvironmentReader reader =
        environmentReader ? environmentReader : EnvironmentReader(ProcessEnvironment);
    const std::optional<QString> session = reader(QStringLiteral("XDG_SESSION_TYPE"));
    // The whole value must match, apart from case: "Wayland" returns false here, while "wayland "
    // with a trailing space has eight characters and falls through to the display check.
    if (session && session->size() == 7 &&
        session->compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<QString> display = reader(QStringLiteral("WAYLAND_DISPLAY"));
    // An unset, empty or blank display name counts as no Wayland display.
    return !display || display->trimmed().isEmpty();
}

bool StartTab::ShouldAutoFocusPrimaryAction(const EnvironmentReader &environmentReader)
{
    return ShouldAutoFocusPrimaryAction(true, environmentReader);
}

void StartTab::InitializeComponent()
{
    Root = this;
    setObjectName(QStringLiteral("Root"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    MainScrollViewer = new QScrollArea(this);
    MainScrollViewer->setObjectName(QStringLiteral("MainScrollViewer"));
    // Lets the canvas grow to the height of the viewport; without it the stretches above and below
    // the content would have no free space to share.
    MainScrollViewer->setWidgetResizable(true);
    MainScrollViewer->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: Tab goes to the buttons, and the area scrolls to the focused one.
    MainScrollViewer->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(MainScrollViewer);

    auto *canvas = new QWidget;
    auto *grid = new QVBoxLayout(canvas);
    // Free space above and below the content in the ratio 1 : 1.618.
    grid->addStretch(1000);
    auto *content = new QWidget(canvas);
    // With the stretch items beside it in the centre row, this keeps the column in the middle: of
    // 900 pixels of row width it takes 700 and leaves about 100 on either side.
    content->setMaximumWidth(700);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(15);
    header->addStretch();
    _logo = new AppIcon(content);
    _logo->setFixedSize(64, 64);
    header->addWidget(_logo);
    // This text stands until the WindowTitle binding replaces it.
    _title = new QLabel(QStringLiteral("Quorvell"), content);
    _title->setObjectName(QStringLiteral("StartTabTitle"));
    // Plain text keeps characters such as < in a title from being read as markup.
    _title->setTextFormat(Qt::PlainText);
    _title->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: bold; color: #2850DC;"));
    header->addWidget(_title);
    header->addStretch();
    stack->addLayout(header);
    stack->addSpacing(30);

    OpeningIndicator = new QWidget(content);
    OpeningIndicator->setObjectName(QStringLiteral("OpeningIndicator"));
    auto *opening = new QVBoxLayout(OpeningIndicator);
    // The gap of 20 below belongs to the indicator itself, so it disappears from the column when
    // the indicator is hidden.
    opening->setContentsMargins(0, 0, 0, 20);
    opening->setSpacing(8);
    OpeningText = new QLabel(OpeningIndicator);
    OpeningText->setObjectName(QStringLiteral("OpeningText"));
    // The text includes a file name, which must not be interpreted as rich text.
    OpeningText->setTextFormat(Qt::PlainText);
    OpeningText->setAlignment(Qt::AlignHCenter);
    OpeningText->setStyleSheet(QStringLiteral("font-size: 16px;"));
    opening->addWidget(OpeningText);
    auto *busy = new QProgressBar(OpeningIndicator);
    busy->setObjectName(QStringLiteral("OpeningProgress"));
    busy->setRange(0, 0); // no end known: the bar runs back and forth
    busy->setTextVisible(false);
    busy->setFixedHeight(8);
    opening->addWidget(busy);
    OpeningIndicator->hide();
    stack->addWidget(OpeningIndicator);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    // The call also assigns StartTabOpenFileButtonText, so it has to run before the label is given
    // its object name.
    StartTabOpenFileButton =
        ActionButton(content, QStringLiteral(":/shell/folder_icon.svg"), StartTabOpenFileButtonText);
    StartTabOpenFileButton->setObjectName(QStringLiteral("StartTabOpenFileButton"));
    StartTabOpenFileButtonText->setObjectName(QStringLiteral("StartTabOpenFileButtonText"));
    StartTabCreateFileButton =
        ActionButton(content, QStringLiteral(":/shell/new_file.svg"), StartTabCreateFileButtonText);
    StartTabCreateFileButton->setObjectName(QStringLiteral("StartTabCreateFileButton"));
    StartTabCreateFileButtonText->setObjectName(QStringLiteral("StartTabCreateFileButtonText"));
    buttons->addWidget(StartTabOpenFileButton, 1);
    buttons->addWidget(StartTabCreateFileButton, 1);
    stack->addLayout(buttons);
    stack->addSpacing(20);

    AutoOpenCheckBox = new QCheckBox(content);
    AutoOpenCheckBox->setObjectName(QStringLiteral("AutoOpenCheckBox"));
    stack->addWidget(AutoOpenCheckBox, 0, Qt::AlignHCenter);
    stack->addSpacing(30);

    RecentFilesBox = new QFrame(content);
    RecentFilesBox->setObjectName(QStringLiteral("RecentFilesBox"));
    // The id selector confines the background and rounded corners to the box; bare declarations
    // would also be inherited by the labels and buttons inside it.
    RecentFilesBox->setStyleSheet(
        QStringLiteral("#RecentFilesBox { background: palette(alternate-base); border-radius: 8px; }"));
    auto *boxLayout = new QVBoxLayout(RecentFilesBox);
    boxLayout->setContentsMargins(20, 20, 20, 20);
    boxLayout->setSpacing(0);
    RecentFilesHeader = new QLabel(RecentFilesBox);
    RecentFilesHeader->setObjectName(QStringLiteral("RecentFilesHeader"));
    RecentFilesHeader->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    boxLayout->addWidget(RecentFilesHeader);
    boxLayout->addSpacing(15);
    // Rows have their own layout, so a rebuild replaces them without touching the header or the
    // spacing above.
    _recentList = new QVBoxLayout;
    _recentList->setSpacing(0);
    boxLayout->addLayout(_recentList);
    stack->addWidget(RecentFilesBox);

    auto *center = new QHBoxLayout;
    center->addStretch();
    center->addWidget(content, 1);
    center->addStretch();
    grid->addLayout(center);
    grid->addStretch(1618);
    // The canvas was created without a parent; the scroll area takes ownership of it here.
    MainScrollViewer->setWidget(canvas);

    // Runs last since it writes to widgets from all parts of the page. With no view model yet, it
    // also leaves the opening indicator hidden.
    Retranslate();
}

// Recent rows are not rebuilt for a new language: their paths are not translated, so replacing the
// tooltips is enough.
void StartTab::Retranslate()
{
    StartTabOpenFileButtonText->setText(General::GetResource(QStringLiteral("OpenExistingFile")));
    StartTabCreateFileButtonText->setText(General::GetResource(QStringLiteral("CreateNewFile")));
    UpdateOpeningIndicator();
    AutoOpenCheckBox->setText(General::GetResource(QStringLiteral("AutoOpenLastFile")));
    RecentFilesHeader->setText(General::GetResource(QStringLiteral("RecentFiles")));
    const QString removeTip = General::GetResource(QStringLiteral("RemoveFromRecentFiles"));
    for (const auto &row : _recentButtons)
        row.second->setToolTip(removeTip);
}

void StartTab::SetDataContext(MainWindowViewModel *viewModel)
{
    // Stored before the bindings are made, because RebuildRecentFiles and UpdateOpeningIndicator
    // read this field rather than a captured pointer. Both accept null, as no file opening and no
    // recent files.
    _viewModel = viewModel;
    if (!viewModel) return;
    Bind::CommandTo(StartTabOpenFileButton, viewModel->OpenFileCommand());
    Bind::CommandTo(StartTabCreateFileButton, viewModel->NewFileCommand());
    Bind::Checked(
        AutoOpenCheckBox, viewModel, QStringLiteral("AutoOpenFile"),
        [viewModel] { return viewModel->AutoOpenFile(); },
        [viewModel](bool value) { viewModel->SetAutoOpenFile(value); });
    Bind::Property(viewModel, {QStringLiteral("WindowTitle")}, this,
                   [this, viewModel] { _title->setText(viewModel->WindowTitle()); });
    Bind::Property(viewModel, {QStringLiteral("RecentFiles")}, this, [this] { RebuildRecentFiles(); });
    // Both properties share one callback because the text depends on the pair: a new name during
    // opening must refresh it, just as the start and end of opening must.
    Bind::Property(viewModel, {QStringLiteral("IsOpening"), QStringLiteral("OpeningFileName")}, this,
                   [this] { UpdateOpeningIndicator(); });
}

void StartTab::UpdateOpeningIndicator()
{
    // True implies a non-null view model, which is what allows the file name to be read below
    // without another check.
    const bool opening = _viewModel && _viewModel->IsOpening();
    OpeningText->setText(
        opening ? MainWindowViewModelSupport::FormatRes("OpeningFile", {_viewModel->OpeningFileName()})
                : QString());
    OpeningIndicator->setVisible(opening);
}

void StartTab::RebuildRecentFiles()
{
    for (const auto &row : _recentButtons) {
        // The open button's parent is the row widget, so deleting that takes both buttons with it.
        // Deletion is deferred so that, if the list changes while a click in a row is being
        // handled, the clicked button is not destroyed inside its own signal.
        row.first->parentWidget()->deleteLater();
    }
    // Cleared at once, though the widgets live until the event loop deletes them, so Retranslate
    // does not reach buttons awaiting deletion.
    _recentButtons.clear();
    const QList<RecentFileListItem> items =
        _viewModel ? _viewModel->RecentFiles() : QList<RecentFileListItem>();
    // An empty list hides the whole box, header included.
    RecentFilesBox->setVisible(!items.isEmpty());
    const QIcon folder(QStringLiteral(":/shell/folder_icon.svg"));
    const QString removeTip = General::GetResource(QStringLiteral("RemoveFromRecentFiles"));
    for (const RecentFileListItem &item : items) {
        auto *row = new QWidget(RecentFilesBox);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto *open = new ElidedPathButton(row);
        open->setObjectName(QStringLiteral("RecentFileOpenButton"));
        open->setFlat(true);
        // The focus border of 1px is offset by padding reduced from 4px to 3px, so the text does
        // not shift when focus arrives. The remove button does the same, with 8px becoming 7px at
        // its sides.
        open->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; border: none; background: transparent; padding: 4px; }"
            "QPushButton:focus { border: 1px solid #0066AA; border-radius: 3px; padding: 3px; }"));
        open->setIcon(folder);
        open->setIconSize(QSize(16, 16));
        // Long paths are cut in the middle to the width there is, never widening the page.
        open->SetFullText(item.DisplayPath());
        auto *remove = new QPushButton(QStringLiteral("✕"), row);
        remove->setObjectName(QStringLiteral("RecentFileRemoveButton"));
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(removeTip);
        remove->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; padding: "
                           "4px 8px; font-size: 12px; color: #888888; }"
                           "QPushButton:focus { border: 1px solid #0066AA; border-radius: 3px; "
                           "padding: 3px 7px; }"));
        // The stretch gives the path the spare width, while the remove button keeps its natural
        // size at the right edge.
        layout->addWidget(open, 1);
        layout->addWidget(remove);
        _recentList->addWidget(row);
        if (_viewModel) {
            // The row shows DisplayPath, but both commands receive AccessPath as their parameter,
            // so changing how a path is displayed does not change which entry is opened or
            // removed.
            Bind::CommandTo(open, _viewModel->OpenRecentFileCommand(), {}, item.AccessPath());
            Bind::CommandTo(remove, _viewModel->RemoveRecentFileCommand(), {}, item.AccessPath());
        }
        // The order matters: Retranslate sets the tooltip on the second button, and the next
        // rebuild finds the row through the first.
        _recentButtons.append(qMakePair(open, remove));
    }
}

// Focus is left to a posted call, which runs after this event returns. It is queued again on later
// show events, so returning to the page can move focus to the open button again.
void StartTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    UiDispatcher::Post(
        DispatcherPriority::Loaded, [this] { OnLoaded(); }, this);
}

void StartTab::OnLoaded()
{
    // The page may have been hidden between the post and this call.
    if (!isVisible()) return;
    // A dialog that opened meanwhile (the start-up file's password prompt) keeps the keyboard.
    if (DraggableOverlay::IsAnyModalActive()) return;
    // Passing true makes the environment decide on other platforms too; where neither variable is
    // set, the result is still true. The empty reader selects the process environment.
    if (!ShouldAutoFocusPrimaryAction(true, {})) return;
    StartTabOpenFileButton->setFocus(Qt::OtherFocusReason);
}
