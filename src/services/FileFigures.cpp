#include "services/FileFigures.h"

#include <QHash>

#include <utility>

#include "core/General.h"
#include "core/MessageBus.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "database/SQLiteStatement.h"
#include "mvvm/UiDispatcher.h"

namespace {

QHash<const SQLiteDatabaseInterface *, FileFigures *> &Registry()
{
    static QHash<const SQLiteDatabaseInterface *, FileFigures *> registry;
    return registry;
}

} // namespace

FileFigures::FileFigures(SQLiteDatabaseInterface *db, QObject *parent) : QObject(parent), _db(db)
{
    Registry().insert(db, this);
    MessageBus::Current().Listen<TableChangedEvent>(
        this, [this](const TableChangedEvent &event) { OnTableChanged(event); });
}

FileFigures::~FileFigures()
{
    auto &registry = Registry();
    if (registry.value(_db) == this) registry.remove(_db);
}

FileFigures *FileFigures::For(const SQLiteDatabaseInterface *db)
{
    return db ? Registry().value(db, nullptr) : nullptr;
}

const AccountFlows &FileFigures::Flows()
{
    if (_stale) Scan();
    return _flows;
}

AccountFlows FileFigures::ScanFlows(SQLiteDatabaseInterface &db)
{
    AccountFlows flows;
    const QString query = QStringLiteral("SELECT ") + Defs::T_SourceAccountID + QStringLiteral(", ") +
                          Defs::T_TargetAccountID + QStringLiteral(", ") + Defs::T_Amount +
                          QStringLiteral(" FROM ") + Defs::TableTransactions;
    db.Connector()->ForEachRow(
        query, {}, [&](const SQLiteStatement &row) { flows.Add(row.Int64(0), row.Int64(1), row.Double(2)); });
    return flows;
}

void FileFigures::OnTableChanged(const TableChangedEvent &event)
{
    if (!event.IsFrom(_db) || !event.IsTable(Defs::TableTransactions)) return;
    _stale = true;
    if (_refreshPosted) return;
    _refreshPosted = true;
    UiDispatcher::Post([this] { Refresh(); }, this);
}

void FileFigures::Refresh()
{
    _refreshPosted = false;
    if (_stale) {
        try {
            Scan();
        } catch (const std::exception &e) {
            // Readers scan again and see the error themselves.
            General::DoTrace(General::TraceMask::SqlErrors,
                             QStringLiteral("Figures could not be read: ") + QString::fromUtf8(e.what()));
        }
    }
    emit Changed();
}

void FileFigures::Scan()
{
    ++_scanCount;
    AccountFlows flows = ScanFlows(*_db);
    _flows = std::move(flows);
    _stale = false;
}
