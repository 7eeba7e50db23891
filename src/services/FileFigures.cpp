#include "services/FileFigures.h"

#include <QHash>

#include <deque>
#include <unordered_map>
#include <utility>

#include "core/General.h"
#include "core/MessageBus.h"
#include "core/PlatformExceptions.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"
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

FileFigures *FileFigures::SharedOrOwn(SQLiteDatabaseInterface *db, std::unique_ptr<FileFigures> &own)
{
    own.reset();
    if (FileFigures *shared = For(db)) return shared;
    if (!db) return nullptr;
    own = std::make_unique<FileFigures>(db);
    return own.get();
}

FileFigures *FileFigures::For(const SQLiteDatabaseInterface *db)
{
    return db ? Registry().value(db, nullptr) : nullptr;
}

const AccountFlows &FileFigures::Flows()
{
    return Figures().Flows();
}

const JournalFigures &FileFigures::Figures()
{
    if (_accountsChanged && !_stale && AccountTypesChanged()) _stale = true;
    _accountsChanged = false;
    if (_stale) Scan();
    return _figures;
}

bool FileFigures::AccountTypesChanged()
{
    std::unordered_map<std::int64_t, AccountTyp> types;
    for (const AccountTypeEntry &account : _db->GetAccountTypes())
        types[account.Id] = account.Type;
    const auto &ids = _figures.AccountIds();
    // Left-out rows count once an account with their id appears.
    if (_figures.LeftOutRows() > 0 && types.size() != ids.size()) return true;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto it = types.find(ids[i]);
        if (it == types.end() || it->second != _figures.AccountTypes()[i]) return true;
    }
    return false;
}

AccountFlows FileFigures::ScanFlows(SQLiteDatabaseInterface &db)
{
    // Only rows the journal shows count: those whose two accounts exist.
    AccountFlows flows;
    db.ScanListedTransactionAmounts(
        [&](std::int64_t source, std::int64_t target, Money amount) { flows.Add(source, target, amount); });
    return flows;
}

void FileFigures::OnTableChanged(const TableChangedEvent &event)
{
    if (!event.IsFrom(_db)) return;
    if (event.IsTable(Defs::TableAccounts)) {
        _accountsChanged = true;
        return;
    }
    if (!event.IsTable(Defs::TableTransactions)) return;
    // A read that began after this change holds it already (the journal page reads first at times);
    // the refresh still runs, to announce the figures.
    if (event.Serial() == 0 || event.Serial() > _scannedSerial) {
        const JournalRowChange *change = event.JournalChange();
        if (!_stale && change && event.Serial() == _scannedSerial + 1 && ApplyChange(*change))
            _scannedSerial = event.Serial();
        else
            _stale = true;
    }
    if (_refreshPosted) return;
    _refreshPosted = true;
    UiDispatcher::Post([this] { Refresh(); }, this);
}

bool FileFigures::ApplyChange(const JournalRowChange &change)
{
    try {
        if (AdjustFor(change)) return true;
    } catch (const std::exception &e) {
        General::DoTrace(General::TraceMask::SqlErrors,
                         QStringLiteral("Figures could not follow a change: ") + ExceptionMessage(e));
    }
    _stale = true;
    return false;
}

bool FileFigures::AdjustFor(const JournalRowChange &change)
{
    if ((change.Before && !change.Before->AmountReadable) || (change.After && !change.After->AmountReadable))
        return false;
    // A row may name an account made since the scan: take the account table as it is now first.
    const auto known = [this](const StoredJournalRow &row) {
        return _figures.SlotOf(row.SourceAccountId) >= 0 && _figures.SlotOf(row.TargetAccountId) >= 0;
    };
    if (_accountsChanged || (change.After && !known(*change.After))) {
        const JournalFigures accounts = JournalFigures::ForAccountsOf(*_db);
        if (!_figures.AdoptAccounts(accounts.AccountIds(), accounts.AccountTypes())) return false;
        _accountsChanged = false;
    }
    if (change.Before && !_figures.RemoveStored(StoredOf(*change.Before))) return false;
    if (change.After) _figures.AddStored(StoredOf(*change.After));
    return true;
}

void FileFigures::BeginReadElsewhere()
{
    ++_readsElsewhere;
}

void FileFigures::EndReadElsewhere(std::optional<JournalFigures> figures, std::uint64_t serial)
{
    if (_readsElsewhere > 0) --_readsElsewhere;
    // Figures of a read that began before the last change are behind it.
    if (figures && serial == _db->JournalSerial()) Adopt(std::move(*figures), serial);
    if (_refreshPosted) return;
    _refreshPosted = true;
    UiDispatcher::Post([this] { Refresh(); }, this);
}

void FileFigures::Refresh()
{
    _refreshPosted = false;
    // The read under way brings the figures, and its end refreshes again.
    if (_stale && _readsElsewhere > 0) return;
    if (_stale) {
        try {
            Scan();
        } catch (const std::exception &e) {
            // Readers scan again and see the error themselves.
            General::DoTrace(General::TraceMask::SqlErrors,
                             QStringLiteral("Figures could not be read: ") + ExceptionMessage(e));
        }
    }
    emit Changed();
}

void FileFigures::Scan()
{
    const std::uint64_t serial = _db->JournalSerial();
    Adopt(JournalFigures::Scan(*_db), serial);
}

TransactionTable FileFigures::ReadJournal()
{
    const std::uint64_t serial = _db->JournalSerial();
    JournalRead read = ReadJournalAndFigures(*_db);
    Adopt(std::move(read.Figures), serial);
    return std::move(read.Journal);
}

FileFigures::JournalRead
FileFigures::ReadJournalAndFigures(SQLiteDatabaseInterface &db, const std::atomic<bool> *cancel,
                                   const SQLiteDatabaseInterface::JournalReadPlan &plan)
{
    JournalRead read;
    read.Figures = JournalFigures::ForAccountsOf(db);
    // Each connection of the read counts into figures of its own; they add up at the end. Made
    // for the connections the read uses, which may be fewer than the plan allows.
    std::deque<JournalFigures> parts; // keeps its elements in place as it grows
    read.Journal = db.GetTransactionRowsInParts(plan, [&](int) -> StoredTransactionVisitor {
        JournalFigures &figures = parts.emplace_back(read.Figures);
        return [&figures, cancel, count = std::uint32_t(0)](const StoredTransaction &row) mutable {
            if (cancel && (++count & 0x3FFF) == 0 && cancel->load(std::memory_order_relaxed))
                throw ReadCancelled();
            figures.AddStored(row);
        };
    });
    read.Figures = std::move(parts.front());
    for (std::size_t part = 1; part < parts.size(); ++part)
        read.Figures.Merge(parts[part]);
    return read;
}

void FileFigures::AdoptFigures(JournalFigures figures)
{
    Adopt(std::move(figures), _db->JournalSerial());
}

void FileFigures::Adopt(JournalFigures figures, std::uint64_t serial)
{
    ++_scanCount;
    _figures = std::move(figures);
    _scannedSerial = serial;
    _accountsChanged = false;
    _stale = false;
}
