/*
 * Takes the transaction dialog's view model through the import of one bank statement line, with no
 * widgets involved. A fixture helper fills in the statement data, switches import mode on, filters
 * the templates and, if the test passes a rule, selects that rule's template. The tests then run
 * the commands behind the buttons and compare signals, status text and stored rows. Requests to
 * create an import rule go to a callback that writes them into a list held by the fixture, so a
 * test can check what was asked for without a real rule being created.
 */
#include <QSignalSpy>

#include "TransactionDialogTestSupport.h"
#include "database/TransactionTable.h"

namespace {

// Selections in the copy test count into this text from zero: "CARD" is 0 to 3, "4711" is 5 to 8,
// "ACME" is 10 to 13 and "SHOP" is 15 to 18.
const QString kCsvText = QStringLiteral("CARD 4711 ACME SHOP");
// Differs from the booking text by the date and amount in front, so a test can tell which of the
// two was stored.
const QString kRawLine = QStringLiteral("2025-03-15;-42.50;CARD 4711 ACME SHOP");

// Plays the import host's part for one outgoing line from the bank account.
class ImportLineTest : public TransactionDialogTest
{
protected:
    // Without a rule the line has no target account and no text, so a test that wants to save must
    // supply both. With a rule, a template of the rule's name has to exist in the database before
    // the call.
    std::unique_ptr<TransactionPanelViewModel> OpenLine(std::optional<ImportRule> rule = std::nullopt)
    {
        auto dialog = New();
        // The statement's -42.50 goes in as plain 42.50 with the bank as source: the accounts
        // carry the direction, the amount has no sign.
        dialog->PreFillForImport(QDate(2025, 3, 15), Money::FromCents(4250), bank, std::nullopt, kCsvText,
                                 QString());
        dialog->SetIsSourceAccountLocked(true);
        dialog->SetImportOriginalCsvText(kCsvText);
        dialog->SetImportRawText(kCsvText);
        dialog->SetImportRawLineText(kRawLine);
        dialog->SetIsImportMode(true);
        // Runs before a template is selected, so the selection is made on the list already reduced
        // to this bank account.
        dialog->FilterTemplatesForImport(bank, true);
        if (rule) {
            dialog->SetImportAutoMatchedRule(rule);
            dialog->SetSelectedTemplate(Find(*dialog, rule->TemplateName));
        }
        dialog->SetApplyButtonText(QStringLiteral("Import 1 of 3"));
        dialog->SetOkButtonText(QStringLiteral("Skip"));
        // Captures the fixture, which outlives the dialogs because they are locals of the tests.
        // The last argument is not recorded.
        dialog->SetCreateImportRuleCallback([this](int existing, int templateId, const QString &p1,
                                                   const QString &p2, const QString &p3,
                                                   std::optional<double> match, std::optional<double>) {
            // A null pattern is written as "-", while an empty one would leave nothing between the
            // bars. With template 7, patterns ACME and 4711 and amount 42.5 the entry reads
            // "0|7|ACME|4711|-|42.5". The four texts go in through one arg call, so a "%1" inside
            // a pattern would not be replaced in turn.
            RuleCalls << QStringLiteral("%1|%2|%3|%4|%5|%6")
                             .arg(existing)
                             .arg(templateId)
                             .arg(p1, p2.isNull() ? QStringLiteral("-") : p2,
                                  p3.isNull() ? QStringLiteral("-") : p3,
                                  match ? QString::number(*match) : QStringLiteral("-"));
            // Stands for the new rule's id. It differs from the 5 that Rule() uses, so finding 77
            // in the dialog proves the id came from this callback.
            return 77;
        });
        return dialog;
    }

    // Grows by one entry for each callback run, across all dialogs of a test; a test that loops
    // must clear it between cases.
    QStringList RuleCalls;
};

// Leaves the second and third pattern and the match amount at their defaults. OpenLine looks the
// template up by the name given here.
ImportRule Rule(const QString &templateName, int templateId)
{
    ImportRule rule;
    rule.RuleId = 5;
    rule.TemplateId = templateId;
    rule.TemplateName = templateName;
    rule.TextPattern1 = QStringLiteral("ACME");
    return rule;
}

} // namespace

TEST_F(ImportLineTest, AMatchedLineOpensWithItsTemplateAndTheStatementAmount)
{
    // The template's own amount of 99 is there to lose: the dialog must show the statement's 42.50
    // instead.
    const int shop = _db->CreateTemplate(QStringLiteral("Shop"), bank, lunch,
                                         QStringLiteral("Groceries $$_PATTERN1_$$"), 99, true);
    _db->CreateTemplate(QStringLiteral("Cash only"), cash, lunch, QStringLiteral("x"), 0, false);
    // A source of -1 ties the template to no account, so it survives the filter for the bank.
    _db->CreateTemplate(QStringLiteral("Any source"), -1, lunch, QStringLiteral("y"), 0, false);
    auto dialog = OpenLine(Rule(QStringLiteral("Shop"), shop));

    // Templates of another bank account are gone; the hidden one is offered.
    EXPECT_EQ(Names(*dialog), (QStringList{Res("CreateNewTemplatePlaceholder"), QStringLiteral("Any source"),
                                           QStringLiteral("Shop")}));
    // The placeholder is filled with the rule's first pattern: "Groceries $$_PATTERN1_$$" becomes
    // "Groceries ACME".
    EXPECT_EQ(dialog->Text(), QStringLiteral("Groceries ACME"));
    EXPECT_EQ(dialog->Amount(), Money::FromCents(4250));
    EXPECT_EQ(Selected(dialog->SourceAccountSelectorVM()), bank);
    EXPECT_EQ(Selected(dialog->TargetAccountSelectorVM()), lunch);
    EXPECT_EQ(dialog->RuleMatchStatusText(), QStringLiteral("Rule 'ACME' matched"));
    // In import mode the OK button's slot runs Skip, and the actual import sits in the Apply slot.
    EXPECT_EQ(dialog->OkSlotCommand(), dialog->SkipCommand());
    EXPECT_EQ(dialog->ApplySlotCommand(), dialog->ApplyCommand());
}

TEST_F(ImportLineTest, StatusLineNamesThePatternsAndTheAmountRange)
{
    auto dialog = OpenLine();
    EXPECT_EQ(dialog->RuleMatchStatusText(), QStringLiteral("No rule auto-matched"));
    ImportRule rule = Rule(QStringLiteral("None"), 0);
    rule.TextPattern1 = QStringLiteral("Rent");
    // An empty pattern is left out of the status line together with its plus sign, so the first
    // and third pattern end up side by side.
    rule.TextPattern2 = QStringLiteral("");
    rule.TextPattern3 = QStringLiteral("ACME");
    // An amount without a tolerance adds no range to the status line.
    rule.MatchAmount = 500;
    dialog->SetImportAutoMatchedRule(rule);
    EXPECT_EQ(dialog->RuleMatchStatusText(), QStringLiteral("Rule 'Rent' + 'ACME' matched"));
    // 5 percent of 500 is 25, which gives the range 475.00 to 525.00.
    rule.AmountTolerancePercent = 5;
    dialog->SetImportAutoMatchedRule(rule);
    EXPECT_EQ(dialog->RuleMatchStatusText(),
              QStringLiteral("Rule 'Rent' + 'ACME' matched (475.00\u2013525.00)"));
}

// Skip and Cancel raise different signals, so the host can tell "go on with the next line" from
// "stop the import". Each must raise only its own.
TEST_F(ImportLineTest, SkipAndCancelEndTheLineWithoutSaving)
{
    auto dialog = OpenLine();
    // No text yet: importing is refused, skipping is always possible.
    EXPECT_TRUE(dialog->CanExecuteOkSlot());
    EXPECT_FALSE(dialog->ApplySlotCommand()->CanExecute());
    QSignalSpy skipped(dialog.get(), &TransactionPanelViewModel::Cancelled);
    QSignalSpy stopped(dialog.get(), &TransactionPanelViewModel::ImportCancelled);
    EXPECT_TRUE(dialog->OkSlotCommand()->Execute());
    EXPECT_EQ(skipped.count(), 1);
    EXPECT_EQ(stopped.count(), 0);
    EXPECT_TRUE(dialog->CancelCommand()->Execute());
    EXPECT_EQ(skipped.count(), 1);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(Stored(), 0);
}

TEST_F(ImportLineTest, SaveWaitsForThePreSaveAnswerAndRunsOnce)
{
    // The refused pass comes first because both passes share one database: each expects no stored
    // row before the answer, which a row saved by an earlier pass would spoil.
    for (const bool proceed : {false, true}) {
        SCOPED_TRACE(proceed);
        auto dialog = OpenLine();
        dialog->TargetAccountSelectorVM()->SelectAccountById(lunch);
        dialog->SetText(QStringLiteral("ACME"));
        // Keeps the answer functions so the test can look at the dialog while the question is
        // still open and reply later.
        std::vector<std::function<void(bool)>> asked;
        dialog->SetPreImportSaveCallback(
            [&asked](std::function<void(bool)> answer) { asked.push_back(answer); });
        QSignalSpy done(dialog.get(), &TransactionPanelViewModel::TransactionOperationCompleted);

        // Execute reports true once the question has been asked, although nothing is saved yet.
        ASSERT_TRUE(dialog->ApplySlotCommand()->Execute());
        // Enter again while the question is open: neither import nor OK runs a second time.
        EXPECT_FALSE(dialog->ApplySlotCommand()->Execute());
        EXPECT_FALSE(dialog->OKCommand()->Execute());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(Stored(), 0);

        asked[0](proceed);
        asked[0](proceed); // a second answer changes nothing
        EXPECT_EQ(done.count(), proceed ? 1 : 0);
        EXPECT_EQ(Stored(), proceed ? 1 : 0);
        // A refusal frees the command for another try; after a save it stays blocked, so the same
        // line can't be imported twice.
        EXPECT_EQ(dialog->ApplySlotCommand()->CanExecute(), !proceed);
    }
    const TransactionTable rows = _db->GetTransactionRows();
    const std::optional<DataRow> row = _db->GetTransaction(rows.Row(0).TransactionID);
    ASSERT_TRUE(row);
    // The whole statement line is stored, not just its booking text.
    EXPECT_EQ(row->GetText(QStringLiteral("ImportText")), kRawLine);
    // An import moves the remembered date as well. It is static and so outlives the dialog that
    // set it.
    EXPECT_EQ(TransactionPanelViewModel::LastCreatedDate(), QDate(2025, 3, 15));
}

// The test plays the user in the template dialog: it takes the recorded request and calls its
// completion with the saved data. A rule follows only if there is a pattern, given directly or
// found as a snippet in the template text.
TEST_F(ImportLineTest, SavedTemplateCreatesTheRuleFromItsPatternsOrSnippets)
{
    FakeDialogHost host;
    const int shop = _db->CreateTemplate(QStringLiteral("Shop"), bank, lunch, QStringLiteral("x"), 0, true);
    struct Case
    {
        const char *name;
        QString patterns[3];
        QString text;
        // The %1 is filled with the template's id when comparing, as the id is known only at run
        // time.
        const char *call; // null: no rule
        const char *status;
    };
    // In the second case "$$Shop$$" yields the pattern Shop, while "$$_PATTERN1_$$" is a
    // placeholder and yields none.
    const Case cases[] = {
        {"patterns given",
         {QStringLiteral("ACME"), QStringLiteral("4711"), QString()},
         QStringLiteral("Food"),
         "0|%1|ACME|4711|-|42.5",
         "Rule 'ACME' + '4711' matched"},
        {"snippets of the text",
         {QString(), QString(), QString()},
         QStringLiteral("$$Shop$$ $$_PATTERN1_$$"),
         "0|%1|Shop|-|-|42.5",
         "Rule 'Shop' matched"},
        {"neither",
         {QString(), QString(), QString()},
         QStringLiteral("Plain"),
         nullptr,
         "No rule auto-matched"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists outlive a single case, and the checks below expect this case's entries alone.
        RuleCalls.clear();
        host.TemplateRequests.clear();
        auto dialog = OpenLine();
        // The two leading blanks show that the comparison with the statement text ignores
        // surrounding space.
        dialog->SetText(QStringLiteral("  ") + kCsvText);
        dialog->UpdateTemplateCommand()->Execute();
        ASSERT_EQ(host.TemplateRequests.size(), 1u);
        const FakeDialogHost::TemplateRequest &request = host.TemplateRequests[0];
        // A text that only repeats the statement's is left to the template dialog.
        EXPECT_TRUE(request.Text.isNull());
        EXPECT_EQ(request.ImportRawTxt, kCsvText);
        // The statement's amount travels as the match amount for the rule, not as the template's
        // own amount, which stays zero.
        EXPECT_EQ(request.Amount, Money());
        EXPECT_EQ(request.ImportMatchAmount, 42.5);
        EXPECT_TRUE(request.IsSourceAccountLocked);

        SavedTemplateData saved;
        saved.TemplateId = shop;
        saved.TemplateName = QStringLiteral("Shop");
        saved.Text = c.text;
        saved.ImportPattern1 = c.patterns[0];
        saved.ImportPattern2 = c.patterns[1];
        saved.ImportPattern3 = c.patterns[2];
        saved.MatchAmount = 42.5;
        request.Completion(saved);
        EXPECT_EQ(dialog->SelectedTemplate()->TemplateName, QStringLiteral("Shop"));
        EXPECT_EQ(RuleCalls, c.call ? QStringList{QString::fromLatin1(c.call).arg(shop)} : QStringList());
        EXPECT_EQ(dialog->RuleMatchStatusText(), QString::fromUtf8(c.status));
        EXPECT_EQ(dialog->ImportAutoMatchedRule().has_value(), c.call != nullptr);
        if (c.call) {
            EXPECT_EQ(dialog->ImportAutoMatchedRule()->RuleId, 77);
        }
        // Selecting the saved template must not replace the statement's amount with the template's
        // 0.
        EXPECT_EQ(dialog->Amount(), Money::FromCents(4250));
    }
}

TEST_F(ImportLineTest, CopyTakesTheSelectionOrTheLastOneOrEverything)
{
    const struct
    {
        const char *name;
        // In the second case 3 to 7 is selected and then collapsed to 7 and 7, as a click does;
        // the copy still takes the four characters from 3, "D 47".
        int earlierStart, earlierEnd; // a selection made before, then cleared
        // May run backwards or past the end: 5 to 2 copies the three characters from 2, and 15 to
        // 400 is cut at the end of the text, leaving "SHOP".
        int start, end;
        QString copied;
    } cases[] = {
        {"backwards selection", 0, 0, 5, 2, kCsvText.mid(2, 3)},
        {"cleared by the click", 3, 7, 7, 7, kCsvText.mid(3, 4)},
        {"nothing ever selected", 0, 0, 0, 0, kCsvText},
        {"beyond the end", 0, 0, 15, 400, kCsvText.mid(15)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = OpenLine();
        // The bounds arrive one at a time, so the dialog briefly sees mixed pairs such as 3 and 0
        // before 3 and 7. What counts is the state after the second call.
        dialog->SetImportRawTextSelectionStart(c.earlierStart);
        dialog->SetImportRawTextSelectionEnd(c.earlierEnd);
        dialog->SetImportRawTextSelectionStart(c.start);
        dialog->SetImportRawTextSelectionEnd(c.end);
        dialog->CopyRawTextToTextCommand()->Execute();
        EXPECT_EQ(dialog->Text(), c.copied);
    }
}
