#include "transactions/TransactionTab.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/General.h"
#include "core/MessageBus.h"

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
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { Retranslate(); });
}

void TransactionTab::SetDataContext(TransactionPageViewModel *viewModel)
{
    _dataContext = viewModel;
    if (!viewModel) return;
    _grid->setModel(viewModel->Model());
    _grid->setSelectionModel(viewModel->Selection());
    _grid->sortByColumn(-1, Qt::AscendingOrder);
    QHeaderView *header = _grid->horizontalHeader();
    header->setSectionResizeMode(static_cast<int>(JournalModel::Column::Text), QHeaderView::Stretch);
    header->setSortIndicator(-1, Qt::AscendingOrder);

    auto *reset = new QAction(header);
    reset->setObjectName(QStringLiteral("ResetSortAction"));
    header->addAction(reset);
    connect(reset, &QAction::triggered, viewModel,
            [viewModel] { viewModel->ResetSortCommand()->Execute({}); });

    connect(viewModel->Selection(), &QItemSelectionModel::selectionChanged, this, [this] {
        const std::optional<int> id = _dataContext ? _dataContext->GetSelectedTransactionId() : std::nullopt;
        emit SelectedTransactionChanged(id.value_or(-1));
    });
    connect(viewModel, &TransactionPageViewModel::ScrollSelectionIntoViewRequested, this, [this] {
        QTimer::singleShot(0, this, [this] {
            const QModelIndex current =
                _grid->selectionModel() ? _grid->selectionModel()->currentIndex() : QModelIndex();
            if (current.isValid()) _grid->scrollTo(current);
        });
    });
    connect(viewModel, &ViewModelBase::propertyChanged, this, [this](const QString &name) {
        if (name == QLatin1String("LoadError")) UpdateLoadError();
        if (name == QLatin1String("IsInDefaultSortOrder") && _dataContext &&
            _dataContext->IsInDefaultSortOrder())
            _grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    connect(viewModel->Model(), &QAbstractItemModel::modelReset, this, [this] {
        _grid->resizeColumnsToContents();
        _grid->horizontalHeader()->setSectionResizeMode(static_cast<int>(JournalModel::Column::Text),
                                                        QHeaderView::Stretch);
    });
    Retranslate();
    UpdateLoadError();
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
