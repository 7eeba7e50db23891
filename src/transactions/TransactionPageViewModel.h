#pragma once

#include <QItemSelectionModel>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "database/TransactionTable.h"
#include "mvvm/Command.h"
#include "services/FileFigures.h"
#include "services/FilePageViewModel.h"
#include "transactions/JournalModel.h"

// The journal's filter value: the one filter the data-access object evaluates.
using TransactionFilterCriteria = JournalFilter;

// The journal page: the rows of the open file (or those passing the filter), newest first, the
// sort state, the filter state and a selection that is kept by transaction id across reloads,
// sorts and language changes. Reloads on the open file's change events, except that a change of
// one transaction is taken into the loaded rows in place; the filter works on the loaded rows (the
// model), without reading the file again. UI thread only.
class TransactionPageViewModel : public FilePageViewModel
{
    Q_OBJECT

public:
    explicit TransactionPageViewModel(QObject *parent = nullptr);
    ~TransactionPageViewModel() override;

    JournalModel *Model() const { return _model; }
    // One selection model for the page's whole life; the view subscribes to it once.
    QItemSelectionModel *Selection() const { return _selection; }

    void SetDbInterface(SQLiteDatabaseInterface *db);

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    bool IsFilterActive() const { return _isFilterActive; }
    const std::optional<TransactionFilterCriteria> &FilterCriteria() const { return _filterCriteria; }
    // The filter in force, else the one switched off.
    std::optional<TransactionFilterCriteria> StoredFilterCriteria() const;
    bool HasStoredFilter() const { return _stash && _stash->HasAnyCriteria(); }
    // Stored criteria exist and restrict something.
    bool HasStoredFilterCriteria() const;
    // The text of the last failed load; empty after a load that worked.
    const QString &LoadError() const { return _loadError; }
    Command *ResetSortCommand() const { return _resetSortCommand; }

    std::optional<int> GetSelectedTransactionId() const;
    void RestoreSelection(std::optional<int> id);

    void LoadTransactions(std::optional<int> selectTransactionId = std::nullopt);
    // The same read on a worker, with connections of its own: the rows are empty meanwhile and
    // filled when it ends (a change meanwhile reads again). Every reload after a change does this.
    void ReloadInBackground(std::optional<int> selectTransactionId = std::nullopt);
    // A reload in the background is under way.
    bool IsReloading() const { return _reload != nullptr; }
    // Rows the opening of the file read already (on its worker, with the text ranks of the
    // current culture): the next load of `db` takes them instead of reading the file.
    void OfferJournal(SQLiteDatabaseInterface *db, TransactionTable journal,
                      std::vector<std::uint32_t> textRanks);
    // The rows of a file still opening, put in the model ahead of its session (no file is open
    // meanwhile): the view's reset over a large journal then runs in a turn of its own. The open
    // either offers them (OfferRowsAhead) or drops them (DropRowsAhead).
    void ShowRowsAhead(TransactionTable journal, std::vector<std::uint32_t> textRanks);
    // The rows shown ahead are `db`'s journal: its next load keeps them.
    void OfferRowsAhead(SQLiteDatabaseInterface *db);
    // The open that showed rows ahead ended without offering them: they go.
    void DropRowsAhead();
    // About how many rows the file being opened brings (its span of ids), told while it is read so
    // that the view can make room for them meanwhile; 0 when the open ended and none come.
    void ExpectRows(qint64 rows) { emit RowsExpected(rows); }
    void ApplyFilter(const std::optional<TransactionFilterCriteria> &criteria);
    void ToggleFilter();
    void ClearFilter();
    void ClearFilterCriteria();
    void ResetSort();
    void ClearTransactions(bool detachSource);
    void Dispose();

signals:
    void ScrollSelectionIntoViewRequested();
    // A reload in the background ended (with rows or with an error).
    void ReloadEnded();
    // After a sort by a column.
    void ScrollToTopRequested();
    void RowsExpected(qint64 rows);
    // The rows shown ahead of an open, this many, go into the model next.
    void RowsAheadComing(int rows);

protected:
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }

private:
    void SetFilterCriteria(const std::optional<TransactionFilterCriteria> &criteria, bool notify);
    // Lists the loaded rows passing the filter in force (loads first when nothing is loaded).
    void ShowFilteredRows();
    void SetLoadError(const QString &text);
    void OnDatabaseOpened(SQLiteDatabaseInterface *db) override { SetDbInterface(db); }
    void OnDatabaseClosed() override;
    void OnFileTableChanged(const TableChangedEvent &e) override;
    void OnCultureChanged() override;
    // Takes a journal change that says what changed into the loaded rows; false when the rows
    // must be read again.
    bool ApplyInPlace(const TableChangedEvent &e);
    // Puts transaction `id` as it is stored now (read when `stored`, else gone) into the loaded
    // rows; false when they must be read again.
    bool TakeStoredRow(SQLiteDatabaseInterface *db, int id, bool stored);
    // Keeps a change of one row written while the reload reads, to be taken into its rows when it
    // ends; false when the reload must start again.
    bool KeepForReload(const TableChangedEvent &e);
    // Takes a change of the account table into the loaded rows (names, paths, types); false when
    // the rows must be read again.
    bool TakeAccountsInPlace();

    JournalModel *_model;
    QItemSelectionModel *_selection;
    bool _isInDefaultSortOrder = true;
    bool _isFilterActive = false;
    std::optional<TransactionFilterCriteria> _filterCriteria;
    std::optional<TransactionFilterCriteria> _stash;
    QString _loadError;
    // The file's journal serial the loaded rows hold; none while nothing is loaded.
    std::optional<std::uint64_t> _loadedSerial;
    struct OfferedJournal
    {
        SQLiteDatabaseInterface *Db = nullptr;
        TransactionTable Journal;
        std::vector<std::uint32_t> TextRanks;
        bool InModel = false; // the rows shown ahead, in place of Journal
    };
    std::optional<OfferedJournal> _offered;
    // The reload under way: set to drop it.
    std::shared_ptr<std::atomic<bool>> _reload;
    // Reload jobs not yet handed back, dropped ones included: each may still hold a read lock.
    int _readingJobs = 0;
    // The journal serial the reload under way reads at, and the changes of single rows written
    // since, in order (their serials follow it); the row a change asks to select.
    std::uint64_t _reloadSerial = 0;
    std::vector<JournalRowChange> _writtenDuringReload;
    std::optional<int> _selectAfterReload;
    void DropReload();
    // The end of a reload on the UI thread: rows read at journal serial `serial`, or an error.
    void TakeReload(SQLiteDatabaseInterface *db, std::optional<int> id, std::uint64_t serial,
                    const std::shared_ptr<std::atomic<bool>> &cancel, const QPointer<FileFigures> &figures,
                    std::optional<FileFigures::JournalRead> rows, const QString &error);
    // A failed read's text for the page, made now.
    static QString LoadErrorText(std::exception_ptr error);
    Command *_resetSortCommand;
};
