#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/Money.h"

// Why a statement line is no transaction the import can propose. A line without any date or
// amount (a balance, a total, a note) is no transaction at all; the others are unreadable lines
// the user gets to see.
enum class LineProblem {
    None,
    BalanceOrTotal,
    NoDateOrAmount,
    ColumnMissing,
    DateUnreadable,
    AmountUnreadable,
    AmountMissing,
    DebitAndCredit,
    Other,
};

inline bool IsNotATransaction(LineProblem problem)
{
    return problem == LineProblem::BalanceOrTotal || problem == LineProblem::NoDateOrAmount;
}

// One statement line as read from a CSV file. A line that could not be read holds what could:
// an invalid date, or a zero amount, stands for a cell that could not be read.
struct ImportedLine
{
    int LineNumber = 0;
    QDate Date;
    Money Amount; // negative: money leaving the bank account
    QString Text;
    QString VoucherID;
    QString Recipient;
    QString RawLine; // the CSV line as read
    // Set on a line that could not be read: what was wrong, and the cells concerned.
    LineProblem Problem = LineProblem::None;
    QStringList ProblemCells;
    // Of a line that could not be read: whether the money leaves the bank account, when its
    // amount or its debit and credit cells tell.
    std::optional<bool> ReadOutflow;

    // Whether the money leaves the bank account; unknown for an unreadable line whose cells
    // do not tell.
    std::optional<bool> IsOutflow() const
    {
        return Problem == LineProblem::None ? std::optional<bool>(Amount.IsNegative()) : ReadOutflow;
    }
};
