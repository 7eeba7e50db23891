/*
 * Copies one row of a transaction table into a self-contained view model and turns its values into
 * display texts, colours and class names. FromRow does the copying and decodes dates that are
 * packed as decimal digits. Account paths are stored as the table gives them, and ToString
 * translates their first part only when the text is built. The static helpers keep no state, so
 * they also work on a path, date or record type without a view model.
 */
#include "transactions/TransactionViewModel.h"

#include <QLocale>
#include <QStringList>

#include "core/General.h"
#include "core/LabelValue.h"
#include "database/TransactionTable.h"

namespace {

// Splits fourteen decimal digits, yyyyMMddHHmmss, by division: 20240315143005 gives date 20240315
// and time 143005, then 2024-03-15 14:30:05. Zero or a negative value gives a null QDateTime.
QDateTime FromDbDateTime(std::int64_t value)
{
    if (value <= 0) return {};
    const auto date = static_cast<int>(value / 1000000);
    const auto time = static_cast<int>(value % 1000000);
    return QDateTime(QDate(date / 10000, date / 100 % 100, date % 100),
                     QTime(time / 10000, time / 100 % 100, time % 100));
}

} // namespace

// The index goes to the table unchecked here, so the caller must pass an existing row.
TransactionViewModel TransactionViewModel::FromRow(const TransactionTable &table, int index)
{
    const TransactionRow &row = table.Row(index);
    TransactionViewModel vm;
    vm.Id = row.TransactionID;
    const QDate date = table.DateValue(index);
    vm.Date = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    vm.SourceAccountId = row.SourceAccountID;
    vm.TargetAccountId = row.TargetAccountID;
    vm.SourceAccountPath = table.SourceAccountPath(index);
    vm.TargetAccountPath = table.TargetAccountPath(index);
    vm.Text = table.Text(index);
    vm.Amount = Money::FromTicks(row.Amount);
    vm.VoucherId = table.VoucherID(index);
    vm.CreationDate = FromDbDateTime(row.CreationDate);
    // This date has eight digits and no time, so it becomes midnight. Zero or an impossible day
    // such as 20240231 leaves ChangeDate as constructed.
    if (row.ChangeDate > 0) {
        const QDate change(row.ChangeDate / 10000, row.ChangeDate / 100 % 100, row.ChangeDate % 100);
        if (change.isValid()) vm.ChangeDate = QDateTime(change, QTime(0, 0));
    }
    return vm;
}

QString TransactionViewModel::AmountFormatted() const
{
    return General::FormatMoney(Amount);
}

QString TransactionViewModel::ToString() const
{
    return LabelValue::Join(DateFormatted(),
                            LocalizeAccountPath(SourceAccountPath) + QStringLiteral(" \u2192 ") +
                                LocalizeAccountPath(TargetAccountPath) + QStringLiteral(" (") +
                                AmountFormatted() + QStringLiteral(")"));
}

QString TransactionViewModel::FormatDate(const QDateTime &date)
{
    return FormatDate(date.date());
}

QString TransactionViewModel::FormatDate(const QDate &date)
{
    // An invalid date is shown as 1 January of year 1, not as an empty text.
    return QLocale().toString(date.isValid() ? date : QDate(1, 1, 1), General::GetLocalizedShortDateFormat());
}

// Only the first part is translated, and only for the three exact, case-sensitive root names; a
// path with another root comes back unchanged.
QString TransactionViewModel::LocalizeAccountPath(const QString &path)
{
    if (path.isEmpty()) return path;
    QStringList parts = path.split(QLatin1Char('.'));
    QString key;
    if (parts[0] == QLatin1String("Assets"))
        key = QStringLiteral("AccountTypeAssetParent");
    else if (parts[0] == QLatin1String("Income"))
        key = QStringLiteral("AccountTypeIncomeParent");
    else if (parts[0] == QLatin1String("Expenses"))
        key = QStringLiteral("AccountTypeExpenseParent");
    else
        return path;
    const QString root = General::GetResource(key);
    // A null resource keeps the stored root name, while an empty, non-null one would replace it.
    if (!root.isNull()) parts[0] = root;
    return parts.join(QLatin1Char('.'));
}

QString TransactionViewModel::StripRoot(const QString &path)
{
    if (path.isEmpty()) return path;
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    // "Assets.Bank.Giro" becomes "Bank.Giro"; a path without a dot is returned whole.
    return dot < 0 ? path : path.mid(dot + 1);
}

QColor TransactionViewModel::GetBrushForAccountPath(const QString &path)
{
    switch (Defs::GetAccTypFromAccPathName(path)) {
    case AccountTyp::Income:
        return IncomeBrush();
    case AccountTyp::Expense:
        return ExpenseBrush();
    default:
        return NeutralBrush();
    }
}

// Uses the same cases as GetBrushForAccountPath, so class and colour agree; whatever is neither
// income nor expense counts as "asset".
QString TransactionViewModel::GetClassForAccountPath(const QString &path)
{
    switch (Defs::GetAccTypFromAccPathName(path)) {
    case AccountTyp::Income:
        return QStringLiteral("income");
    case AccountTyp::Expense:
        return QStringLiteral("expense");
    default:
        return QStringLiteral("asset");
    }
}

QColor TransactionViewModel::BrushForRecordType(RecordType type)
{
    return type == RecordType::Expense  ? ExpenseBrush()
           : type == RecordType::Income ? IncomeBrush()
                                        : NeutralBrush();
}

QString TransactionViewModel::ClassForRecordType(RecordType type)
{
    return type == RecordType::Expense  ? QStringLiteral("expense")
           : type == RecordType::Income ? QStringLiteral("income")
                                        : QStringLiteral("asset");
}
