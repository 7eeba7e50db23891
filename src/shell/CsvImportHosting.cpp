/*
 * Shows the CSV import dialog over the main window and, for each line the import asks about, a
 * prefilled transaction panel. The import raises a request, the panel for that line is built and
 * placed, and its outcome closes it and tells the import to advance or to stop. The host keeps one
 * current import and one current transaction panel and lets the old one go before it stores a new
 * one. On teardown a panel is disconnected and its pointer cleared before it is released.
 */
#include "shell/CsvImportHosting.h"

#include <QLocale>

#include <cmath>
#include <exception>
#include <memory>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/MessageBus.h"
#include "core/NumberFormatter.h"
#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "core/Res.h"
#include "core/TextMacros.h"
#include "services/CsvImportStatus.h"
#include "shell/MainWindowViewModel.h"

namespace {

// Two decimals in the application's default locale, rounded by way of Money and not from the
// double's own digits.
QString N2(double value)
{
    return NumberFormatter::FormatNumber(NumberFormatter::ToDecimal(Money::FromDouble(value)), 2, QLocale());
}

// Runs `proceed` exactly once: with the given answer, or with `unanswered` when the last copy
// of the completion is dropped without an answer.
class Completion
{
public:
    Completion(std::function<void(bool)> proceed, bool unanswered)
        : _proceed(std::move(proceed)), _unanswered(unanswered)
    {
    }
    // Covers a dialog that drops its callback without running it. After Answer the function is
    // empty, so nothing runs twice. A destructor is noexcept, so the function must not throw when
    // it is run from here.
    ~Completion()
    {
        if (_proceed) _proceed(_unanswered);
    }
    void Answer(bool value)
    {
        if (!_proceed) return;
        // Taken out before the call, so an Answer made from within it finds nothing left to run.
        // The explicit null is needed because a moved-from std::function is not guaranteed to be
        // empty.
        auto proceed = std::move(_proceed);
        _proceed = nullptr;
        proceed(value);
    }

private:
    std::function<void(bool)> _proceed;
    bool _unanswered;
};

} // namespace

CsvImportHosting::CsvImportHosting(MainWindowViewModel *main) : ViewModelBase(main), _main(main)
{
    _cancel = Command::Create(this, [this] {
        // An open import handles the cancel through its own command; without one there is only the
        // overlay to hide.
        if (_import)
            _import->CancelCommand()->Execute();
        else
            OnCsvImportPanelCancelled();
    });
    // The dialog works on the open file's data-access object: it may not outlive the file.
    MessageBus::Current().Listen<DatabaseClosingEvent>(this, [this] {
        if (_import) OnCsvImportPanelCancelled();
    });
}

void CsvImportHosting::OpenCsvImportDialog()
{
    if (!_main->DbInterface()) return;
    _main->PrepareForModalFocus();
    _main->SetOverlayTitle(OverlayId::CsvImport, Res("ImportCsvDialogTitle"));
    CsvImportPanelViewModel *vm = nullptr;
    // The new panel is built before the old import is closed: if the constructor throws, a running
    // import stays in place and the overlay is not shown.
    try {
        vm = new CsvImportPanelViewModel(_main->DbInterface(), this);
    } catch (const LocalizedException &e) {
        _main->ShowErrorMessage(e.Message(), Res("ImportCsvDialogTitle"));
        return;
    } catch (const std::exception &e) {
        _main->ShowErrorMessage(ExceptionMessage(e), Res("ImportCsvDialogTitle"));
        return;
    }
    // This clears _import, so it has to run before the new pointer is stored.
    if (_import) OnCsvImportPanelCancelled();
    _import = vm;
    vm->SetStorageProvider(_main->GetStorageProvider());
    connect(vm, &CsvImportPanelViewModel::Cancelled, this, [this] { OnCsvImportPanelCancelled(); });
    connect(vm, &CsvImportPanelViewModel::ImportCompleted, this, [this](int n) { OnCsvImportCompleted(n); });
    connect(vm, &CsvImportPanelViewModel::TransactionRequested, this,
            [this](const ImportLineAction &action) { OnCsvImportTransactionRequested(action); });
    // Announced only once the panel has its storage provider and connections, so the view meets a
    // fully wired object.
    Raise(QStringLiteral("CsvImportPanelViewModel"));
    _main->SetOverlayVisible(OverlayId::CsvImport, true);
}

void CsvImportHosting::OnCsvImportPanelCancelled()
{
    // The line on display goes first, unsaved: after this nothing of the run can be booked.
    CloseImportTransactionPanel();
    if (_import && _import->IsImporting()) _import->StopImport();
    _main->SetOverlayVisible(OverlayId::CsvImport, false);
    if (CsvImportPanelViewModel *vm = _import) {
        // Disconnecting first keeps late signals of the dying panel away from this host, and the
        // view is told to let go of it before it is deleted.
        vm->disconnect(this);
        _import = nullptr;
        Raise(QStringLiteral("CsvImportPanelViewModel"));
        // It may be ending inside its own signal.
        vm->deleteLater();
    }
}

void CsvImportHosting::OnCsvImportCompleted(int)
{
}

void CsvImportHosting::OnCsvImportTransactionRequested(const ImportLineAction &action)
{
    SQLiteDatabaseInterface *db = _main->DbInterface();
    if (!db) return;
    // May be null; the transaction panel then opens with the plain title and without the rule
    // callback.
    CsvImportPanelViewModel *csv = _import;
    QString title = Res("NewTransaction");
    if (csv) {
        title = CompositeFormatter::Format(Res("ImportCsvTransactionTitle"),
                                           {csv->CurrentImportLine(), csv->TotalImportLines()});
        // A certain duplicate takes precedence over a potential one, so the title carries one
        // prefix at most.
        if (action.IsDuplicate || action.IsPartiallyBooked)
            title = Res("ImportCsvDuplicateDetected") + title;
        else if (action.IsPotentialDuplicate)
            title = Res("ImportCsvPotentialDuplicateDetected") + title;
    }
    // The text of an unreadable line is not used for the booking; a null text becomes an empty
    // one.
    QString text = action.TransactionText.isNull() || action.Line.Problem != LineProblem::None
                       ? QStringLiteral("")
                       : action.TransactionText;
    if (const std::optional<QString> expanded = AutoText::GetAutoText(text, action.TransactionDate))
        text = *expanded;

    // A panel left from an earlier line goes first: _transaction holds only one, and the old
    // panel's signals could advance the import a second time.
    CloseImportTransactionPanel();
    auto *vm = new TransactionPanelViewModel(db, false, -1, this);
    vm->PreFillForImport(action.TransactionDate, action.TransactionAmount, action.SourceAccountId,
                         action.TargetAccountId, text, action.VoucherID);
    // The bank side is locked only where the line tells it: an unreadable line may not.
    const std::optional<bool> outflow = action.Line.IsOutflow();
    // The direction has three states: true locks the source, false locks the target, and an unset
    // one equals neither, so both sides stay open.
    vm->SetIsSourceAccountLocked(outflow == true);
    vm->SetIsTargetAccountLocked(outflow == false);
    // A line that could not be read shows itself as it stands in the file, and why.
    const bool unreadable = action.Line.Problem != LineProblem::None;
    // A readable line shows its own text, and the transaction text only when its own is empty.
    const QString csvText = unreadable                   ? action.Line.RawLine
                            : action.Line.Text.isEmpty() ? action.TransactionText
                                                         : action.Line.Text;
    vm->SetImportLineProblem(
        unreadable ? CsvImportStatus::ProblemText(action.Line.Problem, action.Line.ProblemCells) : QString());
    vm->SetImportOriginalCsvText(csvText);
    vm->SetImportRawText(csvText.isNull() ? QStringLiteral("") : csvText);
    vm->SetImportRawLineText(action.Line.RawLine);
    vm->SetImportRecipient(action.Recipient);
    // One flag covers all three kinds of duplicate; the title alone tells a certain one from a
    // potential one.
    vm->SetImportIsDuplicate(action.IsDuplicate || action.IsPartiallyBooked || action.IsPotentialDuplicate);
    vm->SetIsImportMode(true);
    // An outflow from account 12 filters by (12, true), an inflow to it by (12, false). Without a
    // direction or an account no filter is applied. This comes before the template search below,
    // which reads the panel's list.
    if (outflow == true && action.SourceAccountId)
        vm->FilterTemplatesForImport(*action.SourceAccountId, true);
    else if (outflow == false && action.TargetAccountId)
        vm->FilterTemplatesForImport(*action.TargetAccountId, false);
    const RuleMatchResult &match = action.RuleMatch;
    if (match.Matched && match.MatchedRule) {
        vm->SetImportAutoMatchedRule(match.MatchedRule);
        // The rule's template is looked up by name, and the first real entry with that name is
        // selected. The placeholder is passed over even if its name matches, and without a match
        // nothing is selected here.
        for (const TemplateEntry &entry : vm->Templates())
            if (entry && !entry->IsCreateNewPlaceholder &&
                entry->TemplateName == match.MatchedRule->TemplateName) {
                vm->SetSelectedTemplate(entry);
                break;
            }
    }
    if (csv) {
        vm->SetApplyButtonText(CompositeFormatter::Format(
            Res("ImportCsvImportLine"), {csv->CurrentImportLine(), csv->TotalImportLines()}));
        // The callback must not keep a deleted import in use: the QPointer turns null with it, and
        // the callback then returns 0.
        const QPointer<CsvImportPanelViewModel> weak(csv);
        vm->SetCreateImportRuleCallback(
            [weak](int existingRuleId, int templateId, const QString &p1, const QString &p2,
                   const QString &p3, std::optional<double> amount, std::optional<double> tolerance) {
                return weak ? weak->CreateOrUpdateImportRule(existingRuleId, templateId, p1, p2, p3, amount,
                                                             tolerance)
                            : 0;
            });
    }
    vm->SetOkButtonText(Res("ImportCsvSkip"));
    // Only a match within the tolerance brings up the rule's amount. The line's amount goes in
    // without its sign, so -49.90 is handed on as 49.9.
    if (match.MatchedRule && match.IsToleranceMatch)
        vm->SetPreImportSaveCallback(
            ToleranceCallback(*match.MatchedRule, action.Line.Amount.Abs().ToDouble()));

    // Stored before the panel is connected and placed, so a signal raised while placing it finds
    // the panel to close.
    _transaction = vm;
    connect(vm, &TransactionPanelViewModel::TransactionOperationCompleted, this,
            [this](bool success) { OnImportTransactionCompleted(success); });
    connect(vm, &TransactionPanelViewModel::Cancelled, this, [this] { OnImportTransactionSkipped(); });
    connect(vm, &TransactionPanelViewModel::ImportCancelled, this, [this] { OnImportCancelled(); });
    // The one transaction frame shows the line; its Enter follows the import button alone.
    _main->PlaceTransactionPanel(vm, title);
}

TransactionPanelViewModel::PreImportSaveFn CsvImportHosting::ToleranceCallback(const ImportRule &rule,
                                                                               double csvAmount)
{
    const QPointer<CsvImportPanelViewModel> csv(_import);
    // The callbacks run when the user saves, after this method has returned. They therefore copy
    // the values they need and do not hold on to the rule reference.
    const int ruleId = rule.RuleId;
    // "0" means the rule's amount is left alone without asking; the empty function stands for no
    // step before saving.
    if (rule.AutoUpdateMatchAmount == QLatin1String("0")) return {};
    // "1" means the amount is updated without asking.
    if (rule.AutoUpdateMatchAmount == QLatin1String("1"))
        return [csv, ruleId, csvAmount](std::function<void(bool)> proceed) {
            if (csv) csv->UpdateRuleMatchAmount(ruleId, csvAmount);
            proceed(true);
        };
    // Any other flag value asks the user. A rule without an amount shows as zero in the question.
    const double ruleAmount = rule.MatchAmount.value_or(0.0);
    return [csv, ruleId, csvAmount, ruleAmount](std::function<void(bool)> proceed) {
        // However the message ends, the transaction dialog gets its answer.
        auto completion = std::make_shared<Completion>(std::move(proceed), false);
        OverlayDialogHelper::ShowConfirmationDialogWithCheckbox(
            Res("ImportToleranceUpdateTitle"),
            CompositeFormatter::Format(Res("ImportToleranceUpdateMessage"), {N2(ruleAmount), N2(csvAmount)}),
            Res("ImportToleranceDoNotAskAgain"), Res("Yes"), Res("No"),
            [csv, ruleId, csvAmount, completion](bool confirmed, bool remember) {
                if (csv) {
                    // With the box ticked, Yes stores "1" and No stores "0", which settles later
                    // matches without a question. Unticked, the flag stays and the next match asks
                    // again.
                    if (confirmed) csv->UpdateRuleMatchAmount(ruleId, csvAmount);
                    if (remember)
                        csv->UpdateRuleAutoUpdateFlag(ruleId,
                                                      confirmed ? QStringLiteral("1") : QStringLiteral("0"));
                }
                // True even after No: that answer concerns only the rule's amount, and the
                // transaction goes on either way.
                completion->Answer(true);
            });
    };
}

void CsvImportHosting::OnImportTransactionCompleted(bool success)
{
    // Closed before the import advances, since advancing may request the next line at once;
    // closing afterwards would take down that line's new panel.
    CloseImportTransactionPanel();
    if (_import) _import->AdvanceImport(success);
}

void CsvImportHosting::OnImportTransactionSkipped()
{
    CloseImportTransactionPanel();
    // A skip advances with false, just as an operation without success does.
    if (_import) _import->AdvanceImport(false);
}

void CsvImportHosting::OnImportCancelled()
{
    CloseImportTransactionPanel();
    // Stops the run but does not close the import dialog from here, unlike
    // OnCsvImportPanelCancelled.
    if (_import) _import->StopImport();
}

void CsvImportHosting::CloseImportTransactionPanel()
{
    TransactionPanelViewModel *vm = _transaction;
    if (!vm) return;
    // Cleared first, so a nested call returns at once; disconnecting then keeps the closing itself
    // from being taken for a skip or a cancel.
    _transaction = nullptr;
    vm->disconnect(this);
    vm->ClearTemplates();
    // The shared frame may be showing another transaction panel by now, which must stay open.
    if (_main->TransactionPanelViewModel() == vm) {
        _main->SetOverlayVisible(OverlayId::Transaction, false);
        // Disposed and released later: it may be ending inside its own signal.
        _main->DropTransactionPanel();
    }
}
