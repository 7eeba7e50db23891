#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "transactions/TransactionPageViewModel.h"

class Command;
class QAbstractItemModel;
class QHeaderView;
class QLabel;
class QTableView;
class QTimer;

// What the journal's row menu runs in the main window. Set by the shell; each command decides
// itself whether it can run (an open file, write protection).
struct TransactionTabHost
{
    Command *EditTransactionCommand = nullptr;
    Command *NewTransactionCommand = nullptr;
    Command *DeleteTransactionCommand = nullptr;
};

// The journal page: the grid over the page's model and selection, a line for a failed load, the
// header menu that resets the sort and the row menu with the window's transaction commands.
// What a row opens is the window's business: the tab reports the selected id and edit requests
// through its signals.
class TransactionTab : public QWidget
{
    Q_OBJECT

public:
    explicit TransactionTab(QWidget *parent = nullptr);

    TransactionPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(TransactionPageViewModel *viewModel);
    void SetHost(TransactionTabHost host) { _host = host; }
    QTableView *Grid() const { return _grid; }
    // The open row menu, null while none is shown.
    QMenu *RowMenu() const { return _rowMenu; }

signals:
    // -1 when nothing is selected; sent when the selected row changes.
    void SelectedTransactionChanged(int id);
    void EditTransactionRequested(int id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Retranslate();
    void UpdateLoadError();
    // Makes `header` the grid's row header over `rows` (the journal's model, or the stand-in of a
    // header made ahead) and connects the tab's reset handler after it. The only way a row
    // header goes in.
    void PutInRowHeader(QHeaderView *header, QAbstractItemModel *rows);
    void OnJournalReset();
    void FitTextColumn();
    void FreeRowHeader();
    QHeaderView *NewRowHeader();
    void PrepareRowHeader(qint64 rows);
    void GrowPreparedRowHeader();
    void DropPreparedRowHeader();
    void ShowRowMenu(const QModelIndex &index, const QPoint &globalPosition);

    QPointer<TransactionPageViewModel> _dataContext;
    TransactionTabHost _host;
    QPointer<QMenu> _rowMenu;
    QTableView *_grid;
    QLabel *_loadError;
    int _reportedTransactionId = -1;
    int _rowsBeforeReset = 0;
    QMetaObject::Connection _resetConnection;
    // A row header made ahead for the rows an open brings, grown a slice per turn of the event
    // loop over a stand-in model while the file is read; the grid takes it for those rows.
    QPointer<QHeaderView> _preparedHeader;
    QPointer<QAbstractItemModel> _preparedRows;
    int _preparedTarget = 0;
    QTimer *_prepareTimer;
};
