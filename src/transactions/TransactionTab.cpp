#include "transactions/TransactionTab.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/General.h"
#include "core/MessageBus.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"

TransactionTab::TransactionTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TransactionTab"));
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _loadError = new QLabel(this);
    _loadError->setObjectName(QStringLiteral("JournalLoadError"));
    _loadError->setTextFormat(Qt::PlainText);
    _loadError->setWordWrap(true);
    _loadError->setStyleSheet(QStringLiteral("color: #C52828; padding: 8px;"));
    _loadError->hide();
    layout->addWidget(_loadError);
    _grid = new QTableView(this);
    _grid->setObjectName(QStringLiteral("transactions"));
    _grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    _grid->setSelectionMode(QAbstractItemView::SingleSelection);
    _grid->setAlternatingRowColors(true);
    _grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    _grid->setSortingEnabled(true);
    _grid->setWordWrap(false);
    _grid->verticalHeader()->hide();
    // Columns are sized to their header and the first rows only, never by a look at a whole
    // journal of a million rows (column widths follow the horizontal header's precision).
    _grid->horizontalHeader()->setResizeContentsPrecision(200);
    _grid->horizontalHeader()->setSortIndicatorShown(true);
    _grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    _grid->horizontalHeader()->setStretchLastSection(false);
    _grid->horizontalHeader()->setContextMenuPolicy(Qt::ActionsContextMenu);
    _grid->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #606060; alternate-background-color: #F8F8F8; background: white; }"
        "QHeaderView::section { background: #F0F0F0; padding: 4px 8px; border: none;"
        " border-right: 1px solid #606060; }"));
    layout->addWidget(_grid);
    connect(_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid()) return;
        const int id = index.data(JournalModel::IdRole).toInt();
        QTimer::singleShot(0, this, [this, id] { emit EditTransactionRequested(id); });
    });
    // The row menu: a right click on a row, or the menu key on the current row.
    _grid->installEventFilter(this);
    _grid->viewport()->installEventFilter(this);
    _prepareTimer = new QTimer(this);
    _prepareTimer->setInterval(0);
    connect(_prepareTimer, &QTimer::timeout, this, [this] { GrowPreparedRowHeader(); });
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

bool TransactionTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _grid->viewport() && event->type() == QEvent::Resize) FitTextColumn();
    if (event->type() != QEvent::ContextMenu || (watched != _grid && watched != _grid->viewport()))
        return QWidget::eventFilter(watched, event);
    auto *menuEvent = static_cast<QContextMenuEvent *>(event);
    if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = _grid->currentIndex();
        if (current.isValid()) {
            const QRect cell = _grid->visualRect(current);
            ShowRowMenu(current, _grid->viewport()->mapToGlobal(cell.center()));
        }
    } else {
        const QPoint position =
            watched == _grid ? _grid->viewport()->mapFrom(_grid, menuEvent->pos()) : menuEvent->pos();
        ShowRowMenu(_grid->indexAt(position), menuEvent->globalPos());
    }
    return true;
}

void TransactionTab::ShowRowMenu(const QModelIndex &index, const QPoint &globalPosition)
{
    if (!index.isValid() || !_dataContext) return;
    const int id = index.data(JournalModel::IdRole).toInt();
    // The menu acts on the row it was opened on: make that the selected row, so the window's
    // selected id (and with it the tool bar) agrees with the menu.
    QItemSelectionModel *selection = _grid->selectionModel();
    if (selection && !selection->isRowSelected(index.row(), index.parent()))
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (_rowMenu) _rowMenu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TransactionRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // As the tool bar: edit and delete need a row, and each command's own rule (an open file,
    // no write protection for delete and new) decides the rest.
    auto add = [&](const char *objectName, const char *key, Command *command, const QVariant &parameter) {
        QAction *action = menu->addAction(General::GetResource(QString::fromLatin1(key)));
        action->setObjectName(QString::fromLatin1(objectName));
        action->setEnabled(command && command->CanExecute(parameter));
        connect(action, &QAction::triggered, this, [command = QPointer<Command>(command), parameter] {
            if (command) Bind::Run(command, parameter);
        });
        return action;
    };
    const QVariant row = id >= 0 ? QVariant(id) : QVariant();
    QAction *edit = add("EditTransactionMenuItem", "Edit", _host.EditTransactionCommand, row);
    QFont bold = edit->font();
    bold.setBold(true);
    edit->setFont(bold);
    if (!row.isValid()) edit->setEnabled(false);
    add("NewTransactionMenuItem", "NewMenuItem", _host.NewTransactionCommand, QVariant());
    QAction *remove = add("DeleteTransactionMenuItem", "Delete", _host.DeleteTransactionCommand, row);
    if (!row.isValid()) remove->setEnabled(false);
    _rowMenu = menu;
    menu->popup(globalPosition);
}

void TransactionTab::SetDataContext(TransactionPageViewModel *viewModel)
{
    _dataContext = viewModel;
    if (!viewModel) return;
    _grid->setModel(viewModel->Model());
    _grid->setSelectionModel(viewModel->Selection());
    _grid->sortByColumn(-1, Qt::AscendingOrder);
    QHeaderView *header = _grid->horizontalHeader();
    FitTextColumn();
    // A column widened or narrowed by hand changes the text's room.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != static_cast<int>(JournalModel::Column::Text)) FitTextColumn();
    });
    header->setSortIndicator(-1, Qt::AscendingOrder);

    auto *reset = new QAction(header);
    reset->setObjectName(QStringLiteral("ResetSortAction"));
    header->addAction(reset);
    connect(reset, &QAction::triggered, viewModel,
            [viewModel] { viewModel->ResetSortCommand()->Execute({}); });

    // The window's selected row follows every way the selection can go: a filter or reload that
    // drops the selected row changes no selection, so the window would act on a hidden row.
    const auto report = [this] {
        const std::optional<int> id = _dataContext ? _dataContext->GetSelectedTransactionId() : std::nullopt;
        if (id.value_or(-1) == _reportedTransactionId) return;
        _reportedTransactionId = id.value_or(-1);
        emit SelectedTransactionChanged(_reportedTransactionId);
    };
    connect(viewModel->Selection(), &QItemSelectionModel::selectionChanged, this, report);
    connect(viewModel->Model(), &QAbstractItemModel::modelReset, this, report);
    connect(viewModel->Model(), &QAbstractItemModel::rowsRemoved, this, report);
    connect(viewModel, &TransactionPageViewModel::ScrollSelectionIntoViewRequested, this, [this] {
        QTimer::singleShot(0, this, [this] {
            const QModelIndex current =
                _grid->selectionModel() ? _grid->selectionModel()->currentIndex() : QModelIndex();
            if (current.isValid()) _grid->scrollTo(current);
        });
    });
    connect(viewModel, &TransactionPageViewModel::ScrollToTopRequested, this,
            [this] { _grid->scrollToTop(); });
    connect(viewModel, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name == QLatin1String("LoadError")) UpdateLoadError();
        if (name == QLatin1String("IsInDefaultSortOrder") && _dataContext &&
            _dataContext->IsInDefaultSortOrder())
            _grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    connect(viewModel->Model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { _rowsBeforeReset = _grid->verticalHeader()->count(); });
    connect(viewModel, &TransactionPageViewModel::RowsExpected, this,
            [this](qint64 rows) { PrepareRowHeader(rows); });
    connect(viewModel, &TransactionPageViewModel::RowsAheadComing, this, [this](int rows) {
        if (!_preparedHeader) return;
        // A header keeps its room: one made for far more rows (ids with wide gaps) is not taken.
        if (_preparedTarget - rows > rows / 8) return DropPreparedRowHeader();
        // Taken as it is: the reset adds what the slices have not made yet.
        _prepareTimer->stop();
        PutInRowHeader(_preparedHeader, _preparedRows);
    });
    PutInRowHeader(_grid->verticalHeader(), _grid->model());
    Retranslate();
    UpdateLoadError();
}

void TransactionTab::PutInRowHeader(QHeaderView *header, QAbstractItemModel *rows)
{
    // Given its rows before the grid takes it: the grid gives a header without a model its own.
    if (header->model() != rows) header->setModel(rows);
    if (rows == _grid->model()) header->setSelectionModel(_grid->selectionModel());
    if (_grid->verticalHeader() != header) _grid->setVerticalHeader(header);
    // The columns are measured over the rows the row header lists, so the header must hear of a
    // reset first. A header connects to the rows when it gets them, after the tab's handler
    // unless that is connected anew: the measuring would then walk sections of rows that are
    // gone, on a grid scrolled down forever. Hence every header goes in through here.
    disconnect(_resetConnection);
    _resetConnection =
        connect(_grid->model(), &QAbstractItemModel::modelReset, this, [this] { OnJournalReset(); });
}

void TransactionTab::OnJournalReset()
{
    // The prepared header, put in for the rows that came: it lists them from now on.
    if (_preparedHeader && _preparedHeader == _grid->verticalHeader()) {
        QHeaderView *header = _grid->verticalHeader();
        PutInRowHeader(header, _grid->model());
        DropPreparedRowHeader();
    }
    if (_rowsBeforeReset > 0 && _grid->model()->rowCount() == 0) FreeRowHeader();
    const int text = static_cast<int>(JournalModel::Column::Text);
    for (int column = 0; column < _grid->model()->columnCount(); ++column)
        if (column != text) _grid->resizeColumnToContents(column);
    FitTextColumn();
}

void TransactionTab::FitTextColumn()
{
    // The text takes the room the other columns leave (its texts are not measured), but never
    // less than a column's default width: where they leave less, as after a relabel with wider
    // headers in a narrow window, it keeps that width and the grid scrolls, as at a start with the
    // rows measured before the page was shown, instead of being squeezed to "…".
    QHeaderView *columns = _grid->horizontalHeader();
    const int text = static_cast<int>(JournalModel::Column::Text);
    if (text >= columns->count()) return;
    int others = 0;
    for (int column = 0; column < columns->count(); ++column)
        if (column != text && !columns->isSectionHidden(column)) others += columns->sectionSize(column);
    const int share = columns->defaultSectionSize();
    if (_grid->viewport()->width() - others >= share) {
        columns->setSectionResizeMode(text, QHeaderView::Stretch);
        return;
    }
    columns->setSectionResizeMode(text, QHeaderView::Interactive);
    columns->resizeSection(text, share);
}

QHeaderView *TransactionTab::NewRowHeader()
{
    auto *header = new QHeaderView(Qt::Vertical, _grid);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    header->hide();
    return header;
}

void TransactionTab::FreeRowHeader()
{
    // A header keeps the room of every row it had through a reset, megabytes for a large
    // journal: an emptied journal (a closed file, a reload about to read) takes a new one.
    PutInRowHeader(NewRowHeader(), _grid->model());
}

namespace {

// Rows without cells: the count a row header is grown to ahead of the journal's rows.
class StandInRows : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : _rows; }
    int columnCount(const QModelIndex & = {}) const override { return 0; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    void GrowTo(int rows)
    {
        if (rows <= _rows) return;
        beginInsertRows({}, _rows, rows - 1);
        _rows = rows;
        endInsertRows();
    }

private:
    int _rows = 0;
};

// Below this the header of the journal's rows is made at once: a few milliseconds.
constexpr qint64 PreparedHeaderMinRows = 1 << 17;
// Above this the expected count is not trusted with the room (8 bytes a row) made ahead.
constexpr qint64 PreparedHeaderMaxRows = 1 << 22;
// Sections added per turn: half a megabyte of new pages, a few milliseconds.
constexpr int PreparedHeaderSlice = 1 << 16;

} // namespace

void TransactionTab::PrepareRowHeader(qint64 rows)
{
    // A header makes a section for every row on a reset: for a million rows, 8 MB of fresh pages
    // at once on the UI thread (tens of milliseconds on a virtual machine). Made ahead in slices
    // while the file is read, the reset that brings the rows finds them made.
    DropPreparedRowHeader();
    if (rows < PreparedHeaderMinRows || rows > PreparedHeaderMaxRows) return;
    _preparedTarget = static_cast<int>(rows);
    auto *standIn = new StandInRows(this);
    _preparedRows = standIn;
    _preparedHeader = NewRowHeader();
    _preparedHeader->setModel(standIn);
    _prepareTimer->start();
}

void TransactionTab::GrowPreparedRowHeader()
{
    auto *standIn = static_cast<StandInRows *>(_preparedRows.data());
    if (!standIn || !_preparedHeader) return _prepareTimer->stop();
    standIn->GrowTo(std::min(_preparedTarget, standIn->rowCount() + PreparedHeaderSlice));
    if (standIn->rowCount() >= _preparedTarget) _prepareTimer->stop();
}

void TransactionTab::DropPreparedRowHeader()
{
    _prepareTimer->stop();
    if (_preparedHeader && _preparedHeader != _grid->verticalHeader()) delete _preparedHeader;
    _preparedHeader = nullptr;
    delete _preparedRows;
    _preparedRows = nullptr;
}

void TransactionTab::Retranslate()
{
    const QList<QAction *> actions = _grid->horizontalHeader()->actions();
    for (QAction *action : actions)
        if (action->objectName() == QLatin1String("ResetSortAction"))
            action->setText(General::GetResource(QStringLiteral("ResetSort")));
}

void TransactionTab::UpdateLoadError()
{
    const QString text = _dataContext ? _dataContext->LoadError() : QString();
    _loadError->setText(text);
    _loadError->setVisible(!text.isEmpty());
}
