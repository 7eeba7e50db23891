/*
 * Turns per-account net flows into balances for the account tree and the evaluation tree, walking
 * each tree children first so that a node can add their finished totals to its own figure. An
 * evaluation first folds the monthly figures into one row of sums per requested period, which the
 * recursion then reads by account slot. Figures registered for the database are preferred; without
 * them the journal is scanned from here. Opening balances must be on the nodes before a run.
 */
#include "services/EvaluationLogic.h"

#include <algorithm>
#include <memory>

#include "services/FileFigures.h"

namespace {

// Built once per run and only read by the recursion. It refers to the figures without owning them,
// so it must not outlive them.
struct EvaluationContext
{
    const JournalFigures &Figures;
    // The distinct periods, in the order given, and their shared index.
    std::vector<PeriodKey> Periods;
    // A key's position here is also its row in PeriodNet and the place of its value in the maps of
    // the run.
    std::shared_ptr<const PeriodMap::Index> Index;
    // Net flow per period position and account slot.
    std::vector<std::vector<Money>> PeriodNet;
    bool HasTransactions;
};

void UpdateEvaluationBalance(EvaluationViewModel &node, const EvaluationContext &context)
{
    // Set before the changes further down, because their text depends on this flag.
    node.SetHasTransactionData(context.HasTransactions);
    const bool income = node.Type() == AccountTyp::Income;
    Money flow = context.Figures.Flows().NetOf(node.Id());
    if (income) flow = -flow;
    node.SetOwnBalance(node.OwnStartBalance() + flow);

    // A negative slot means the figures do not know the account; its period values then stay zero.
    const int slot = context.Figures.SlotOf(node.Id());
    const std::size_t periodCount = context.Periods.size();
    std::vector<Money> own(periodCount);
    if (slot >= 0) {
        for (std::size_t p = 0; p < periodCount; ++p)
            own[p] = income ? -context.PeriodNet[p][static_cast<std::size_t>(slot)]
                            : context.PeriodNet[p][static_cast<std::size_t>(slot)];
    }
    // Copied before own is moved into its map, since own must not be read after that.
    std::vector<Money> total = own;
    node.SetPeriodDeltaOwn(std::make_shared<const PeriodMap>(context.Index, std::move(own)));

    Money startSum, balanceSum;
    for (const auto &child : node.Items()) {
        UpdateEvaluationBalance(*child, context);
        balanceSum += child->Balance();
        startSum += child->StartBalance();
        // The child's map was made in this calculation, over the same index.
        const PeriodMap &childTotal = *child->PeriodDeltaBalance();
        for (std::size_t p = 0; p < periodCount; ++p)
            total[p] += childTotal.ValueAt(p);
    }
    node.SetStartBalance(node.OwnStartBalance() + startSum);
    node.SetBalance(node.OwnBalance() + balanceSum);
    node.SetPeriodDeltaBalance(std::make_shared<const PeriodMap>(context.Index, std::move(total)));
    // With own opening 100, own closing 130 and one child going from 50 to 40, the own change is
    // 30 and the total change 170 - 150 = 20.
    node.SetDeltaOwn(node.OwnBalance() - node.OwnStartBalance());
    node.SetDeltaBalance(node.Balance() - node.StartBalance());
}

} // namespace

void EvaluationLogic::CalculateBalances(const AccountTree &roots)
{
    if (!_db) return;
    if (FileFigures *figures = FileFigures::For(_db)) {
        ApplyBalances(roots, figures->Flows());
        return;
    }
    ApplyBalances(roots, FileFigures::ScanFlows(*_db));
}

void EvaluationLogic::ApplyBalances(const AccountTree &roots, const AccountFlows &flows)
{
    for (const auto &node : roots)
        UpdateAccountBalance(*node, flows);
}

// StartBalance of this node type is the account's own opening balance, without the children's, so
// only their Balance is added to reach the total.
void EvaluationLogic::UpdateAccountBalance(AccountViewModel &node, const AccountFlows &flows)
{
    Money flow = flows.NetOf(node.Id());
    if (node.Type() == AccountTyp::Income) flow = -flow;
    const Money own = node.StartBalance() + flow;
    node.SetOwnBalance(own);
    Money total = own;
    for (const auto &child : node.Items()) {
        UpdateAccountBalance(*child, flows);
        total += child->Balance();
    }
    node.SetBalance(total);
}

PeriodKey EvaluationLogic::CreatePeriodKey(int year, int month, EvaluationPeriodMode mode)
{
    switch (mode) {
    case EvaluationPeriodMode::Quarterly:
        // Integer division groups the months by three: month 5 gives 4 / 3 + 1 = 2, month 12 gives
        // 11 / 3 + 1 = 4.
        return PeriodKey(year, (month - 1) / 3 + 1, std::nullopt);
    case EvaluationPeriodMode::Monthly:
        return PeriodKey(year, std::nullopt, month);
    default:
        return PeriodKey(year, std::nullopt, std::nullopt);
    }
}

std::vector<PeriodKey> EvaluationLogic::GetAvailablePeriods(EvaluationPeriodMode mode)
{
    if (mode == EvaluationPeriodMode::All || !_db) return {};
    return AvailablePeriods(Figures(), mode);
}

void EvaluationLogic::CalculateEvaluationData(const EvaluationTree &roots, EvaluationPeriodMode mode,
                                              const std::vector<PeriodKey> &periods)
{
    if (!_db) return;
    ApplyEvaluation(roots, Figures(), mode, periods);
}

std::vector<PeriodKey> EvaluationLogic::AvailablePeriods(const JournalFigures &figures,
                                                         EvaluationPeriodMode mode)
{
    std::vector<PeriodKey> keys;
    if (mode == EvaluationPeriodMode::All) return keys;
    for (const MonthFigures &month : figures.Months()) {
        PeriodKey key = CreatePeriodKey(month.Year, month.Month, mode);
        // Months come in ascending order, so a repeated key is always the last one.
        if (keys.empty() || !(keys.back() == key)) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void EvaluationLogic::ApplyEvaluation(const EvaluationTree &roots, const JournalFigures &figures,
                                      EvaluationPeriodMode mode, const std::vector<PeriodKey> &periods)
{
    EvaluationContext context{figures, {}, {}, {}, figures.HasTransactions()};
    auto index = std::make_shared<PeriodMap::Index>();
    if (mode != EvaluationPeriodMode::All) {
        // emplace succeeds only for a new key, so a repeated period gets no second row: the keys
        // A, B, A yield positions 0 and 1.
        for (const PeriodKey &key : periods)
            if (index->emplace(key, context.Periods.size()).second) context.Periods.push_back(key);
    }
    context.Index = index;
    const std::size_t slotCount = figures.AccountIds().size();
    context.PeriodNet.assign(context.Periods.size(), std::vector<Money>(slotCount));
    if (!context.Periods.empty()) {
        for (const MonthFigures &month : figures.Months()) {
            // Months outside the requested periods are skipped; several months can share a row, as
            // April to June do in quarterly mode.
            const auto it = index->find(CreatePeriodKey(month.Year, month.Month, mode));
            if (it == index->end()) continue;
            std::vector<Money> &net = context.PeriodNet[it->second];
            for (std::size_t s = 0; s < slotCount; ++s)
                net[s] += month.Accounts[s].Net;
        }
    }
    // The period sums are complete before the first node is written, so an overflow while adding
    // them leaves the tree untouched.
    for (const auto &node : roots)
        UpdateEvaluationBalance(*node, context);
}

// Callers check _db first, as the fallback scan dereferences it. That scan runs once and its
// result is kept for later calls.
const JournalFigures &EvaluationLogic::Figures()
{
    if (FileFigures *figures = FileFigures::For(_db)) return figures->Figures();
    if (!_ownFigures) _ownFigures = JournalFigures::Scan(*_db);
    return *_ownFigures;
}
