#pragma once

#include <optional>
#include <vector>

#include "database/AccountFlows.h"
#include "services/AccountViewModel.h"
#include "services/EvaluationViewModel.h"
#include "services/JournalFigures.h"
#include "services/PeriodKey.h"

class SQLiteDatabaseInterface;

// The balance engine: turns the journal's flows into the own and total balance of every
// account of a tree. Own balance = opening balance + what came in - what left, negated for
// income accounts (so income shows positive); total = own + the totals of all children.
// The same rule, split by calendar periods, gives the evaluation page its figures.
// Exact Money throughout; a sum beyond Money's range throws OverflowException and leaves the
// node being computed and those after it unchanged.
class EvaluationLogic
{
public:
    // Reads the figures from the file's shared aggregate (FileFigures) when one is registered
    // for it, else from one scan of its own (made at the first read and kept by this object).
    explicit EvaluationLogic(SQLiteDatabaseInterface *db) : _db(db) {}

    void CalculateBalances(const AccountTree &roots);

    // Writes OwnBalance and Balance of every node of the trees from the given flows.
    static void ApplyBalances(const AccountTree &roots, const AccountFlows &flows);
    static void UpdateAccountBalance(AccountViewModel &node, const AccountFlows &flows);

    static PeriodKey CreatePeriodKey(int year, int month, EvaluationPeriodMode mode);
    // The periods holding at least one transaction, latest first; empty for All.
    std::vector<PeriodKey> GetAvailablePeriods(EvaluationPeriodMode mode);
    void CalculateEvaluationData(const EvaluationTree &roots, EvaluationPeriodMode mode,
                                 const std::vector<PeriodKey> &periods);

    static std::vector<PeriodKey> AvailablePeriods(const JournalFigures &figures, EvaluationPeriodMode mode);
    static void ApplyEvaluation(const EvaluationTree &roots, const JournalFigures &figures,
                                EvaluationPeriodMode mode, const std::vector<PeriodKey> &periods);

private:
    const JournalFigures &Figures();

    SQLiteDatabaseInterface *_db;
    std::optional<JournalFigures> _ownFigures;
};
