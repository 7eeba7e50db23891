/*
 * Shows the template page's rows in a tree view and turns clicks into the shell's commands.
 * SetDataContext does the wiring: selection changes and model resets then pass through
 * OnSelectionChanged to the host's callback, while the double click and the row menu look up the
 * row's template name and hand it to a host command. Page and host are set separately, so the
 * handlers check that what they need is there before acting. Commands get the template's name, not
 * its row, because a sort or reload can move rows.
 */
#include "templates/TemplateTab.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "controls/CenteredCheckDelegate.h"
#include "controls/GridStyle.h"
#include "core/General.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"
#include "mvvm/UiDispatcher.h"

TemplateTab::TemplateTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TemplateTab"));
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _templates = new QTreeView(this);
    _templates->setObjectName(QStringLiteral("templates"));
    _templates->setRootIsDecorated(false);
    _templates->setAlternatingRowColors(true);
    // The view measures one row and uses that height for all, so rows must not differ in height.
    _templates->setUniformRowHeights(true);
    _templates->setSelectionBehavior(QAbstractItemView::SelectRows);
    _templates->setSelectionMode(QAbstractItemView::SingleSelection);
    _templates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _templates->setDragEnabled(false);
    _templates->setContextMenuPolicy(Qt::CustomContextMenu);
    _templates->setIconSize(QSize(16, 16));
    _templates->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    _templates->header()->setSectionsMovable(false);
    _templates->header()->setStretchLastSection(false);
    _templates->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _templates->setItemDelegateForColumn(TemplateListModel::HiddenColumn,
                                         new CenteredCheckDelegate(_templates, false));
    // The sheet's selector matches by object name and so depends on the name given to the view
    // above.
    _templates->setStyleSheet(GridStyle::Sheet(QStringLiteral("QTreeView#templates")));
    layout->addWidget(_templates);

    // Connected once, before there is a page: these slots can fire without a data context and then
    // return at once.
    connect(_templates, &QTreeView::doubleClicked, this, &TemplateTab::OnTemplateDoubleClick);
    connect(_templates, &QWidget::customContextMenuRequested, this, &TemplateTab::ShowRowMenu);
    connect(_templates->header(), &QWidget::customContextMenuRequested, this, &TemplateTab::ShowHeaderMenu);
}

void TemplateTab::SetDataContext(TemplatePageViewModel *viewModel)
{
    // Setting the same page again would otherwise make every connection below a second time.
    if (_dataContext == viewModel) return;
    if (_dataContext) _dataContext->disconnect(this);
    _dataContext = viewModel;
    if (!viewModel) {
        _templates->setModel(nullptr);
        return;
    }
    TemplateListModel *model = viewModel->Model();
    // Start unsorted: enabling sorting would otherwise sort by the first column at once.
    _templates->header()->setSortIndicator(-1, Qt::AscendingOrder);
    _templates->setModel(model);
    // Must follow setModel, which gives the view a new selection model of its own and would
    // replace the page's.
    _templates->setSelectionModel(viewModel->RowSelection());
    _templates->setSortingEnabled(true);
    connect(model, &QAbstractItemModel::modelReset, this, &TemplateTab::ResizeColumns);
    connect(model, &TemplateListModel::SortChanged, this, [this, model] {
        if (model->SortColumn() < 0) _templates->header()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    connect(viewModel->RowSelection(), &QItemSelectionModel::selectionChanged, this,
            &TemplateTab::OnSelectionChanged);
    // A reload that drops the selected row changes no selection: the window must not keep it.
    connect(model, &QAbstractItemModel::modelReset, this, &TemplateTab::OnSelectionChanged);
    connect(viewModel, &TemplatePageViewModel::ScrollSelectionIntoViewRequested, this, [this] {
        // The scroll is queued behind more urgent work, and the current row is read when it runs,
        // not when it was asked for.
        UiDispatcher::Post(
            DispatcherPriority::Background, [this] { ScrollSelectionIntoView(); }, this);
    });
    Bind::Property(viewModel, {QStringLiteral("Source")}, this,
                   [this] { _templates->setEnabled(_dataContext && _dataContext->Source()); });
    // Rows already in the model bring no reset signal, so the first sizing is done here.
    ResizeColumns();
}

void TemplateTab::ResizeColumns()
{
    QHeaderView *header = _templates->header();
    // This is also the floor for the measured columns: contents 35 pixels wide still give a
    // section of 60. Widths dragged by the user last until the next model reset, which runs this
    // method again.
    header->setMinimumSectionSize(60);
    for (int column = 0; column < TemplateListModel::ColumnCount; ++column) {
        if (column == TemplateListModel::TextColumn) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        } else if (column == TemplateListModel::NameColumn) {
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            header->resizeSection(column, 200);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            _templates->resizeColumnToContents(column);
        }
    }
}

void TemplateTab::OnSelectionChanged()
{
    // Calling an empty std::function throws, so a callback the shell has not set ends here.
    if (!_dataContext || !_host.SetSelectedTemplateName) return;
    const std::optional<TemplateViewModel> row = _dataContext->SelectedTemplate();
    _host.SetSelectedTemplateName(row ? row->TemplateName : QString());
}

void TemplateTab::OnTemplateDoubleClick(const QModelIndex &index)
{
    if (!_dataContext || !_host.EditTemplateCommand || !index.isValid()) return;
    // The name is read now, because the index may be stale when the posted call runs. The command
    // is held by a QPointer, so one deleted in the meantime is skipped.
    const QString name = _dataContext->Model()->NameAt(index.row());
    QPointer<Command> command = _host.EditTemplateCommand;
    UiDispatcher::Post(
        [command, name] {
            if (command) Bind::Run(command, name);
        },
        this);
}

void TemplateTab::ShowRowMenu(const QPoint &position)
{
    if (!_dataContext) return;
    // The position is in viewport coordinates, which leave out the header, so the menu is also
    // placed through the viewport below. A click under the last row finds no index and opens no
    // menu.
    const QModelIndex index = _templates->indexAt(position);
    if (!index.isValid()) return;
    const QString name = _dataContext->Model()->NameAt(index.row());
    QMenu menu(this);
    auto add = [&](const char *objectName, const char *key, Command *command, const QVariant &parameter) {
        QAction *action = menu.addAction(General::GetResource(QString::fromLatin1(key)));
        action->setObjectName(QString::fromLatin1(objectName));
        // Checked once, as the menu opens, with the same parameter the command will run with; a
        // command the host left null gives a disabled entry.
        action->setEnabled(command && command->CanExecute(parameter));
        connect(action, &QAction::triggered, this, [command = QPointer<Command>(command), parameter] {
            if (command) Bind::Run(command, parameter);
        });
        return action;
    };
    QAction *edit = add("EditTemplateMenuItem", "Edit", _host.EditTemplateCommand, name);
    // Bold marks the entry that a double click on the row also runs.
    QFont bold = edit->font();
    bold.setBold(true);
    edit->setFont(bold);
    add("NewTemplateMenuItem", "NewMenuItem", _host.AddTemplateCommand, QVariant());
    add("DeleteTemplateMenuItem", "Delete", _host.DeleteTemplateCommand, name);
    // Blocks until the menu closes, so the menu can live on the stack. Events still run meanwhile,
    // which is why the entries hold their commands by QPointer.
    menu.exec(_templates->viewport()->mapToGlobal(position));
}

void TemplateTab::ShowHeaderMenu(const QPoint &position)
{
    if (!_dataContext) return;
    QMenu menu(this);
    QAction *reset = menu.addAction(General::GetResource(QStringLiteral("ResetSort")));
    Bind::CommandTo(reset, _dataContext->ResetSortCommand());
    menu.exec(_templates->header()->mapToGlobal(position));
}

void TemplateTab::ScrollSelectionIntoView()
{
    // Checked again because the page may have been replaced or destroyed since the scroll was
    // queued.
    if (!_dataContext) return;
    const QModelIndex current = _dataContext->RowSelection()->currentIndex();
    if (current.isValid()) _templates->scrollTo(current);
}
