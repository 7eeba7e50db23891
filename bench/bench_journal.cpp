// Speed and memory of the shown journal on the reference file, and the refresh of every page
// after one saved transaction, beside a raw SQLCipher scan of the journal measured in the same run.
#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <malloc.h>

#include "accounts/AccountPageViewModel.h"
#include "core/HeapLimits.h"
#include "core/MessageBus.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseInterface.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/InOutEvalPageViewModel.h"
#include "services/FileFigures.h"
#include "support/RawBaseline.h"
#include "support/ReferenceFile.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionPageViewModel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// A figure of this process's resident memory from /proc/self/status, in bytes.
double StatusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ')[0].toDouble() * 1024.0;
    return 0;
}

// Load into the model as the page does, then the first sort by date. peak_bytes_per_transaction:
// how far the process's peak resident memory rose over that, from a trimmed heap (goal: 100);
// held_bytes_per_transaction: what the loaded rows and their order hold.
void BM_Journal_Show(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    ReferenceDb(); // its connection opened before the measuring
    double total = 0, peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        QFile refs(QStringLiteral("/proc/self/clear_refs")); // a new peak for VmHWM
        if (refs.open(QIODevice::WriteOnly)) refs.write("5");
        refs.close();
        const double before = StatusBytes("VmRSS:");
        state.ResumeTiming();
        JournalModel model;
        const double seconds = Seconds([&] {
            model.SetTable(ReferenceDb().GetTransactionRows());
            model.sort(static_cast<int>(JournalModel::Column::Date), Qt::AscendingOrder);
        });
        total += seconds;
        peak = std::max(peak, StatusBytes("VmHWM:") - before);
        bytes = model.Table().MemoryBytes() + static_cast<std::size_t>(model.rowCount()) * sizeof(int);
    }
    ReportRatio(state, total, baseline);
    const double transactions = std::max(1, Reference().Transactions);
    state.counters["peak_bytes_per_transaction"] = peak / transactions;
    state.counters["held_bytes_per_transaction"] = static_cast<double>(bytes) / transactions;
}

// A sort by the text column of the loaded journal, in the model.
void BM_Journal_Sort_Text(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    JournalModel model;
    model.SetTable(ReferenceDb().GetTransactionRows());
    double total = 0;
    bool ascending = true;
    for (auto _ : state) {
        const double seconds = Seconds([&] {
            model.sort(static_cast<int>(JournalModel::Column::Text),
                       ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        });
        ascending = !ascending;
        total += seconds;
    }
    ReportRatio(state, total, baseline);
}

// The first sort by voucher of a loaded journal, in the model: the ranks of its distinct vouchers
// are made then.
void BM_Journal_FirstSort_Voucher(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        JournalModel model;
        model.SetTable(ReferenceDb().GetTransactionRows());
        state.ResumeTiming();
        total += Seconds([&] { model.sort(static_cast<int>(JournalModel::Column::VoucherID)); });
    }
    ReportRatio(state, total, baseline);
}

int FirstBookable(const AccountSelectorViewModel &selector, AccountTyp type)
{
    for (const AccountEntry &entry : selector.FilteredParentAccountsFlat())
        if (entry->Account && entry->Account->IsBookable() && entry->Account->Type() == type)
            return entry->Id();
    return -1;
}

// The pages of one open copy of the reference file, as the window holds them.
struct OpenPages
{
    explicit OpenPages(const QString &path) : db(ReferenceFile::Open(path)), figures(&db)
    {
        MessageBus::Current().SendMessage(DatabaseOpenedEvent(&db));
        QCoreApplication::processEvents();
    }
    ~OpenPages() { MessageBus::Current().SendMessage(DatabaseClosedEvent()); }

    // Until every page took the change: the figures' coalesced refresh runs from the event loop.
    void Settle()
    {
        while (figures.IsStale())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void Report(benchmark::State &state) const
    {
        state.counters["journal_rows"] = journal.Model()->rowCount();
        state.counters["scans"] = figures.ScanCount();
    }

    SQLiteDatabaseInterface db;
    FileFigures figures;
    TransactionPageViewModel journal;
    AccountPageViewModel accounts;
    EvaluationPageViewModel evaluation;
    InOutEvalPageViewModel monthly;
};

// One transaction saved through the dialog's model, then every open page brought up to date
// (the journal takes the row; accounts, evaluation and monthly overview take the shared figures).
// Runs on a copy of the reference file, which it grows by one transaction per iteration.
// Goal: 0.05x a raw scan (no page reads the journal again).
void BM_Refresh_AfterInsert(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    const QString path = ReferenceFile::MakeCopy(Reference(), QStringLiteral("refresh"));
    {
        OpenPages pages(path);
        int source = -1, target = -1;
        {
            TransactionPanelViewModel probe(&pages.db, false, -1);
            source = FirstBookable(*probe.SourceAccountSelectorVM(), AccountTyp::Asset);
            target = FirstBookable(*probe.TargetAccountSelectorVM(), AccountTyp::Expense);
        }
        double total = 0;
        for (auto _ : state) {
            total += Seconds([&] {
                TransactionPanelViewModel dialog(&pages.db, false, -1);
                dialog.SourceAccountSelectorVM()->SelectAccountById(source);
                dialog.TargetAccountSelectorVM()->SelectAccountById(target);
                dialog.SetText(QStringLiteral("Bench"));
                dialog.SetAmount(Money::FromCents(1234));
                dialog.SetDate(QDate(2024, 6, 30));
                dialog.OKCommand()->Execute();
                pages.Settle();
            });
        }
        pages.Report(state);
        ReportRatio(state, total, baseline);
    }
    QFile::remove(path);
}

// One transaction of the shown journal edited through the dialog's model (amount and date), then
// every open page brought up to date. Goal: 0.05x a raw scan.
void BM_Refresh_AfterEdit(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    const QString path = ReferenceFile::MakeCopy(Reference(), QStringLiteral("edit"));
    {
        OpenPages pages(path);
        const int id = pages.journal.Model()->IdAt(pages.journal.Model()->rowCount() / 2);
        double total = 0;
        int cents = 100;
        for (auto _ : state) {
            total += Seconds([&] {
                TransactionPanelViewModel dialog(&pages.db, true, id);
                dialog.SetAmount(Money::FromCents(++cents));
                dialog.SetDate(dialog.Date().addDays(1));
                dialog.OKCommand()->Execute();
                pages.Settle();
            });
        }
        pages.Report(state);
        ReportRatio(state, total, baseline);
    }
    QFile::remove(path);
}

// One transaction of the shown journal deleted, then every open page brought up to date.
// Goal: 0.05x a raw scan.
void BM_Refresh_AfterDelete(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    const QString path = ReferenceFile::MakeCopy(Reference(), QStringLiteral("delete"));
    {
        OpenPages pages(path);
        double total = 0;
        int row = 0;
        for (auto _ : state) {
            row += pages.journal.Model()->rowCount() / 4;
            const int id = pages.journal.Model()->IdAt(row);
            total += Seconds([&] {
                pages.db.DeleteTransaction(id);
                pages.Settle();
            });
        }
        pages.Report(state);
        ReportRatio(state, total, baseline);
    }
    QFile::remove(path);
}

} // namespace

BENCHMARK(BM_Journal_Show)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Journal_Sort_Text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Journal_FirstSort_Voucher)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Refresh_AfterInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Refresh_AfterEdit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Refresh_AfterDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // As the program does at its start.
    HeapLimits::Apply();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
