/*
 * Fills a view entry from one row of the template table and derives what the views show from its
 * two account paths. The direction of the amount comes from both paths together, while an
 * account's own colour and class come from its path alone. Everything derived is worked out on
 * each call, so it follows the fields without a refresh step. The path fields keep the stored
 * form, and localizing happens only on the way to the display.
 */
#include "services/TemplateViewModel.h"

#include "core/General.h"
#include "core/LabelValue.h"
#include "database/TemplateTable.h"

namespace {

AccountTyp TypeOfPath(const QString &path)
{
    return Defs::GetAccTypFromAccPathName(path);
}

} // namespace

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
    // The leading :: is needed: inside the class, RecordType names the method, which hides the
    // enum.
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
    // AmountBrush would give an invalid direction the neutral colour; returning none keeps such a
    // template distinct from one with a neutral direction.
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
    // Only an unset amount gives the dash; a zero is a set amount and is formatted.
    return Amount ? General::FormatMoney(*Amount) : QStringLiteral("-");
}

QString TemplateViewModel::ToString() const
{
    return LabelValue::Join(TemplateName, SourceAccountPathLocalized() + QStringLiteral(" \u2192 ") +
                                              TargetAccountPathLocalized() + QStringLiteral(" (") +
                                              AmountFormatted() + QStringLiteral(")"));
}

QString TemplateViewModel::LocalizeAccountPath(const QString &path)
{
    if (path.isEmpty()) return path;
    QStringList segments = path.split(QLatin1Char('.'));
    static const std::pair<const char *, const char *> roots[] = {{"Assets", "AccountTypeAssetParent"},
                                                                  {"Income", "AccountTypeIncomeParent"},
                                                                  {"Expenses", "AccountTypeExpenseParent"}};
    for (const auto &[root, key] : roots) {
        // The whole first segment has to match: "Income.Salary" gets a localized root, while
        // "income.Salary" and "Incomes.Salary" stay as they are.
        if (segments.first() != QLatin1String(root)) continue;
        const QString localized = General::GetResource(QString::fromLatin1(key));
        // Without a localized text the stored root stays, so the path never starts with a bare
        // dot.
        if (!localized.isEmpty()) segments.first() = localized;
        break;
    }
    return segments.join(QLatin1Char('.'));
}

QString TemplateViewModel::StripRoot(const QString &path)
{
    if (path.isEmpty()) return path;
    // "Assets.Bank.Giro" gives "Bank.Giro"; "Assets" alone stays whole, so a root account still
    // has a name to show.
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
    // Makes the same choice as GetBrushForAccountPath; change both together or class and colour
    // disagree.
    switch (TypeOfPath(path)) {
    case AccountTyp::Income:
        return QStringLiteral("income");
    case AccountTyp::Expense:
        return QStringLiteral("expense");
    default:
        return QStringLiteral("asset");
    }
}
