/*
 * Presents a list of import rules as a flat four-column table and builds the text of its cells.
 * The rules stay where Reset put them; sort only rearranges _order, a list of positions in _rules,
 * and lookups by row go through it in RuleAt. Both vectors must have the same length, which Reset
 * sets up and sort keeps. Cell and header texts are worked out on request, so nothing is cached
 * that could go stale.
 */
#include "import/ImportRulesTableModel.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/Money.h"
#include "core/NumberFormatter.h"

namespace {

QString N2(double value)
{
    // QLocale() is the default locale at the time of the call, so a changed default shows in the
    // next text that is built.
    return NumberFormatter::FormatNumber(NumberFormatter::ToDecimal(Money::FromDouble(value)), 2, QLocale());
}

QString Quoted(const QString &pattern)
{
    return QLatin1Char('\'') + pattern + QLatin1Char('\'');
}

} // namespace

QString ImportRulesTableModel::FormattedRule(const ImportRuleDisplayItem &rule)
{
    // The first pattern is added even when empty and then shows as a bare pair of quotes; the
    // other two appear only when they have text.
    QStringList parts{Quoted(rule.TextPattern1)};
    if (!rule.TextPattern2.isEmpty()) parts.append(Quoted(rule.TextPattern2));
    if (!rule.TextPattern3.isEmpty()) parts.append(Quoted(rule.TextPattern3));
    QString text = parts.join(QStringLiteral(" + "));
    if (!rule.MatchAmount) return text;
    const double a = *rule.MatchAmount;
    // The tolerance is a percentage, turned into a fraction here. An amount of 100 with no stored
    // tolerance gives t = 0.05 and the range 95 to 105; a stored 0 is kept, so both ends are then
    // 100.
    const double t = rule.AmountTolerancePercent.value_or(5.0) / 100.0;
    return text + QStringLiteral(" (") + N2((1.0 - t) * a) + QChar(0x2013) + N2(a * (1.0 + t)) +
           QLatin1Char(')');
}

QString ImportRulesTableModel::TemplateCell(const ImportRuleDisplayItem &rule)
{
    // The warning sign exists only in the displayed text. sort compares the plain TemplateName, so
    // orphaned rules are not grouped by it.
    return rule.IsOrphaned
               ? CompositeFormatter::Format(QString::fromUtf16(u"\u26A0 {0}"), {rule.TemplateName})
               : rule.TemplateName;
}

void ImportRulesTableModel::Reset(std::vector<ImportRuleDisplayItem> rules)
{
    beginResetModel();
    _rules = std::move(rules);
    // _order starts as 0, 1, 2 and so on, which drops any earlier sort. Pointers handed out by
    // RuleAt before the reset must not be used after it.
    _order.resize(_rules.size());
    std::iota(_order.begin(), _order.end(), 0);
    endResetModel();
}

const ImportRuleDisplayItem *ImportRulesTableModel::RuleAt(int row) const
{
    if (row < 0 || row >= rowCount()) return nullptr;
    // Sorting does not move elements of _rules, so a returned pointer still refers to the same
    // rule after a sort, though the row may differ.
    return &_rules[static_cast<std::size_t>(_order[static_cast<std::size_t>(row)])];
}

int ImportRulesTableModel::RowOfRule(int ruleId) const
{
    // Walks the rows in display order, so the answer holds only until the next sort or reset.
    for (int row = 0; row < rowCount(); ++row)
        if (RuleAt(row)->RuleId == ruleId) return row;
    return -1;
}

void ImportRulesTableModel::Retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int ImportRulesTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children: a valid parent must give 0, or views would take the table for a
    // tree.
    return parent.isValid() ? 0 : static_cast<int>(_rules.size());
}

int ImportRulesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportRulesTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which RuleAt returns null, so the check below covers it.
    const ImportRuleDisplayItem *rule = RuleAt(index.row());
    if (!rule || !index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString text;
        switch (index.column()) {
        case ProfileColumn:
            text = rule->ProfileName;
            break;
        case PriorityColumn:
            return role == Qt::DisplayRole ? QVariant(QString::number(rule->Priority)) : QVariant();
        case RuleColumn:
            text = FormattedRule(*rule);
            break;
        case TemplateColumn:
            text = TemplateCell(*rule);
            break;
        default:
            return {};
        }
        // The cell gets the raw text; escaping is only for the tool tip, which Qt may read as rich
        // text. The pre-wrap style keeps runs of spaces that rich text would fold into one.
        if (role == Qt::DisplayRole) return text;
        // Patterns come from statements: a tool tip shows them literally.
        return text.isEmpty() ? QVariant()
                              : QVariant(QStringLiteral("<div style=\"white-space: pre-wrap;\">") +
                                         text.toHtmlEscaped() + QStringLiteral("</div>"));
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (index.column() == PriorityColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

QVariant ImportRulesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Both arrays are indexed by Column, so a new column needs an entry at the same position in
    // each. The fallback is used when the resource text comes back empty.
    static const char16_t *const keys[] = {u"Profile", u"Priority", u"Rule", u"TemplateName"};
    static const char16_t *const fallbacks[] = {u"Profile", u"Priority", u"Rule", u"Template"};
    if (section < 0 || section >= ColumnCount) return {};
    const QString text = General::GetResource(QString::fromUtf16(keys[section]));
    return text.isEmpty() ? QString::fromUtf16(fallbacks[section]) : text;
}

void ImportRulesTableModel::sort(int column, Qt::SortOrder order)
{
    const auto less = [this, column](int a, int b) {
        const ImportRuleDisplayItem &x = _rules[static_cast<std::size_t>(a)];
        const ImportRuleDisplayItem &y = _rules[static_cast<std::size_t>(b)];
        switch (column) {
        case ProfileColumn:
            return QString::localeAwareCompare(x.ProfileName.toLower(), y.ProfileName.toLower()) < 0;
        case PriorityColumn:
            // Compares numbers, although the cell holds text: 9 sorts before 10.
            return x.Priority < y.Priority;
        case RuleColumn:
            return FormattedRule(x) < FormattedRule(y);
        case TemplateColumn:
            return QString::localeAwareCompare(x.TemplateName.toLower(), y.TemplateName.toLower()) < 0;
        default:
            // With no column to compare, all rules count as equal and the stable sort leaves the
            // order as it is.
            return false;
        }
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after layoutAboutToBeChanged, because views may create persistent indexes for their
    // selection in response to that signal.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldOrder = _order;
    if (order == Qt::AscendingOrder)
        std::stable_sort(_order.begin(), _order.end(), less);
    else
        std::stable_sort(_order.begin(), _order.end(), [&less](int a, int b) { return less(b, a); });
    QModelIndexList after;
    for (const QModelIndex &index : before) {
        // Follows the rule from its old row to its new one. If the order goes from 0, 1, 2 to 2,
        // 0, 1, an index on row 0 means rule 0 and moves to row 1, so selections stay with their
        // rules.
        const int rule = oldOrder[static_cast<std::size_t>(index.row())];
        const int row = static_cast<int>(std::find(_order.begin(), _order.end(), rule) - _order.begin());
        after.append(this->index(row, index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
