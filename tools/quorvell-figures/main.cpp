// quorvell-figures FILE [--password-file F]
// Prints the figures the pages compute for a data file as JSON, computed through the pages' own
// view models. Opens the file without migrating or writing it. Exit status 2 when the file
// cannot be opened, 1 on a usage error.

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/MessageBus.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "services/AccountHierarchy.h"
#include "services/EvaluationLogic.h"

namespace {

// Exactly two places, rounded half away from zero.
QString Fixed2(Money value)
{
    // A tick is a ten-thousandth here, so dividing by 100 gives hundredths: -1234.56 has ticks
    // -12345600, magnitude 12345600 and hundredths 123456, which prints as "-1234.56".
    const Money cents = value.RoundToCents();
    const std::int64_t ticks = cents.Ticks();
    // The lowest 64-bit value has no positive counterpart, so 1 is added before negating and again
    // after the cast. For -500 that is 499 + 1 = 500.
    const std::uint64_t magnitude =
        ticks < 0 ? static_cast<std::uint64_t>(-(ticks + 1)) + 1 : static_cast<std::uint64_t>(ticks);
    const std::uint64_t hundredths = magnitude / 100;
    QString text = QString::number(hundredths / 100) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    // The sign comes from the rounded ticks, so -0.004 prints as "0.00" without a minus. It is
    // added last because a whole part of 0 cannot carry it.
    if (ticks < 0) text.prepend(QLatin1Char('-'));
    return text;
}

// All the digits the value holds, at least two places.
QString Exact(Money value)
{
    QString text = value.ToInvariantString();
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) return text + QStringLiteral(".00");
    // Counts the digits after the point: "12.5" has 4 - 2 - 1 = 1 and becomes "12.50", while
    // "3.125" has three and stays as it is.
    while (text.size() - dot - 1 < 2)
        text += QLatin1Char('0');
    return text;
}

// Visits a node before its children, depth first, so one callback sees the accounts of all levels.
// An empty list ends the recursion.
void Walk(const EvaluationTree &nodes, const std::function<void(const EvaluationViewModel &)> &visit)
{
    for (const auto &node : nodes) {
        visit(*node);
        Walk(node->Items(), visit);
    }
}

// Quarter and month appear only when the key has them, so a key with neither gives just {"year":
// ...}.
QJsonObject PeriodJson(const PeriodKey &key)
{
    QJsonObject period{{QStringLiteral("year"), key.Year()}};
    if (key.Quarter()) period.insert(QStringLiteral("quarter"), *key.Quarter());
    if (key.Month()) period.insert(QStringLiteral("month"), *key.Month());
    return period;
}

// The caller picks the status, since main separates files it cannot open (2) from usage errors and
// failed calculations (1). The text goes to stderr, away from the JSON.
int Fail(const QString &message, int status)
{
    QTextStream(stderr) << message << Qt::endl;
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QGuiApplication is constructed, which is when Qt loads its platform plugin.
    // Offscreen needs no display; a value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString file, password;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--password-file") && i + 1 < args.size()) {
            QFile secret(args[++i]);
            if (!secret.open(QIODevice::ReadOnly))
                return Fail(QStringLiteral("Cannot read the password file."), 2);
            // Trimming drops the line break an editor leaves at the end of the file. White space
            // at either end is therefore never part of the password.
            password = QString::fromUtf8(secret.readAll()).trimmed();
        } else if (file.isEmpty()) {
            file = args[i];
        } else {
            return Fail(QStringLiteral("usage: quorvell-figures FILE [--password-file F]"), 1);
        }
    }
    if (file.isEmpty()) return Fail(QStringLiteral("usage: quorvell-figures FILE [--password-file F]"), 1);
    const QFileInfo info(file);
    if (!info.isFile()) return Fail(QStringLiteral("Cannot open the data file: it does not exist."), 2);

    // Both are declared outside the try block because the figures below still need the open
    // database.
    std::shared_ptr<SQLiteDatabaseConnector> connector;
    std::unique_ptr<SQLiteDatabaseInterface> db;
    try {
        connector = std::make_shared<SQLiteDatabaseConnector>(info.fileName(), info.absolutePath(), password);
        connector->Open();
        db = std::make_unique<SQLiteDatabaseInterface>(connector);
        // The result is dropped. This first query belongs to opening: if it throws, the tool ends
        // with status 2, not with the 1 of the later block.
        db->GetAllAccounts();
    } catch (const std::exception &e) {
        return Fail(QStringLiteral("Cannot open the data file: ") + QString::fromUtf8(e.what()), 2);
    }

    try {
        QJsonObject root;
        // The accounts page's balances.
        const DataTable table = db->GetAllAccounts();
        // The tree is built from the same table that the loop below goes through, and
        // CalculateBalances must run on it before any OwnBalance() is read.
        AccountTree tree = AccountHierarchy::BuildForPage(table);
        EvaluationLogic(db.get()).CalculateBalances(tree);
        QJsonObject accounts;
        // Goes through the table, not the tree, so an account without a node in the tree is still
        // listed; its own balance is then its start balance.
        for (const DataRow &row : table.Rows()) {
            const int id = static_cast<int>(row.GetInt(Defs::A_AccountID));
            const AccountViewModel *node = FindAccountById(tree, id);
            const QVariant start = row.Value(QStringLiteral("StartBalance"));
            // A null start balance counts as a default Money, not as an error.
            const Money startBalance = start.isNull() ? Money() : Money::FromDouble(start.toDouble());
            // The keys are ids as text. QJsonObject sorts them as strings, so "10" comes before
            // "2".
            accounts.insert(
                QString::number(id),
                QJsonObject{
                    {QStringLiteral("name"), row.Value(Defs::A_AccountName).toString()},
                    {QStringLiteral("type"), static_cast<int>(row.GetInt(QStringLiteral("AccountType")))},
                    {QStringLiteral("parent"),
                     static_cast<int>(row.GetInt(QStringLiteral("ParentAccountID")))},
                    {QStringLiteral("bookable"), row.GetInt(QStringLiteral("IsBookable")) != 0},
                    {QStringLiteral("start_balance"), Fixed2(startBalance)},
                    {QStringLiteral("own_balance"),
                     node ? Fixed2(node->OwnBalance()) : Fixed2(startBalance)}});
        }
        root.insert(QStringLiteral("accounts"), accounts);

        EvaluationPageViewModel evaluation;
        InOutEvalPageViewModel overview;
        // Sent only once both view models exist: their constructors are given no database, and
        // this event carries it.
        MessageBus::Current().SendMessage(DatabaseOpenedEvent(db.get()));
        // The mode is set before the tree is read. The same view model is switched to modes 1 to 3
        // further down, so the figures of mode 0 have to be collected first.
        evaluation.SetPeriodMode(0);
        QJsonObject evaluationNodes;
        // Flattens the tree: parents and children stand side by side under their ids. The "parent"
        // field of the accounts above holds the hierarchy.
        Walk(evaluation.Model()->Tree(), [&](const EvaluationViewModel &node) {
            evaluationNodes.insert(
                QString::number(node.Id()),
                QJsonObject{{QStringLiteral("own_start"), Fixed2(node.OwnStartBalance())},
                            {QStringLiteral("start"), Fixed2(node.StartBalance())},
                            {QStringLiteral("own_balance"), Fixed2(node.OwnBalance())},
                            {QStringLiteral("balance"), Fixed2(node.Balance())},
                            {QStringLiteral("delta_own"), Fixed2(node.DeltaOwn())},
                            {QStringLiteral("delta_balance"), Fixed2(node.DeltaBalance())}});
        });
        root.insert(QStringLiteral("evaluation"), QJsonObject{{QStringLiteral("accounts"), evaluationNodes}});

        QJsonObject periods;
        const std::pair<const char *, int> modes[] = {{"Yearly", 1}, {"Quarterly", 2}, {"Monthly", 3}};
        for (const auto &[name, mode] : modes) {
            // Has to come before CurrentPeriods() and Tree(), since both are read for the mode now
            // set.
            evaluation.SetPeriodMode(mode);
            const std::vector<PeriodKey> keys = evaluation.CurrentPeriods();
            QJsonArray available;
            for (const PeriodKey &key : keys)
                available.append(PeriodJson(key));
            QJsonObject byAccount;
            Walk(evaluation.Model()->Tree(), [&](const EvaluationViewModel &node) {
                QJsonArray own, total;
                // Goes through the keys in the same order as `available`, so the arrays match by
                // position: own[2] and total[2] belong to available[2]. Changing one loop means
                // changing the other.
                for (const PeriodKey &key : keys) {
                    own.append(Fixed2(node.PeriodDeltaOwnOf(key)));
                    total.append(Fixed2(node.PeriodDeltaBalanceOf(key)));
                }
                byAccount.insert(QString::number(node.Id()),
                                 QJsonObject{{QStringLiteral("own"), own}, {QStringLiteral("total"), total}});
            });
            periods.insert(QString::fromLatin1(name), QJsonObject{{QStringLiteral("available"), available},
                                                                  {QStringLiteral("accounts"), byAccount}});
        }
        root.insert(QStringLiteral("periods"), periods);

        const std::vector<MonthlyInOutData> months = InOutEvalLogic(db.get()).CalculateMonthlyData();
        // Summarizes the very months that are listed below, so the totals and the list rest on one
        // calculation.
        const InOutSummary summary = InOutEvalLogic::Summarize(months);
        // Keeps the order of the list it is given; an empty list gives an empty array.
        const auto top = [&](const std::vector<AccountAmount> &list) {
            QJsonArray entries;
            for (std::size_t i = 0; i < list.size(); ++i)
                entries.append(
                    QJsonObject{{QStringLiteral("account_id"), static_cast<qint64>(list[i].AccountId)},
                                {QStringLiteral("name"), list[i].AccountName},
                                {QStringLiteral("amount"), Fixed2(list[i].Amount)}});
            return entries;
        };
        QJsonArray monthList;
        for (const MonthlyInOutData &month : months) {
            monthList.append(QJsonObject{{QStringLiteral("year"), month.Year},
                                         {QStringLiteral("month"), month.Month},
                                         {QStringLiteral("total_income"), Fixed2(month.TotalIncome)},
                                         {QStringLiteral("total_expenses"), Fixed2(month.TotalExpenses)},
                                         {QStringLiteral("balance"), Fixed2(month.Balance())},
                                         {QStringLiteral("top_income"), top(month.TopIncomeAccounts)},
                                         {QStringLiteral("top_expenses"), top(month.TopExpenseAccounts)}});
        }
        // Totals have two places, but averages go through Exact because a division can end between
        // cents: 0.25 over two months is 0.125, which Fixed2 would turn into 0.13.
        root.insert(
            QStringLiteral("monthly_overview"),
            QJsonObject{{QStringLiteral("months"), monthList},
                        {QStringLiteral("total"),
                         QJsonObject{{QStringLiteral("total_income"), Fixed2(summary.TotalIncome)},
                                     {QStringLiteral("total_expenses"), Fixed2(summary.TotalExpenses)},
                                     {QStringLiteral("balance"), Fixed2(summary.Balance)}}},
                        {QStringLiteral("average"),
                         QJsonObject{{QStringLiteral("total_income"), Exact(summary.AverageIncome)},
                                     {QStringLiteral("total_expenses"), Exact(summary.AverageExpenses)},
                                     {QStringLiteral("balance"), Exact(summary.AverageBalance)}}}});
        // Sent while the view models and the database are all still alive; the view models go at
        // the end of this block, the database after it.
        MessageBus::Current().SendMessage(DatabaseClosedEvent());
        // Printed in one piece at the very end, so an exception in any calculation above leaves
        // standard output empty.
        std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
    } catch (const std::exception &e) {
        return Fail(QStringLiteral("Cannot read the figures: ") + QString::fromUtf8(e.what()), 1);
    }
    return 0;
}
