#include "services/FilePageViewModel.h"

#include <algorithm>
#include <utility>

#include "core/MessageBus.h"
#include "services/FileFigures.h"

FilePageViewModel::FilePageViewModel(FiguresUse figuresUse, QObject *parent)
    : ViewModelBase(parent), _figuresUse(figuresUse)
{
    MessageBus &bus = MessageBus::Current();
    _subscriptions.Add(bus.Listen<DatabaseOpenedEvent>(
        this, [this](const DatabaseOpenedEvent &e) { OnDatabaseOpened(e.DatabaseInterface()); }));
    // The file goes away before the pages hear of the close: a hidden page shown meanwhile (the
    // tabs change) must not read it.
    _subscriptions.Add(bus.Listen<DatabaseClosingEvent>(this, [this] {
        _deferred = Refresh::None;
        _closing = true;
    }));
    _subscriptions.Add(bus.Listen<DatabaseClosedEvent>(this, [this] { OnDatabaseClosed(); }));
    _subscriptions.Add(bus.Listen<CultureChangedEvent>(this, [this] { OnCultureChanged(); }));
    _subscriptions.Add(bus.Listen<TableChangedEvent>(this, [this](const TableChangedEvent &e) {
        if (e.IsFrom(_dbInterface)) OnFileTableChanged(e);
    }));
}

FilePageViewModel::~FilePageViewModel()
{
    EndSubscriptions();
}

FileFigures *FilePageViewModel::Figures() const
{
    return _figures;
}

bool FilePageViewModel::AttachFile(SQLiteDatabaseInterface *db)
{
    QObject::disconnect(_figuresConnection);
    _figures = nullptr;
    _ownFigures.reset();
    const bool changed = _dbInterface != db;
    _dbInterface = db;
    _closing = false;
    if (_figuresUse == FiguresUse::Shared && db) {
        _figures = FileFigures::SharedOrOwn(db, _ownFigures);
        _figuresConnection = connect(_figures, &FileFigures::Changed, this, [this] { OnFiguresChanged(); });
    }
    return changed;
}

void FilePageViewModel::SetShown(bool shown)
{
    _shown = shown;
    if (!shown || _deferred == Refresh::None) return;
    // Caught up once: a language switch as one, anything else as new figures.
    if (std::exchange(_deferred, Refresh::None) == Refresh::ColumnsAndRows)
        OnCultureChanged();
    else
        OnFiguresChanged();
}

bool FilePageViewModel::DeferWhileHidden(Refresh refresh)
{
    if (_shown) return false;
    if (!_closing) _deferred = std::max(_deferred, refresh);
    return true;
}

void FilePageViewModel::EndSubscriptions()
{
    // Past its end the page refreshes nothing, also when shown (its file may be gone).
    _deferred = Refresh::None;
    _subscriptions.Dispose();
    QObject::disconnect(_figuresConnection);
}
