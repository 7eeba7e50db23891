#include "services/TemplateViewModel.h"

#include "core/General.h"
#include "core/NumberParser.h"
#include "database/DataTable.h"
#include "database/TemplateTable.h"

namespace {

AccountTyp TypeOfPath(const QString &path)
{
    return Defs::GetAccTypFromAccPathName(path);
}

QString TextOf(const QVariant &cell)
{
    return cell.isNull() ? QStringLiteral("") : cell.toString();
}

std::optional<int> IdOf(const QVariant &cell)
{
    if (cell.isNull()) return std::nullopt;
    return cell.toInt();
}

std::optional<Money> AmountOf(const QVariant &cell)
{
    if (cell.isNull()) return std::nullopt;
    if (cell.typeId() == QMetaType::QString) return NumberParser::TryParseInvariantMoney(cell.toString());
    return Money::FromDouble(cell.toDouble());
}

} // namespace

std::vector<TemplateViewModel> TemplateViewModel::FromTable(const DataTable &table)
{
    const int id = table.ColumnIndex(QStringLiteral("TemplateId"));
    const int name = table.ColumnIndex(QStringLiteral("TemplateName"));
    const int source = table.ColumnIndex(QStringLiteral("SourceAccountID"));
    const int target = table.ColumnIndex(QStringLiteral("TargetAccountID"));
    const int text = table.ColumnIndex(QStringLiteral("Text"));
    const int amount = table.ColumnIndex(QStringLiteral("Amount"));
    const int sourcePath = table.ColumnIndex(QStringLiteral("SourceAccountPath"));
    const int targetPath = table.ColumnIndex(QStringLiteral("TargetAccountPath"));
    const int hidden = table.ColumnIndex(QStringLiteral("IsHidden"));
    std::vector<TemplateViewModel> rows;
    rows.reserve(static_cast<std::size_t>(table.RowCount()));
    for (const DataRow &dataRow : table.Rows()) {
        TemplateViewModel row;
        const QVariant idCell = dataRow.Value(id);
        row.TemplateId = idCell.isNull() ? 0 : idCell.toInt();
        row.TemplateName = TextOf(dataRow.Value(name));
        row.SourceAccountId = IdOf(dataRow.Value(source));
        row.TargetAccountId = IdOf(dataRow.Value(target));
        row.Text = TextOf(dataRow.Value(text));
        row.Amount = AmountOf(dataRow.Value(amount));
        row.SourceAccountPath = TextOf(dataRow.Value(sourcePath));
        row.TargetAccountPath = TextOf(dataRow.Value(targetPath));
        row.IsHidden = TextOf(dataRow.Value(hidden)) == QLatin1String("1");
        rows.push_back(std::move(row));
    }
    return rows;
}

TemplateViewModel TemplateViewModel::FromRow(const TemplateTable &table, int index)
{
    const TemplateRow &stored = table.Row(index);
    TemplateViewModel row;
    row.TemplateId = stored.TemplateId;
    row.TemplateName = table.Name(index);
    row.SourceAccountId = stored.SourceAccountID;
    row.TargetAccountId = stored.TargetAccountID;
    row.SourceAccountPath = table.SourceAccountPath(index);
    row.TargetAccountPath = table.TargetAccountPath(index);
    row.Text = table.Text(index);
    row.Amount = stored.AmountValue();
    row.IsHidden = stored.IsHidden;
    return row;
}

RecordType TemplateViewModel::RecordType() const
{
    return Defs::GetRecordTyp(SourceAccountPath, TargetAccountPath);
}

QColor TemplateViewModel::AmountBrush() const
{
    switch (RecordType()) {
    case ::RecordType::Expense:
        return ExpenseBrush;
    case ::RecordType::Income:
        return IncomeBrush;
    default:
        return NeutralBrush;
    }
}

std::optional<QColor> TemplateViewModel::TemplateNameBrush() const
{
    if (IsCreateNewPlaceholder || RecordType() == ::RecordType::Invalid) return std::nullopt;
    return AmountBrush();
}

QString TemplateViewModel::AmountClass() const
{
    switch (RecordType()) {
    case ::RecordType::Expense:
        return QStringLiteral("expense");
    case ::RecordType::Income:
        return QStringLiteral("income");
    default:
        return QStringLiteral("asset");
    }
}

QString TemplateViewModel::AmountFormatted() const
{
    return Amount ? General::FormatMoney(*Amount) : QStringLiteral("-");
}

QString TemplateViewModel::ToString() const
{
    return TemplateName + QStringLiteral(": ") + SourceAccountPathLocalized() + QStringLiteral(" \u2192 ") +
           TargetAccountPathLocalized() + QStringLiteral(" (") + AmountFormatted() + QStringLiteral(")");
}

QString TemplateViewModel::LocalizeAccountPath(const QString &path)
{
    if (path.isEmpty()) return path;
    QStringList segments = path.split(QLatin1Char('.'));
    static const std::pair<const char *, const char *> roots[] = {{"Assets", "AccountTypeAssetParent"},
                                                                  {"Income", "AccountTypeIncomeParent"},
                                                                  {"Expenses", "AccountTypeExpenseParent"}};
    for (const auto &[root, key] : roots) {
        if (segments.first() != QLatin1String(root)) continue;
        const QString localized = General::GetResource(QString::fromLatin1(key));
        if (!localized.isEmpty()) segments.first() = localized;
        break;
    }
    return segments.join(QLatin1Char('.'));
}

QString TemplateViewModel::StripRoot(const QString &path)
{
    if (path.isEmpty()) return path;
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

QColor TemplateViewModel::GetBrushForAccountPath(const QString &path)
{
    switch (TypeOfPath(path)) {
    case AccountTyp::Income:
        return IncomeBrush;
    case AccountTyp::Expense:
        return ExpenseBrush;
    default:
        return NeutralBrush;
    }
}

QString TemplateViewModel::GetClassForAccountPath(const QString &path)
{
    switch (TypeOfPath(path)) {
    case AccountTyp::Income:
        return QStringLiteral("income");
    case AccountTyp::Expense:
        return QStringLiteral("expense");
    default:
        return QStringLiteral("asset");
    }
}
