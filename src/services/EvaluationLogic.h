#pragma once

#include "database/AccountFlows.h"
#include "services/AccountViewModel.h"

class SQLiteDatabaseInterface;

// The balance engine: turns the journal's flows into the own and total balance of every
// account of a tree. Own balance = opening balance + what came in - what left, negated for
// income accounts (so income shows positive); total = own + the totals of all children.
// Exact Money throughout; a sum beyond Money's range throws OverflowException and leaves the
// node being computed and those after it unchanged.
class EvaluationLogic
{
public:
    // Reads the flows from the file's shared figures (FileFigures) when one is registered for
    // it, else from one scan of its own.
    explicit EvaluationLogic(SQLiteDatabaseInterface *db) : _db(db) {}

    void CalculateBalances(const AccountTree &roots);

    // Writes OwnBalance and Balance of every node of the trees from the given flows.
    static void ApplyBalances(const AccountTree &roots, const AccountFlows &flows);
    static void UpdateAccountBalance(AccountViewModel &node, const AccountFlows &flows);

private:
    SQLiteDatabaseInterface *_db;
};
