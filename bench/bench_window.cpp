// The program as a user drives it: the real main window (offscreen) on a copy of the reference
// file, each action started with the key, click or command its widget triggers and timed until its
// result is drawn (rows shown in the view), beside the raw SQLCipher scan of the journal measured
// in the same run (ratio_to_raw_scan).
//
// Goals on the reference file (1,000,000 transactions):
//   open: Enter in the password prompt -> journal shown     <= 1.5x, max_ui_stall_ms <= 100
//   save one edited transaction (OK)                         <= 0.05x (no full reload)
//   the same during a background reload of the journal       <= 0.05x, worst_ratio too;
//     the reload then ends as if alone (reload_ratio about 1)
//   add one transaction (Apply)                              <= 0.05x
//   filter on text (12 hits)                                 <= 0.3x
//   remove that filter                                       <= 0.1x
//   first sort by Text (right after the open)                <= 0.1x
//   every sort by a column, first and reversed               <= 0.1x each (worst_ratio too)
//   evaluation "Monthly"                                     <= 0.2x
//   an account renamed (OK in its dialog -> journal shows it) <= 0.05x
//   language switch (-> journal drawn in the language)       <= 0.05x
//   close (-> start page drawn)                              <= 100 ms
//   peak resident memory with the journal shown              <= 200 MB
//   close and open again: peak and resident memory           <= the first open's peak
// A full reload of the journal on a 100,000-row encrypted file is measured against one
// connection reading it (BM_Window_FullReload_100k: ratio_to_one_connection <= 1).
// max_ui_stall_ms is the longest gap between two ticks of a 10 ms timer on the UI thread while
// the file opens: the window repaints at least that often.
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>

#include "accounts/AccountPanelViewModel.h"
#include "controls/OverlayHost.h"
#include "core/HeapLimits.h"
#include "core/UserSettings.h"
#include "evaluation/EvaluationPageViewModel.h"
#include "evaluation/EvaluationTab.h"
#include "evaluation/EvaluationTreeModel.h"
#include "services/FileFigures.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/PlatformHooks.h"
#include "shell/StartTab.h"
#include "support/RawBaseline.h"
#include "support/ReferenceFile.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPageViewModel.h"
#include "transactions/TransactionPanelViewModel.h"
#include "transactions/TransactionTab.h"

namespace {

// Runs the event loop until `done` holds; the poll timer wakes it without spinning.
void WaitFor(const std::function<bool()> &done, const char *what = "the window", int timeoutMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.start(1);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Resident memory figures of this process from /proc, in MB.
double StatusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ')[0].toDouble() / 1024.0;
    return 0;
}

// Starts a new peak for VmHWM (Linux: "5" into clear_refs).
void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

double LoadAverage()
{
    double load = 0;
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = 0;
        std::fclose(file);
    }
    return load;
}

// Counts the longest gap between two ticks of a 10 ms timer on the UI thread.
class StallMeter
{
public:
    StallMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        _max = 0;
        _last = std::chrono::steady_clock::now();
        _timer.start(10);
    }
    double StopMs()
    {
        Tick();
        _timer.stop();
        return _max;
    }

private:
    void Tick()
    {
        const auto now = std::chrono::steady_clock::now();
        _max = std::max(_max, std::chrono::duration<double, std::milli>(now - _last).count());
        _last = now;
    }
    QTimer _timer;
    std::chrono::steady_clock::time_point _last;
    double _max = 0;
};

// The window, its file and what the benchmarks share.
struct Session
{
    QString Path;
    std::unique_ptr<MainWindow> Window;

    MainWindowViewModel *Vm() const { return Window->DataContext(); }
    QTableView *Grid() const { return Window->TransactionPage->Grid(); }
    JournalModel *Journal() const { return Vm()->TransactionViewModel()->Model(); }
    int Transactions = 0;

    // The journal is the selected page, all rows are in the view and drawn.
    bool JournalShown(int rows) const
    {
        return Vm()->IsFileOpen() && Vm()->IsTransactionTabSelected() && Grid()->isVisible() &&
               Grid()->model() == Journal() && Journal()->rowCount() == rows &&
               !Window->Host(OverlayId::PasswordInput)->isVisible();
    }
    // Work the action posted runs first, then the view paints.
    void Draw() const
    {
        QCoreApplication::processEvents();
        Grid()->viewport()->repaint();
    }
};

Session &Shared()
{
    static Session session = [] {
        Session s;
        // Named as a data file, so the window takes it.
        const QString copy = ReferenceFile::MakeCopy(Reference(), QStringLiteral("window"));
        s.Path = copy + QStringLiteral(".quorvell");
        QFile::remove(s.Path);
        if (!QFile::rename(copy, s.Path)) throw std::runtime_error("cannot name the copy");
        s.Transactions = Reference().Transactions;
        return s;
    }();
    return session;
}

// The file opened in the window until its password prompt is shown, and the password typed.
void OpenAndTypePassword(Session &s)
{
    s.Vm()->OpenFileByPathAsync(s.Path);
    WaitFor(
        [&] {
            QWidget *focus = QApplication::focusWidget();
            return s.Window->Host(OverlayId::PasswordInput)->isVisible() && focus &&
                   focus->objectName() == QLatin1String("PasswordInputBox");
        },
        "the password prompt");
    QTest::keyClicks(QApplication::focusWidget(), ReferenceFile::Password);
}

// A fresh window with the password prompt of the file shown and the password typed.
void ShowPrompt(Session &s)
{
    s.Window.reset();
    s.Window = std::make_unique<MainWindow>();
    s.Window->show();
    if (!QTest::qWaitForWindowActive(s.Window.get())) throw std::runtime_error("window not active");
    OpenAndTypePassword(s);
}

// Enter in the prompt, until the journal is shown; returns the seconds.
double PressEnterUntilShown(Session &s, StallMeter *meter, double *stallMs)
{
    const double seconds = Seconds([&] {
        if (meter) meter->Start();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        WaitFor([&] { return s.JournalShown(s.Transactions); }, "the journal");
        s.Draw();
        if (meter) *stallMs = meter->StopMs();
    });
    return seconds;
}

// The shared window with the file open and the journal shown.
Session &Opened()
{
    Session &s = Shared();
    if (!s.Window || !s.Vm()->IsFileOpen()) {
        ShowPrompt(s);
        PressEnterUntilShown(s, nullptr, nullptr);
    }
    return s;
}

void Reset(Session &s)
{
    if (s.Window && s.Vm()->IsFileOpen()) s.Vm()->CloseFile();
    s.Window.reset();
    QCoreApplication::processEvents();
}

void ReportLoad(benchmark::State &state)
{
    state.counters["load_average"] = LoadAverage();
}

void BM_Window_Open(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Shared();
    StallMeter meter;
    double total = 0, worstStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset(s);
        ShowPrompt(s);
        state.ResumeTiming();
        double stall = 0;
        total += PressEnterUntilShown(s, &meter, &stall);
        worstStall = std::max(worstStall, stall);
    }
    ReportRatio(state, total, baseline);
    state.counters["max_ui_stall_ms"] = worstStall;
    state.counters["raw_scan_ms"] = baseline * 1000;
    ReportLoad(state);
}

int FirstBookable(const AccountSelectorViewModel &selector, AccountTyp type)
{
    for (const AccountEntry &entry : selector.FilteredParentAccountsFlat())
        if (entry->Account && entry->Account->IsBookable() && entry->Account->Type() == type)
            return entry->Id();
    return -1;
}

void SelectRow(Session &s, int row)
{
    s.Grid()->setFocus();
    s.Grid()->selectionModel()->setCurrentIndex(
        s.Journal()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

// The dialog of the first row open with a new text typed; returns the row's id.
int EditFirstRow(Session &s, const QString &text)
{
    SelectRow(s, 0);
    const int id = s.Vm()->SelectedTransactionId();
    s.Vm()->EditTransactionCommand()->Execute(id);
    WaitFor(
        [&] {
            return s.Window->Host(OverlayId::Transaction)->isVisible() && s.Vm()->TransactionPanelViewModel();
        },
        "the transaction dialog");
    s.Vm()->TransactionPanelViewModel()->SetText(text);
    return id;
}

// OK in the dialog, until it is gone and the row shows the new text.
void PressOkUntilShown(Session &s, int id, const QString &text)
{
    s.Vm()->TransactionPanelViewModel()->OKCommand()->Execute();
    WaitFor(
        [&] {
            const int row = s.Journal()->RowOfId(id);
            return !s.Window->Host(OverlayId::Transaction)->isVisible() && row >= 0 &&
                   s.Journal()->index(row, static_cast<int>(JournalModel::Column::Text)).data() == text;
        },
        "the saved row");
    s.Draw();
}

void SaveFirstRow(Session &s, const QString &text)
{
    PressOkUntilShown(s, EditFirstRow(s, text), text);
}

// The first row edited in the dialog (a new text), then OK: until the dialog is gone and the row
// shows the new text.
void BM_Window_SaveEdited(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    double total = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString text = QStringLiteral("Edited %1").arg(++round);
        const int id = EditFirstRow(s, text);
        state.ResumeTiming();
        total += Seconds([&] { PressOkUntilShown(s, id, text); });
    }
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// Until the journal read again in the background (after a change without detail) is shown.
void WaitForReload(Session &s)
{
    WaitFor([&] { return !s.Vm()->TransactionViewModel()->IsReloading() && s.JournalShown(s.Transactions); },
            "the reloaded journal");
}

// The first row edited in the dialog (a new text), then OK while the journal is read again in the
// background (a third of a reload in): until the dialog is gone (goal: 0.05x a raw scan). Then
// until the reloaded journal shows the new text: reload_ratio is that time from the reload's start
// over a reload alone's (about 1 when the write leaves the read's work in place).
void BM_Window_SaveDuringReload(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    const auto startReload = [&] {
        s.Vm()->DbInterface()->NotifyTransactionChanged(TableChangeType::Refreshed);
        if (!s.Vm()->TransactionViewModel()->IsReloading()) throw std::runtime_error("no reload started");
    };
    const double alone = Seconds([&] {
        startReload();
        WaitForReload(s);
    });
    double total = 0, worst = 0, withSave = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString text = QStringLiteral("Saved during reload %1").arg(++round);
        const int id = EditFirstRow(s, text);
        QElapsedTimer reload;
        reload.start();
        startReload();
        WaitFor([&] { return reload.elapsed() >= static_cast<qint64>(alone * 1000 / 3); },
                "a third of the reload");
        state.ResumeTiming();
        const double seconds = Seconds([&] {
            s.Vm()->TransactionPanelViewModel()->OKCommand()->Execute();
            WaitFor([&] { return !s.Window->Host(OverlayId::Transaction)->isVisible(); }, "the saved dialog");
            s.Draw();
        });
        state.PauseTiming();
        total += seconds;
        worst = std::max(worst, seconds);
        WaitFor(
            [&] {
                const int row = s.Journal()->RowOfId(id);
                return !s.Vm()->TransactionViewModel()->IsReloading() && row >= 0 &&
                       s.Journal()->index(row, static_cast<int>(JournalModel::Column::Text)).data() == text;
            },
            "the reloaded journal with the saved row");
        s.Draw();
        withSave += static_cast<double>(reload.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    ReportRatio(state, total, baseline);
    state.counters["worst_ratio"] = worst / baseline;
    state.counters["reload_ratio"] = withSave / static_cast<double>(state.iterations()) / alone;
    state.counters["reload_alone_ms"] = alone * 1000;
    ReportLoad(state);
}

// A new transaction typed into the dialog, then Apply: until the journal shows one row more.
void BM_Window_AddApplied(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    s.Vm()->NewTransactionCommand()->Execute();
    WaitFor([&] {
        return s.Window->Host(OverlayId::Transaction)->isVisible() && s.Vm()->TransactionPanelViewModel();
    });
    TransactionPanelViewModel *dialog = s.Vm()->TransactionPanelViewModel();
    const int source = FirstBookable(*dialog->SourceAccountSelectorVM(), AccountTyp::Asset);
    const int target = FirstBookable(*dialog->TargetAccountSelectorVM(), AccountTyp::Expense);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dialog->SourceAccountSelectorVM()->SelectAccountById(source);
        dialog->TargetAccountSelectorVM()->SelectAccountById(target);
        dialog->SetText(QStringLiteral("Bench"));
        dialog->SetAmount(Money::FromCents(1234));
        dialog->SetDate(QDate(2024, 6, 30));
        QCoreApplication::processEvents();
        const int before = s.Journal()->rowCount();
        state.ResumeTiming();
        total += Seconds([&] {
            dialog->ApplyCommand()->Execute();
            WaitFor([&] { return s.Journal()->rowCount() == before + 1; });
            s.Draw();
        });
    }
    dialog->CancelCommand()->Execute();
    WaitFor([&] { return !s.Window->Host(OverlayId::Transaction)->isVisible(); });
    s.Transactions = s.Journal()->rowCount();
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// A text of the file with exactly `hits` transactions that no other text contains (the number
// has three digits, the words are whole), counted in the file itself: the journal of a window
// holds the same rows, as every change is saved.
QString TextWithHits(const QString &path, int hits)
{
    std::map<QByteArray, int> counts;
    {
        RawConnection raw(path);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(raw.Handle(), "SELECT Text FROM Transactions", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++counts[QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                sqlite3_column_bytes(stmt, 0))];
        sqlite3_finalize(stmt);
    }
    for (const auto &[text, count] : counts) {
        const QList<QByteArray> parts = text.split(' ');
        if (count == hits && parts.size() == 3 && parts[2].size() == 3 && !text.startsWith("Edited") &&
            !text.startsWith("Bench"))
            return QString::fromUtf8(text);
    }
    throw std::runtime_error("no text with that many hits");
}

void ApplyTextFilter(Session &s, const QString &text)
{
    s.Vm()->FilterTransactionsCommand()->Execute();
    WaitFor([&] { return s.Vm()->GetTransactionFilterPanelViewModel() != nullptr; });
    TransactionFilterPanelViewModel *filter = s.Vm()->GetTransactionFilterPanelViewModel();
    filter->SetTextFilter(text);
    QCoreApplication::processEvents();
    filter->ApplyCommand()->Execute();
}

// The filter dialog's OK with a text criterion (12 hits), and the filter command again to
// remove it: each until the view shows the rows.
void BM_Window_FilterText(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    const QString text = TextWithHits(s.Path, 12);
    const int all = s.Journal()->rowCount();
    double total = 0;
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Vm()->FilterTransactionsCommand()->Execute();
        WaitFor([&] { return s.Vm()->GetTransactionFilterPanelViewModel() != nullptr; });
        TransactionFilterPanelViewModel *filter = s.Vm()->GetTransactionFilterPanelViewModel();
        filter->SetTextFilter(text);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        total += Seconds([&] {
            filter->ApplyCommand()->Execute();
            WaitFor([&] { return s.Vm()->IsTransactionFilterActive() && s.Journal()->rowCount() < all; });
            s.Draw();
        });
        state.PauseTiming();
        hits = s.Journal()->rowCount();
        s.Vm()->FilterTransactionsCommand()->Execute();
        WaitFor([&] { return !s.Vm()->IsTransactionFilterActive() && s.Journal()->rowCount() == all; });
        state.ResumeTiming();
    }
    state.counters["hits"] = hits;
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

void BM_Window_RemoveFilter(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    const QString text = TextWithHits(s.Path, 12);
    const int all = s.Journal()->rowCount();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ApplyTextFilter(s, text);
        WaitFor([&] { return s.Vm()->IsTransactionFilterActive() && s.Journal()->rowCount() < all; });
        state.ResumeTiming();
        total += Seconds([&] {
            s.Vm()->FilterTransactionsCommand()->Execute();
            WaitFor([&] { return !s.Vm()->IsTransactionFilterActive() && s.Journal()->rowCount() == all; });
            s.Draw();
        });
    }
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// A click on the middle of a column's header.
void ClickHeader(Session &s, int column)
{
    QHeaderView *header = s.Grid()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// A click on the Text header of a freshly opened journal, until the sorted rows are drawn.
void BM_Window_FirstSortByText(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Shared();
    double total = 0;
    const int column = static_cast<int>(JournalModel::Column::Text);
    for (auto _ : state) {
        state.PauseTiming();
        Reset(s);
        ShowPrompt(s);
        PressEnterUntilShown(s, nullptr, nullptr);
        state.ResumeTiming();
        total += Seconds([&] {
            ClickHeader(s, column);
            WaitFor([&] { return s.Journal()->SortColumn() == column; }, "the sort");
            s.Draw();
        });
    }
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// A click on a column's header (first: ascending from the journal's order; reversed: the second
// click), until the sorted rows are drawn. The view shows the top of the sorted list.
void BM_Window_Sort(benchmark::State &state, JournalModel::Column column, bool reversed)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    const int section = static_cast<int>(column);
    const Qt::SortOrder wanted = reversed ? Qt::DescendingOrder : Qt::AscendingOrder;
    SelectRow(s, s.Journal()->rowCount() / 2);
    double total = 0, worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Vm()->TransactionViewModel()->ResetSort();
        if (reversed) {
            ClickHeader(s, section);
            WaitFor([&] { return s.Journal()->SortColumn() == section; }, "the sort");
        }
        s.Draw();
        state.ResumeTiming();
        const double seconds = Seconds([&] {
            ClickHeader(s, section);
            WaitFor(
                [&] {
                    return s.Journal()->SortColumn() == section &&
                           s.Journal()->SortOrderDirection() == wanted;
                },
                "the sort");
            s.Draw();
        });
        total += seconds;
        worst = std::max(worst, seconds);
        state.counters["top_row_shown"] = s.Grid()->rowAt(0) == 0 ? 1 : 0;
    }
    s.Vm()->TransactionViewModel()->ResetSort();
    ReportRatio(state, total, baseline);
    // The first click on a column that needs ranks makes them (a voucher's): the slowest one.
    state.counters["worst_ratio"] = worst / baseline;
    ReportLoad(state);
}

// An account of the journal's first row renamed in its dialog: OK until the dialog is gone and the
// journal shows the new name.
void BM_Window_AccountRename(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    const int column = static_cast<int>(JournalModel::Column::SourceAccount);
    const int account = s.Journal()->Table().Row(s.Journal()->TableRow(0)).SourceAccountID;
    double total = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("Renamed %1").arg(++round);
        s.Vm()->SetSelectedAccountId(account);
        s.Vm()->EditAccountCommand()->Execute(account);
        WaitFor([&] { return s.Vm()->GetAccountPanelViewModel() != nullptr; }, "the account dialog");
        AccountPanelViewModel *dialog = s.Vm()->GetAccountPanelViewModel();
        dialog->SetAccountName(name);
        WaitFor([&] { return dialog->CanExecuteOK(); }, "the account dialog's OK");
        state.ResumeTiming();
        total += Seconds([&] {
            if (!dialog->OKCommand()->Execute() || s.Vm()->GetAccountPanelViewModel())
                throw std::runtime_error("the account was not saved: " +
                                         dialog->ValidationMessage().toStdString());
            WaitFor(
                [&] {
                    return s.Vm()->GetAccountPanelViewModel() == nullptr &&
                           s.Journal()->index(0, column).data().toString().endsWith(name);
                },
                "the renamed account");
            s.Draw();
        });
    }
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// The language switched (German, then English again), until the journal is drawn with its
// headers in that language.
void BM_Window_LanguageSwitch(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    const int column = static_cast<int>(JournalModel::Column::Amount);
    double total = 0;
    bool german = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString code = german ? QStringLiteral("de") : QStringLiteral("en");
        const QString header = german ? QStringLiteral("Betrag") : QStringLiteral("Amount");
        german = !german;
        state.ResumeTiming();
        total += Seconds([&] {
            s.Vm()->ChangeLanguageCommand()->Execute(code);
            WaitFor([&] { return s.Journal()->headerData(column, Qt::Horizontal).toString() == header; },
                    "the language");
            s.Draw();
        });
    }
    if (!german) s.Vm()->ChangeLanguageCommand()->Execute(QStringLiteral("en"));
    QCoreApplication::processEvents();
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// The file closed with the journal shown, until the start page is drawn (goal: 100 ms).
void BM_Window_Close(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Shared();
    double total = 0, worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Opened();
        s.Draw();
        state.ResumeTiming();
        const double seconds = Seconds([&] {
            s.Vm()->CloseFileCommand()->Execute();
            WaitFor([&] { return !s.Vm()->IsFileOpen() && s.Window->StartPage->isVisible(); },
                    "the start page");
            QCoreApplication::processEvents();
            s.Window->repaint();
        });
        total += seconds;
        worst = std::max(worst, seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// The evaluation page shown, then "Monthly" chosen in the tool bar's period box, until the
// evaluation grid shows the months.
void BM_Window_EvaluationMonthly(benchmark::State &state)
{
    const double baseline = RawScanSeconds();
    Session &s = Opened();
    QComboBox *period = s.Window->Toolbar->EvaluationPeriodModeComboBox;
    QTreeView *grid = s.Window->EvaluationPage->Grid();
    EvaluationTreeModel *model = s.Vm()->EvaluationViewModel()->Model();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Vm()->SetSelectedTab(ShellTab::Evaluation);
        WaitFor([&] { return grid->isVisible() && period->isEnabled(); });
        period->setCurrentIndex(0);
        QCoreApplication::processEvents();
        const int columns = model->columnCount();
        state.ResumeTiming();
        total += Seconds([&] {
            period->setCurrentIndex(3);
            WaitFor([&] { return model->columnCount() > columns; });
            QCoreApplication::processEvents();
            grid->viewport()->repaint();
        });
        state.counters["columns"] = model->columnCount();
    }
    s.Vm()->SetSelectedTab(ShellTab::Transactions);
    ReportRatio(state, total, baseline);
    ReportLoad(state);
}

// Peak resident memory of the process from the password prompt until the journal is shown
// (peak_mb), and over a short session after it (session_peak_mb: filter, remove the filter,
// sort by text, save an edited transaction).
void BM_Window_PeakMemory(benchmark::State &state)
{
    Session &s = Shared();
    // The filter text is looked up by the benchmark, not by the program: in the file before the
    // measuring, and the benchmark's own freed memory given back.
    const QString filterText = TextWithHits(s.Path, 12);
    double peak = 0, sessionPeak = 0, resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset(s);
        malloc_trim(0);
        ShowPrompt(s);
        ResetPeakMemory();
        state.ResumeTiming();
        PressEnterUntilShown(s, nullptr, nullptr);
        state.PauseTiming();
        peak = std::max(peak, StatusMb("VmHWM:"));
        resident = StatusMb("VmRSS:");
        const int all = s.Journal()->rowCount();
        ApplyTextFilter(s, filterText);
        WaitFor([&] { return s.Vm()->IsTransactionFilterActive() && s.Journal()->rowCount() < all; });
        s.Vm()->FilterTransactionsCommand()->Execute();
        WaitFor([&] { return !s.Vm()->IsTransactionFilterActive() && s.Journal()->rowCount() == all; });
        ClickHeader(s, static_cast<int>(JournalModel::Column::Text));
        WaitFor([&] { return s.Journal()->SortColumn() == static_cast<int>(JournalModel::Column::Text); });
        SaveFirstRow(s, QStringLiteral("Session"));
        sessionPeak = std::max(sessionPeak, StatusMb("VmHWM:"));
        state.ResumeTiming();
    }
    state.counters["peak_mb"] = peak;
    state.counters["resident_mb"] = resident;
    state.counters["session_peak_mb"] = sessionPeak;
    ReportLoad(state);
}

// A change without detail (as after an import run) on a window showing a 100,000-row encrypted
// file: until the journal is shown again, read anew. The same reload with the read on one
// connection is measured in the same run (ratio_to_one_connection; goal: at most 1).
void BM_Window_FullReload_100k(benchmark::State &state)
{
    Reset(Shared());
    const ReferenceFile::Info file = ReferenceFile::Ensure(100'000);
    Session s;
    const QString copy = ReferenceFile::MakeCopy(file, QStringLiteral("reload"));
    s.Path = copy + QStringLiteral(".quorvell");
    QFile::remove(s.Path);
    if (!QFile::rename(copy, s.Path)) throw std::runtime_error("cannot name the copy");
    s.Transactions = file.Transactions;
    ShowPrompt(s);
    PressEnterUntilShown(s, nullptr, nullptr);
    StallMeter meter;
    double worstStall = 0;
    const auto reload = [&] {
        return Seconds([&] {
            meter.Start();
            s.Vm()->DbInterface()->NotifyTransactionChanged(TableChangeType::Refreshed);
            WaitFor(
                [&] {
                    return !s.Vm()->TransactionViewModel()->IsReloading() && s.JournalShown(s.Transactions);
                },
                "the reloaded journal");
            s.Draw();
            worstStall = std::max(worstStall, meter.StopMs());
        });
    };
    double total = 0, one = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SQLiteDatabaseInterface::JournalReadPlan::SetConnectionsForBenchmarks(1);
        one += reload();
        SQLiteDatabaseInterface::JournalReadPlan::SetConnectionsForBenchmarks(0);
        state.ResumeTiming();
        total += reload();
    }
    Reset(s);
    QFile::remove(s.Path);
    ReportRatio(state, total, one / static_cast<double>(state.iterations()), "ratio_to_one_connection");
    state.counters["one_connection_ms"] = one * 1000 / static_cast<double>(state.iterations());
    state.counters["max_ui_stall_ms"] = worstStall;
    ReportLoad(state);
}

// The first open's peak resident memory, then a close and a second open: the peak over the close
// and the second open, and what stays resident after it (goal: neither above the first peak).
void BM_Window_CloseReopenMemory(benchmark::State &state)
{
    Session &s = Shared();
    double first = 0, again = 0, resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset(s);
        malloc_trim(0);
        ShowPrompt(s);
        ResetPeakMemory();
        PressEnterUntilShown(s, nullptr, nullptr);
        first = StatusMb("VmHWM:");
        ResetPeakMemory();
        state.ResumeTiming();
        s.Vm()->CloseFileCommand()->Execute();
        WaitFor([&] { return !s.Vm()->IsFileOpen(); }, "the close");
        OpenAndTypePassword(s);
        PressEnterUntilShown(s, nullptr, nullptr);
        again = StatusMb("VmHWM:");
        resident = StatusMb("VmRSS:");
    }
    state.counters["first_peak_mb"] = first;
    state.counters["reopen_peak_mb"] = again;
    state.counters["reopen_resident_mb"] = resident;
    ReportLoad(state);
}

} // namespace

// First, while the process holds nothing else.
BENCHMARK(BM_Window_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Window_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_SaveEdited)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_SaveDuringReload)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_AddApplied)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_FilterText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_RemoveFilter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_FirstSortByText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_EvaluationMonthly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_AccountRename)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_LanguageSwitch)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Window_Close)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Window_CloseReopenMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Window_FullReload_100k)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // As the program does at its start.
    HeapLimits::Apply();
    // The window reads and writes settings and recent files: never in the real home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    int status = 0;
    {
        QApplication app(argc, argv);
        UserSettings::SetDisclaimerAcceptedVersion(1);
        PlatformHooks::CheckForUpdate() = [] {}; // no network
        using Column = JournalModel::Column;
        const std::pair<const char *, Column> sorts[] = {{"Amount", Column::Amount},
                                                         {"Date", Column::Date},
                                                         {"SourceAccount", Column::SourceAccount},
                                                         {"TargetAccount", Column::TargetAccount},
                                                         {"Text", Column::Text},
                                                         {"VoucherID", Column::VoucherID},
                                                         {"CreationDate", Column::CreationDate}};
        for (const auto &[name, column] : sorts)
            for (const bool reversed : {false, true})
                benchmark::RegisterBenchmark(
                    (std::string("BM_Window_Sort/") + name + (reversed ? "/reversed" : "/first")).c_str(),
                    BM_Window_Sort, column, reversed)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        Reset(Shared());
        QFile::remove(Shared().Path);
    }
    return status;
}
