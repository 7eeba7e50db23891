#include "services/FilePageViewModel.h"

#include "core/MessageBus.h"
#include "services/FileFigures.h"

FilePageViewModel::FilePageViewModel(FiguresUse figuresUse, QObject *parent)
    : ViewModelBase(parent), _figuresUse(figuresUse)
{
    MessageBus &bus = MessageBus::Current();
    _subscriptions.Add(bus.Listen<DatabaseOpenedEvent>(
        this, [this](const DatabaseOpenedEvent &e) { OnDatabaseOpened(e.DatabaseInterface()); }));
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
    if (_figuresUse == FiguresUse::Shared && db) {
        _figures = FileFigures::SharedOrOwn(db, _ownFigures);
        _figuresConnection = connect(_figures, &FileFigures::Changed, this, [this] { OnFiguresChanged(); });
    }
    return changed;
}

void FilePageViewModel::EndSubscriptions()
{
    _subscriptions.Dispose();
    QObject::disconnect(_figuresConnection);
}
