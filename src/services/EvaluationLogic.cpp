#include "services/EvaluationLogic.h"

#include <algorithm>
#include <unordered_map>

#include "services/FileFigures.h"

namespace {

struct EvaluationContext
{
    const JournalFigures &Figures;
    const std::vector<PeriodKey> &Periods;
    // Net flow per period index and account slot.
    std::vector<std::vector<Money>> PeriodNet;
    bool HasTransactions;
};

void UpdateEvaluationBalance(EvaluationViewModel &node, const EvaluationContext &context)
{
    node.SetHasTransactionData(context.HasTransactions);
    const bool income = node.Type() == AccountTyp::Income;
    Money flow = context.Figures.Flows().NetOf(node.Id());
    if (income) flow = -flow;
    node.SetOwnBalance(node.OwnStartBalance() + flow);

    const int slot = context.Figures.SlotOf(node.Id());
    auto own = std::make_shared<EvaluationViewModel::PeriodMap>();
    std::vector<Money> childSums(context.Periods.size());
    for (std::size_t p = 0; p < context.Periods.size(); ++p) {
        Money value = slot < 0 ? Money() : context.PeriodNet[p][static_cast<std::size_t>(slot)];
        if (income) value = -value;
        own->emplace(context.Periods[p], value);
    }
    node.SetPeriodDeltaOwn(own);

    Money startSum, balanceSum;
    for (const auto &child : node.Items()) {
        UpdateEvaluationBalance(*child, context);
        balanceSum += child->Balance();
        startSum += child->StartBalance();
        for (std::size_t p = 0; p < context.Periods.size(); ++p)
            childSums[p] += child->PeriodDeltaBalanceOf(context.Periods[p]);
    }
    node.SetStartBalance(node.OwnStartBalance() + startSum);
    node.SetBalance(node.OwnBalance() + balanceSum);
    auto total = std::make_shared<EvaluationViewModel::PeriodMap>();
    for (std::size_t p = 0; p < context.Periods.size(); ++p)
        total->emplace(context.Periods[p], own->at(context.Periods[p]) + childSums[p]);
    node.SetPeriodDeltaBalance(total);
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
    static const std::vector<PeriodKey> none;
    const std::vector<PeriodKey> &used = mode == EvaluationPeriodMode::All ? none : periods;
    EvaluationContext context{figures, used, {}, figures.HasTransactions()};
    const std::size_t slotCount = figures.AccountIds().size();
    context.PeriodNet.assign(used.size(), std::vector<Money>(slotCount));
    if (!used.empty()) {
        std::unordered_map<PeriodKey, std::size_t> index;
        for (std::size_t p = 0; p < used.size(); ++p)
            index.emplace(used[p], p);
        for (const MonthFigures &month : figures.Months()) {
            const auto it = index.find(CreatePeriodKey(month.Year, month.Month, mode));
            if (it == index.end()) continue;
            std::vector<Money> &net = context.PeriodNet[it->second];
            for (std::size_t s = 0; s < slotCount; ++s)
                net[s] += month.Accounts[s].Net;
        }
    }
    for (const auto &node : roots)
        UpdateEvaluationBalance(*node, context);
}

const JournalFigures &EvaluationLogic::Figures()
{
    if (FileFigures *figures = FileFigures::For(_db)) return figures->Figures();
    if (!_ownFigures) _ownFigures = JournalFigures::Scan(*_db);
    return *_ownFigures;
}
