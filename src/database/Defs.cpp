/*
 * Derives the kind of a transaction from its two account paths. The first segment of a path gives
 * the account type, and the ordered pair of types gives the record type. Direction counts: Asset
 * to Expense is an Expense, while Expense to Asset is Invalid.
 */
#include "database/Defs.h"

AccountTyp Defs::GetAccTypFromAccPathName(const QString &accPath)
{
    if (accPath.isEmpty()) return AccountTyp::Invalid;
    const qsizetype dot = accPath.indexOf(QLatin1Char('.'));
    // "Assets.Bank" has its dot at 6, so the segment is "Assets". Without a dot, or with one at
    // position 0, the whole path is compared.
    const QStringView segment = dot > 0 ? QStringView(accPath).left(dot) : QStringView(accPath);
    if (segment.compare(AssetsAccountName, Qt::CaseInsensitive) == 0) return AccountTyp::Asset;
    if (segment.compare(IncomeAccountName, Qt::CaseInsensitive) == 0) return AccountTyp::Income;
    if (segment.compare(ExpensesAccountName, Qt::CaseInsensitive) == 0) return AccountTyp::Expense;
    return AccountTyp::Invalid;
}

RecordType Defs::GetRecordTyp(AccountTyp srcType, AccountTyp dstType)
{
    if (srcType == AccountTyp::Asset) {
        if (dstType == AccountTyp::Asset) return RecordType::Neutral;
        if (dstType == AccountTyp::Expense) return RecordType::Expense;
    } else if (srcType == AccountTyp::Income) {
        if (dstType == AccountTyp::Asset) return RecordType::Income;
        // No asset account is touched here, hence Neutral.
        if (dstType == AccountTyp::Expense) return RecordType::Neutral;
    }
    return RecordType::Invalid;
}

RecordType Defs::GetRecordTyp(const QString &strAccPathFrom, const QString &strAccPathTo)
{
    return GetRecordTyp(GetAccTypFromAccPathName(strAccPathFrom), GetAccTypFromAccPathName(strAccPathTo));
}
