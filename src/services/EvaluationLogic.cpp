#include "services/EvaluationLogic.h"

#include "services/FileFigures.h"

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
