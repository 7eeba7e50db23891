#pragma once

#include <QMetaObject>
#include <QPointer>

#include <memory>

#include "mvvm/Subscriptions.h"
#include "mvvm/ViewModelBase.h"

class FileFigures;
class SQLiteDatabaseInterface;
class TableChangedEvent;

// The plumbing the pages of an open file share (journal, templates, accounts, evaluation,
// monthly overview): it follows the file opened and closed on the message bus, passes on only
// the table changes of that file, and, for a page that shows figures, takes the file's shared
// figures (FileFigures), whose Changed() comes once per burst of journal writes. A page
// overrides the hooks it needs. UI thread only.
class FilePageViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    SQLiteDatabaseInterface *DbInterface() const { return _dbInterface; }
    // Whether the page's view is on screen (told by the view; without one a page counts as
    // shown). A page that refreshes only for its view defers that while hidden and catches up
    // once when shown again.
    void SetShown(bool shown);
    bool IsShown() const { return _shown; }

protected:
    enum class FiguresUse { None, Shared };

    explicit FilePageViewModel(FiguresUse figuresUse, QObject *parent = nullptr);
    ~FilePageViewModel() override;

    // The figures the page reads: the file's shared ones, or (no session sharing them) its own;
    // null without a file and for a page that uses none.
    FileFigures *Figures() const;

    // Sets the file (null: none) and takes its figures again; true when the file changed.
    bool AttachFile(SQLiteDatabaseInterface *db);
    // Ends the bus subscriptions and the figures' one.
    void EndSubscriptions();

    virtual void OnDatabaseOpened(SQLiteDatabaseInterface *db) { AttachFile(db); }
    virtual void OnDatabaseClosed() { AttachFile(nullptr); }
    // A change of the open file's tables; those of other files never arrive here.
    virtual void OnFileTableChanged(const TableChangedEvent &) {}
    // The shared figures were brought up to date after a change of the journal.
    virtual void OnFiguresChanged() {}
    virtual void OnCultureChanged() {}

    // What a hidden page owes its view: its rows, or its columns and rows (a language switch).
    enum class Refresh { None, Rows, ColumnsAndRows };
    // True when the page is hidden: `refresh` is kept for the next show and the caller skips it.
    bool DeferWhileHidden(Refresh refresh);
    // The file changed: what was deferred for the old one is void.
    void DropDeferred() { _deferred = Refresh::None; }

private:
    FiguresUse _figuresUse;
    SQLiteDatabaseInterface *_dbInterface = nullptr;
    QPointer<FileFigures> _figures;
    std::unique_ptr<FileFigures> _ownFigures;
    QMetaObject::Connection _figuresConnection;
    Subscriptions _subscriptions;
    bool _shown = true;
    bool _closing = false;
    Refresh _deferred = Refresh::None;
};
