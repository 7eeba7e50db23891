/*
 * Adds up the journal's transactions per account and month, and keeps the result current as rows
 * are added, removed or merged. Scan loads the accounts first and then feeds each stored row
 * through AddStored to Add; RemoveStored and Remove undo the same steps. Accounts are addressed by
 * slot, their index in _accountIds, which the type list and each month's account list share.
 * _months stays sorted by year and month, since the lookups use a binary search. For income and
 * expenses, a short list of the latest positions often lets a removal name the new latest one
 * without a rescan.
 */
#include "services/JournalFigures.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>

#include "database/Defs.h"
#include "database/SQLiteDatabaseInterface.h"

namespace {

// Reads count decimal digits from text, or gives -1 at the first other character. The caller makes
// sure that the range lies within the text.
int Digits(const unsigned char *text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const int digit = text[i] - '0';
        if (digit < 0 || digit > 9) return -1;
        value = value * 10 + digit;
    }
    return value;
}

// "yyyy-MM-dd" (anything after the day is ignored) as yyyymmdd; 0 when it is not a date.
int ParseDate(const char *chars, int length)
{
    const auto *text = reinterpret_cast<const unsigned char *>(chars);
    if (!text || length < 10 || text[4] != '-' || text[7] != '-') return 0;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    // 2024-03-15 becomes 20240315, so comparing the numbers compares the dates.
    return year * 10000 + month * 100 + day;
}

// "yyyy-MM-dd HH:mm:ss" as yyyymmddhhmmss; a date without a (valid) time counts as its midnight.
std::int64_t ParseDateTime(const char *chars, int length)
{
    const std::int64_t date = ParseDate(chars, length);
    const auto *text = reinterpret_cast<const unsigned char *>(chars);
    if (date == 0 || length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return date * 1000000;
    const int hours = Digits(text, 11, 2), minutes = Digits(text, 14, 2), seconds = Digits(text, 17, 2);
    if (hours < 0 || minutes < 0 || seconds < 0) return date * 1000000;
    // 2024-03-15 14:05:09 becomes 20240315140509. The product needs 64 bits, which date already
    // has.
    return date * 1000000 + hours * 10000 + minutes * 100 + seconds;
}

// The known latest positions of a kind as one list, latest first: `latest`, then the earlier ones.
JournalPosition &KnownAt(JournalPosition &latest, CountedPositions &counted, int index)
{
    return index == 0 ? latest : counted.Earlier[static_cast<std::size_t>(index - 1)];
}

// Keeps the list sorted, latest first, with Count covering all positions and Known only those
// listed. With 9 and 7 known out of three, an 8 goes between them, but a 5 is only counted,
// because the unlisted one may be a 6.
void CountIn(JournalPosition &latest, bool &has, CountedPositions &counted, const JournalPosition &position)
{
    constexpr int capacity = CountedPositions::KeptEarlier + 1;
    // The list holds the latest positions exactly; a position older than all of them fits in only
    // while the list holds every position of the kind.
    const bool holdsAll = counted.Known == counted.Count;
    ++counted.Count;
    has = true;
    if (!holdsAll && (counted.Known == 0 || position < KnownAt(latest, counted, counted.Known - 1))) return;
    int at = 0;
    while (at < counted.Known && position < KnownAt(latest, counted, at))
        ++at;
    if (at >= capacity) return;
    const int last = std::min(counted.Known, capacity - 1);
    for (int i = last; i > at; --i)
        KnownAt(latest, counted, i) = KnownAt(latest, counted, i - 1);
    KnownAt(latest, counted, at) = position;
    counted.Known = std::min(counted.Known + 1, capacity);
}

// False when the latest position is no longer known.
bool CountOut(JournalPosition &latest, bool &has, CountedPositions &counted, const JournalPosition &position)
{
    // Count drops even when the position is not found below, as it may be one of the older,
    // unlisted ones.
    --counted.Count;
    for (int at = 0; at < counted.Known; ++at) {
        if (KnownAt(latest, counted, at) != position) continue;
        for (int i = at; i + 1 < counted.Known; ++i)
            KnownAt(latest, counted, i) = KnownAt(latest, counted, i + 1);
        --counted.Known;
        KnownAt(latest, counted, counted.Known) = JournalPosition();
        break;
    }
    // After 9 and 7, known out of three, are both removed, one position remains that the list
    // cannot name: has stays true and the result is false.
    has = counted.Count > 0;
    if (!has) {
        counted = CountedPositions();
        latest = JournalPosition();
    }
    return !has || counted.Known > 0;
}

// Counts the positions of `other` into `counted`. Each list holds the latest positions of its
// own kind exactly; one that does not hold all of them knows nothing below its oldest known one,
// so the merged list ends there.
void MergeCounted(JournalPosition &latest, bool &has, CountedPositions &counted,
                  const JournalPosition &otherLatest, const CountedPositions &other)
{
    if (other.Count == 0) return;
    constexpr int capacity = CountedPositions::KeptEarlier + 1;
    std::vector<JournalPosition> known;
    std::optional<JournalPosition> floor;
    const auto take = [&](const JournalPosition &first, const CountedPositions &list) {
        for (int at = 0; at < list.Known; ++at)
            known.push_back(at == 0 ? first : list.Earlier[static_cast<std::size_t>(at - 1)]);
        if (list.Known >= list.Count) return;
        // Nothing known at all: nothing below the newest can be told apart.
        const JournalPosition oldest =
            list.Known == 0
                ? JournalPosition{std::numeric_limits<int>::max(), 0, 0}
                : (list.Known == 1 ? first : list.Earlier[static_cast<std::size_t>(list.Known - 2)]);
        // The higher floor wins. With 9 and 7 known out of three here, a complete 8 and 3 there
        // and enough room, the floor is 7: 9, 8 and 7 stay, while 3 goes because the unlisted one
        // may be a 5.
        if (!floor || *floor < oldest) floor = oldest;
    };
    take(latest, counted);
    take(otherLatest, other);
    std::sort(known.begin(), known.end(), std::greater<>());
    int kept = 0;
    while (kept < capacity && kept < static_cast<int>(known.size()) &&
           (!floor || !(known[static_cast<std::size_t>(kept)] < *floor)))
        ++kept;
    // The count covers unlisted positions too, so Known may end up below it, and later calls see
    // the list as incomplete.
    counted.Count += other.Count;
    counted.Known = kept;
    counted.Earlier = {};
    latest = JournalPosition();
    for (int at = 0; at < kept; ++at)
        KnownAt(latest, counted, at) = known[static_cast<std::size_t>(at)];
    has = counted.Count > 0;
}

} // namespace

// Both sides must have the same accounts in the same slots, as accounts are paired by slot and not
// by id. The two sorted month lists are merged in one pass, so the result is sorted again.
void JournalFigures::Merge(const JournalFigures &other)
{
    _flows.Merge(other._flows);
    _leftOut += other._leftOut;
    std::vector<MonthFigures> months;
    months.reserve(_months.size() + other._months.size());
    auto mine = _months.begin();
    for (const MonthFigures &theirs : other._months) {
        while (mine != _months.end() &&
               std::pair(mine->Year, mine->Month) < std::pair(theirs.Year, theirs.Month))
            months.push_back(std::move(*mine++));
        // A month found only in other is copied whole; mine stays where it is for the next round.
        if (mine == _months.end() || mine->Year != theirs.Year || mine->Month != theirs.Month) {
            months.push_back(theirs);
            continue;
        }
        MonthFigures merged = std::move(*mine++);
        merged.Transactions += theirs.Transactions;
        for (std::size_t slot = 0; slot < merged.Accounts.size() && slot < theirs.Accounts.size(); ++slot) {
            MonthAccountFigures &into = merged.Accounts[slot];
            const MonthAccountFigures &from = theirs.Accounts[slot];
            into.Net += from.Net;
            into.Income += from.Income;
            into.Expenses += from.Expenses;
            MergeCounted(into.LatestIncome, into.HasIncome, into.IncomePositions, from.LatestIncome,
                         from.IncomePositions);
            MergeCounted(into.LatestExpense, into.HasExpenses, into.ExpensePositions, from.LatestExpense,
                         from.ExpensePositions);
        }
        months.push_back(std::move(merged));
    }
    while (mine != _months.end())
        months.push_back(std::move(*mine++));
    _months = std::move(months);
    // The old index may point to another month now.
    _lastMonth = 0;
}

JournalFigures JournalFigures::ForAccountsOf(SQLiteDatabaseInterface &db)
{
    JournalFigures figures;
    std::vector<std::int64_t> ids;
    std::vector<AccountTyp> types;
    for (const AccountTypeEntry &account : db.GetAccountTypes()) {
        ids.push_back(account.Id);
        types.push_back(account.Type);
    }
    figures.SetAccounts(std::move(ids), std::move(types));
    return figures;
}

JournalFigures JournalFigures::Scan(SQLiteDatabaseInterface &db)
{
    JournalFigures figures = ForAccountsOf(db);
    db.ScanStoredTransactions([&](const StoredTransaction &row) { figures.AddStored(row); });
    return figures;
}

// A row whose date cannot be read has date 0 and so month 0, which Add keeps out of the months.
// Otherwise 20240315 / 10000 gives year 2024, and 20240315 / 100 % 100 gives month 3.
void JournalFigures::AddStored(const StoredTransaction &row)
{
    const int date = ParseDate(row.Date, row.DateLength);
    const JournalPosition position{date, ParseDateTime(row.CreationDate, row.CreationDateLength), row.Id};
    Add(row.SourceAccountId, row.TargetAccountId, row.Amount, date / 10000, date / 100 % 100, position);
}

int JournalFigures::SlotOf(std::int64_t accountId) const
{
    return _slots.Get(accountId);
}

// Belongs before the first Add: months already filled would keep the old slots. Ids and types are
// parallel lists.
void JournalFigures::SetAccounts(std::vector<std::int64_t> ids, std::vector<AccountTyp> types)
{
    _accountIds = std::move(ids);
    _accountTypes = std::move(types);
    // An empty list has no largest element to read, hence the fixed -1.
    const std::int64_t maxId =
        _accountIds.empty() ? -1 : *std::max_element(_accountIds.begin(), _accountIds.end());
    _slots = IdMap<int>(maxId, -1);
    for (std::size_t i = 0; i < _accountIds.size(); ++i)
        _slots.At(_accountIds[i]) = static_cast<int>(i);
}

void JournalFigures::Add(std::int64_t source, std::int64_t target, Money amount, int year, int month,
                         const JournalPosition &position)
{
    const int from = SlotOf(source), to = SlotOf(target);
    // The journal lists only transactions whose two accounts exist: every figure counts the same.
    if (from < 0 || to < 0) {
        ++_leftOut;
        return;
    }
    // The flows take every transaction between known accounts, even one without a readable date.
    _flows.Add(source, target, amount);
    if (month < 1) return;
    MonthFigures &figures = MonthOf(year, month);
    ++figures.Transactions;
    MonthAccountFigures &out = figures.Accounts[static_cast<std::size_t>(from)];
    MonthAccountFigures &in = figures.Accounts[static_cast<std::size_t>(to)];
    out.Net -= amount;
    in.Net += amount;
    const AccountTyp fromType = _accountTypes[static_cast<std::size_t>(from)];
    const AccountTyp toType = _accountTypes[static_cast<std::size_t>(to)];
    if (fromType == AccountTyp::Income && toType == AccountTyp::Asset) {
        out.Income += amount;
        CountIn(out.LatestIncome, out.HasIncome, out.IncomePositions, position);
    } else if (fromType == AccountTyp::Asset && toType == AccountTyp::Expense) {
        in.Expenses += amount;
        CountIn(in.LatestExpense, in.HasExpenses, in.ExpensePositions, position);
    }
}

// The row must have the values it was added with, since date, accounts, amount and position all
// decide what is undone.
bool JournalFigures::RemoveStored(const StoredTransaction &row)
{
    const int date = ParseDate(row.Date, row.DateLength);
    const JournalPosition position{date, ParseDateTime(row.CreationDate, row.CreationDateLength), row.Id};
    return Remove(row.SourceAccountId, row.TargetAccountId, row.Amount, date / 10000, date / 100 % 100,
                  position);
}

// Mirrors Add, with the same early exits in the same order. False means that the month was not
// found or that a latest position is no longer known; the flows have already been changed by then.
bool JournalFigures::Remove(std::int64_t source, std::int64_t target, Money amount, int year, int month,
                            const JournalPosition &position)
{
    const int from = SlotOf(source), to = SlotOf(target);
    if (from < 0 || to < 0) {
        --_leftOut;
        return true;
    }
    _flows.Remove(source, target, amount);
    if (month < 1) return true;
    const auto it = std::lower_bound(_months.begin(), _months.end(), std::pair(year, month),
                                     [](const MonthFigures &m, const std::pair<int, int> &key) {
                                         return std::pair(m.Year, m.Month) < key;
                                     });
    if (it == _months.end() || it->Year != year || it->Month != month) return false;
    MonthAccountFigures &out = it->Accounts[static_cast<std::size_t>(from)];
    MonthAccountFigures &in = it->Accounts[static_cast<std::size_t>(to)];
    out.Net += amount;
    in.Net -= amount;
    bool known = true;
    const AccountTyp fromType = _accountTypes[static_cast<std::size_t>(from)];
    const AccountTyp toType = _accountTypes[static_cast<std::size_t>(to)];
    if (fromType == AccountTyp::Income && toType == AccountTyp::Asset) {
        out.Income -= amount;
        known = CountOut(out.LatestIncome, out.HasIncome, out.IncomePositions, position);
    } else if (fromType == AccountTyp::Asset && toType == AccountTyp::Expense) {
        in.Expenses -= amount;
        known = CountOut(in.LatestExpense, in.HasExpenses, in.ExpensePositions, position);
    }
    // Only months with transactions are listed.
    if (--it->Transactions == 0) {
        // The references into the month end here, so the result is taken before. The remembered
        // index may now point elsewhere or past the end.
        _months.erase(it);
        _lastMonth = 0;
    }
    return known;
}

// Takes over a changed account list without a rescan if it only gained accounts. A removed account
// or a changed type gives false with nothing altered, as the figures so far depend on both.
bool JournalFigures::AdoptAccounts(const std::vector<std::int64_t> &ids, const std::vector<AccountTyp> &types)
{
    std::unordered_map<std::int64_t, AccountTyp> typeOf;
    for (std::size_t i = 0; i < ids.size() && i < types.size(); ++i)
        typeOf.emplace(ids[i], types[i]);
    for (std::size_t slot = 0; slot < _accountIds.size(); ++slot) {
        const auto it = typeOf.find(_accountIds[slot]);
        if (it == typeOf.end() || it->second != _accountTypes[slot]) return false;
    }
    if (typeOf.size() == _accountIds.size()) return true;
    // A left-out transaction may belong to one of the new accounts, and only its number was kept.
    if (_leftOut > 0) return false;
    for (const auto &[id, type] : typeOf) {
        if (SlotOf(id) >= 0) continue;
        // New slots go at the end, so the old ones stay valid in every month.
        _slots.At(id) = static_cast<int>(_accountIds.size());
        _accountIds.push_back(id);
        _accountTypes.push_back(type);
    }
    // Add indexes each month's accounts by slot, so the months must grow along.
    for (MonthFigures &month : _months)
        month.Accounts.resize(_accountIds.size());
    return true;
}

// Finds the month or inserts an empty one at its sorted place, and remembers it for the next call.
// The reference holds only until _months changes again.
MonthFigures &JournalFigures::MonthOf(int year, int month)
{
    // Journals are mostly written in date order: try the month of the last row first.
    if (_lastMonth < _months.size() && _months[_lastMonth].Year == year && _months[_lastMonth].Month == month)
        return _months[_lastMonth];
    const auto it = std::lower_bound(_months.begin(), _months.end(), std::pair(year, month),
                                     [](const MonthFigures &m, const std::pair<int, int> &key) {
                                         return std::pair(m.Year, m.Month) < key;
                                     });
    if (it == _months.end() || it->Year != year || it->Month != month) {
        MonthFigures figures;
        figures.Year = year;
        figures.Month = month;
        figures.Accounts.resize(_accountIds.size());
        const auto inserted = _months.insert(it, std::move(figures));
        _lastMonth = static_cast<std::size_t>(inserted - _months.begin());
    } else {
        _lastMonth = static_cast<std::size_t>(it - _months.begin());
    }
    return _months[_lastMonth];
}
