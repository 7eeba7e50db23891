#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/Money.h"
#include "database/Defs.h"

class TransactionTable;

// One journal row as a value: what the page, the dialogs and their tests read of a transaction.
// The journal model does not keep these per row; it formats its cells straight from the compact
// rows through the same static helpers.
struct TransactionViewModel
{
    int Id = 0;
    QDateTime Date;
    int SourceAccountId = 0;
    int TargetAccountId = 0;
    QString SourceAccountPath;
    QString TargetAccountPath;
    QString Text;
    Money Amount;
    QString VoucherId; // null when none
    QDateTime CreationDate;
    std::optional<QDateTime> ChangeDate;

    static TransactionViewModel FromRow(const TransactionTable &table, int index);

    QString DateFormatted() const { return FormatDate(Date); }
    QString AmountFormatted() const;
    QString CreationDateFormatted() const { return FormatDate(CreationDate); }
    QString ChangeDateFormatted() const { return ChangeDate ? FormatDate(*ChangeDate) : QStringLiteral("-"); }
    RecordType GetRecordType() const { return Defs::GetRecordTyp(SourceAccountPath, TargetAccountPath); }
    QColor AmountBrush() const { return BrushForRecordType(GetRecordType()); }
    QString AmountClass() const { return ClassForRecordType(GetRecordType()); }
    QString SourceAccountDisplayName() const { return StripRoot(LocalizeAccountPath(SourceAccountPath)); }
    QString TargetAccountDisplayName() const { return StripRoot(LocalizeAccountPath(TargetAccountPath)); }
    QString ToString() const;

    static QColor NeutralBrush() { return QColor(0x28, 0x54, 0xC5); }
    static QColor IncomeBrush() { return QColor(0x28, 0xC5, 0x42); }
    static QColor ExpenseBrush() { return QColor(0xC5, 0x28, 0x28); }

    // The culture's short date with a four-digit year; an invalid date shows the minimum date.
    static QString FormatDate(const QDateTime &date);
    static QString FormatDate(const QDate &date);
    static QString LocalizeAccountPath(const QString &path);
    static QString StripRoot(const QString &path);
    static QColor GetBrushForAccountPath(const QString &path);
    static QString GetClassForAccountPath(const QString &path);
    static QColor BrushForRecordType(RecordType type);
    static QString ClassForRecordType(RecordType type);
};
