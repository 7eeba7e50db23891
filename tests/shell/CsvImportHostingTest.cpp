/*
 * Runs the CSV import through its view models alone, without a main window, and checks what
 * reaches the journal. The fixture opens a fresh data file holding a few accounts and a template
 * and writes a small statement next to it. A test then calls OpenDialog, optionally
 * SaveProfileWithRule, and Start, in that order, because each step needs the view model that the
 * one before has made. From there it answers the lines through their commands and waits until
 * Line() returns another object. The results are read from the database and from the counters of
 * the import view model.
 */
#include "shell/CsvImportHosting.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

#include "ShellFixture.h"
#include "core/General.h"
#include "core/OverlayDialogHelper.h"
#include "core/StringTables.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "import/CsvImportPanelViewModel.h"
#include "mvvm/Command.h"
#include "shell/MessagePanelHost.h"
#include "shell/MessagePanelViewModel.h"
#include "support/PostedWork.h"
#include "transactions/TransactionPanel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// Semicolons separate the cells, commas mark the decimals and the day comes first. Two lines are
// negative and the last is positive, so that a full run meets both directions of money: the bank
// as source and the bank as target.
const QByteArray Statement = "Datum;Betrag;Text\n"
                             "01.03.2024;-12,50;REWE Markt\n"
                             "02.03.2024;-40,00;Bakery\n"
                             "03.03.2024;1000,00;Salary ACME\n";

// Everything below the view models is real, including the SQLite file. Only the storage provider
// and the message host are test doubles.
class CsvImportHostingTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override
    {
        // Language and locale are fixed because the tests compare whole English sentences and
        // amounts written as 12.50.
        StringTables::LoadLanguages({QStringLiteral("en")});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        UserSettings::SetDisclaimerAcceptedVersion(1);
        const QString path = MakeDataFile(QStringLiteral("Import.quorvell"));
        vm = std::make_unique<MainWindowViewModel>(&_storage, QString(), nullptr, &_messages);
        // The helper keeps one host for the whole process, so it is set for each test here and
        // cleared again in TearDown.
        OverlayDialogHelper::SetHost(vm.get());
        vm->OpenFileByPathAsync(path);
        // Opening runs asynchronously; DbInterface() is checked and used only once it has
        // finished.
        WaitForOpen(*vm);
        // A fatal failure in SetUp keeps the test body from running, so no test starts without an
        // open database.
        ASSERT_NE(vm->DbInterface(), nullptr);
        SQLiteDatabaseInterface &db = *vm->DbInterface();
        // The returned id goes into the creation of Checking below, so this account has to come
        // first.
        const int bank = db.CreateAccount(QStringLiteral("Bank"), {}, AccountTyp::Asset, 1, false, 0);
        checking = db.CreateAccount(QStringLiteral("Checking"), {}, AccountTyp::Asset, bank, true, 0);
        food = db.CreateAccount(QStringLiteral("Food"), {}, AccountTyp::Expense, 3, true, 0);
        salary = db.CreateAccount(QStringLiteral("Salary"), {}, AccountTyp::Income, 2, true, 0);
        // Leads from Checking to Food and brings its own text. A line matched by a rule with this
        // template can therefore be saved without further input, which the tolerance tests rely
        // on.
        groceries =
            db.CreateTemplate(QStringLiteral("Groceries"), checking, food, QStringLiteral("Food"), 0, true);
        statement = HomePath(QStringLiteral("statement.csv"));
        QFile file(statement);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed by its destructor when SetUp returns, so the content is on disk
        // before a test lets the import read it.
        file.write(Statement);
    }
    // Runs before the fixture's members are destroyed, so the helper lets go of the view model
    // while it still exists.
    void TearDown() override { OverlayDialogHelper::SetHost(nullptr); }

    CsvImportHosting *Host() const { return vm->CsvImport(); }
    // Null while no import dialog is open. The helpers that dereference it need OpenDialog to have
    // succeeded first.
    CsvImportPanelViewModel *Import() const { return Host()->GetCsvImportPanelViewModel(); }
    // Null while no line is on display. The tests tell one line from the next by comparing this
    // pointer, so they keep the old one before they answer a line.
    TransactionPanelViewModel *Line() const { return Host()->GetImportTransactionPanelViewModel(); }
    bool LineShown() const { return vm->IsOverlayVisible(QStringLiteral("IsTransactionPanelVisible")); }

    // Opens the dialog over the statement; a profile (with a rule, when asked) exists before.
    void OpenDialog()
    {
        ASSERT_TRUE(vm->ImportCsvCommand()->Execute());
        ASSERT_NE(Import(), nullptr);
        Import()->SelectBankAccountById(checking);
        Import()->SetFilePath(statement);
        // The preview is built in the background after the path is set, and CanImport is
        // meaningful only when that refresh is over.
        ASSERT_TRUE(WaitUntil([this] { return !Import()->IsRefreshing(); }));
        ASSERT_TRUE(Import()->CanImport());
    }
    // Returns the id of a new rule for the text REWE with amount 12.0 and tolerance 10.0. The
    // first statement line has 12.50: near enough to match, yet different, which is what raises
    // the question of updating the rule. It uses EXPECT because the ASSERT macros return without a
    // value and so cannot stand in a function that returns an int.
    int SaveProfileWithRule(const QString &flag)
    {
        // The rule is stored under a profile id, so the profile has to be saved before the rule
        // can be created.
        Import()->SaveProfileCommand()->Execute();
        const int profile = Import()->CurrentProfileId();
        EXPECT_GT(profile, 0);
        return vm->DbInterface()->CreateImportRule(profile, QStringLiteral("REWE"), QString(), QString(),
                                                   groceries, 0, 12.0, 10.0, flag);
    }
    void Start()
    {
        ASSERT_TRUE(Import()->ImportCommand()->Execute());
        // The first line appears some time after the command returns, hence the wait.
        ASSERT_TRUE(WaitUntil([this] { return Line() != nullptr; }));
    }
    DataTable Journal() const { return vm->DbInterface()->GetAllTransactions(); }
    // Reads the rule afresh from the database, so a test sees what was stored. It needs the import
    // dialog open, since the profile id comes from there. An unknown id records a failure and
    // gives back an empty rule.
    ImportRule Rule(int ruleId) const
    {
        for (const ImportRule &r : vm->DbInterface()->GetRulesForProfile(Import()->CurrentProfileId()))
            if (r.RuleId == ruleId) return r;
        ADD_FAILURE() << "no rule " << ruleId;
        return {};
    }
    // Null when no message is on display, which is how the tests see whether a question was asked.
    MessagePanelViewModel *Message() const { return vm->GetMessagePanelHost()->MessagePanelViewModel(); }

    // The storage and message doubles are declared before vm, which holds their addresses. Members
    // are destroyed in reverse order, so vm goes first.
    FakeStorageProvider _storage;
    RecordingMessageHost _messages;
    std::unique_ptr<MainWindowViewModel> vm;
    QString statement;
    int checking = 0, food = 0, salary = 0, groceries = 0;
};

} // namespace

TEST_F(CsvImportHostingTest, EachLineIsOfferedLockedAndAnsweredBySaveSkipAndCancel)
{
    OpenDialog();
    EXPECT_EQ(vm->OverlayTitle(OverlayId::CsvImport), QStringLiteral("Import CSV Transactions"));
    Start();
    TransactionPanelViewModel *first = Line();
    EXPECT_TRUE(LineShown());
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Transaction), QStringLiteral("Import Line 1 of 3"));
    EXPECT_TRUE(first->IsImportMode());
    EXPECT_TRUE(first->IsSourceAccountLocked()); // money leaves the bank account
    EXPECT_FALSE(first->IsTargetAccountLocked());
    EXPECT_EQ(first->ApplyButtonText(), QStringLiteral("Import 1 of 3"));
    EXPECT_EQ(first->OkButtonText(), QStringLiteral("Skip"));
    EXPECT_EQ(first->ImportRawText(), QStringLiteral("REWE Markt"));
    EXPECT_EQ(first->ImportRawLineText(), QStringLiteral("01.03.2024;-12,50;REWE Markt"));
    // The statement says -12,50. The dialog shows the amount without its sign, and the direction
    // is expressed by which account is locked.
    EXPECT_EQ(first->Amount(), Money::FromCents(1250));
    // The line sits on the one transaction frame the other transaction dialogs use.
    EXPECT_EQ(vm->TransactionPanelViewModel(), first);

    // Save: the user takes the statement's text, picks the other side and imports the line.
    ASSERT_TRUE(first->CopyRawTextToTextCommand()->Execute());
    first->TargetAccountSelectorVM()->SelectAccountById(food);
    ASSERT_TRUE(first->ApplySlotCommand()->Execute());
    // The null check keeps the wait from ending at a moment when no line is on display.
    ASSERT_TRUE(WaitUntil([&] { return Line() && Line() != first; }));
    ASSERT_EQ(Journal().RowCount(), 1);
    // The whole raw line is stored as the import text, so the booked transaction can be found
    // again by it.
    EXPECT_EQ(
        vm->DbInterface()->GetTransactionsByImportText(QStringLiteral("01.03.2024;-12,50;REWE Markt")).size(),
        1u);
    EXPECT_EQ(vm->OverlayTitle(OverlayId::Transaction), QStringLiteral("Import Line 2 of 3"));

    // Skip.
    TransactionPanelViewModel *second = Line();
    ASSERT_TRUE(second->OkSlotCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return Line() && Line() != second; }));
    TransactionPanelViewModel *third = Line();
    EXPECT_FALSE(third->IsSourceAccountLocked()); // money comes in: the bank is the target
    EXPECT_TRUE(third->IsTargetAccountLocked());

    // Cancel stops the whole run; the line on display counts as skipped.
    ASSERT_TRUE(third->CancelCommand()->Execute());
    // There is no wait here: the run has to be over by the time the cancel command returns.
    EXPECT_FALSE(LineShown());
    EXPECT_EQ(Line(), nullptr);
    EXPECT_FALSE(Import()->IsImporting());
    EXPECT_EQ(Import()->ImportedCount(), 1);
    EXPECT_EQ(Import()->SkippedCount(), 2);
    EXPECT_EQ(Journal().RowCount(), 1);
    EXPECT_TRUE(Import()->ShowImportButton());
    EXPECT_EQ(vm->TransactionPanelViewModel(), nullptr);
}

// A line is booked only between two different accounts and with an amount above zero; until
// then the dialog says why and nothing reaches the journal.
TEST_F(CsvImportHostingTest, ALineIsBookedOnlyBetweenTwoAccountsWithAnAmount)
{
    OpenDialog();
    Start();
    TransactionPanelViewModel *line = Line();
    ASSERT_TRUE(line->CopyRawTextToTextCommand()->Execute());
    // The amount is negative, so the source is already locked to the bank; choosing the bank as
    // target makes both sides equal.
    line->TargetAccountSelectorVM()->SelectAccountById(checking); // the bank on both sides
    EXPECT_FALSE(line->ApplySlotCommand()->CanExecute());
    EXPECT_EQ(line->ValidationMessage(), QStringLiteral("Source and target accounts must be different."));
    line->TargetAccountSelectorVM()->SelectAccountById(food);
    // A default Money is zero, the smallest amount that must still be refused.
    line->SetAmount(Money());
    EXPECT_FALSE(line->ApplySlotCommand()->CanExecute());
    EXPECT_EQ(line->ValidationMessage(), QStringLiteral("Amount must be greater than zero."));
    // Executed although CanExecute is false: the command itself has to refuse, leaving the same
    // line on display and the journal empty.
    line->ApplySlotCommand()->Execute();
    EXPECT_EQ(Line(), line);
    EXPECT_EQ(Journal().RowCount(), 0);

    // With two accounts, a text and the amount back in place the same line can be booked, so the
    // refusals above left no trace.
    line->SetAmount(Money::FromCents(1250));
    ASSERT_TRUE(line->ApplySlotCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return Line() != line; }));
    EXPECT_EQ(Journal().RowCount(), 1);
    EXPECT_EQ(Import()->ImportedCount(), 1);
}

// The payee column travels with the line: the dialog shows it, the entered transaction keeps
// it, and a line without text is described by its payee.
TEST_F(CsvImportHostingTest, ThePayeeIsShownStoredAndStandsInForAMissingText)
{
    // Truncate replaces the statement that SetUp wrote. This happens before OpenDialog, which
    // reads the file.
    QFile file(statement);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("Datum;Betrag;Verwendungszweck;Empfänger\n"
                              "01.03.2024;-12,50;Einkauf 4711;REWE Markt\n"
                              "02.03.2024;-40,00;;Bäckerei Korn\n")
                   .toUtf8());
    // Closed by hand, because the QFile lives until the end of the test and its buffer must be on
    // disk before the dialog reads the statement.
    file.close();
    OpenDialog();
    Start();
    TransactionPanelViewModel *first = Line();
    EXPECT_EQ(first->ImportRawText(), QStringLiteral("Einkauf 4711"));
    EXPECT_EQ(first->ImportRecipient(), QStringLiteral("REWE Markt"));
    {
        // The panel works on the line's view model, so it gets a scope of its own and is gone
        // before the line is booked and replaced.
        TransactionPanel panel(first);
        const auto *shown = panel.findChild<QLabel *>(QStringLiteral("TransactionImportRecipient"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QStringLiteral("REWE Markt"));
        // Text from a statement must be shown as it stands, not interpreted as rich text.
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
        // The panel is never shown, so isVisible() would be false; isVisibleTo asks whether the
        // label would appear if the panel did.
        EXPECT_TRUE(shown->isVisibleTo(&panel));
    }
    ASSERT_TRUE(first->CopyRawTextToTextCommand()->Execute());
    first->TargetAccountSelectorVM()->SelectAccountById(food);
    ASSERT_TRUE(first->ApplySlotCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return Line() && Line() != first; }));
    const auto entered = vm->DbInterface()->GetTransactionsByImportText(
        QStringLiteral("01.03.2024;-12,50;Einkauf 4711;REWE Markt"));
    ASSERT_EQ(entered.size(), 1u);
    // Each match pairs the transaction's id with its amount; the id is used here to fetch the
    // whole row.
    const std::optional<DataRow> row = vm->DbInterface()->GetTransaction(entered.front().first);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetText(Defs::T_Recipient), QStringLiteral("REWE Markt"));

    TransactionPanelViewModel *second = Line();
    // The text cell of this row is empty, so the payee serves as the text as well.
    EXPECT_EQ(second->ImportRawText(), QStringLiteral("Bäckerei Korn"));
    EXPECT_EQ(second->ImportRecipient(), QStringLiteral("Bäckerei Korn"));
    ASSERT_TRUE(second->CancelCommand()->Execute());
}

TEST_F(CsvImportHostingTest, ClosingTheImportDialogDuringARunStopsItAndBooksNothing)
{
    OpenDialog();
    Start();
    // A QPointer turns null when its object is destroyed, so the test can watch for the deletion
    // without touching freed memory.
    const QPointer<TransactionPanelViewModel> line = Line();
    line->TargetAccountSelectorVM()->SelectAccountById(food);
    ASSERT_TRUE(line->CopyRawTextToTextCommand()->Execute());
    // The line is complete and could be saved at once. An empty journal at the end therefore shows
    // that closing dropped it, not that something was missing.
    ASSERT_TRUE(line->ApplySlotCommand()->CanExecute());
    const QPointer<CsvImportPanelViewModel> dialog = Import();

    ASSERT_TRUE(Host()->CsvImportPanelCancelCommand()->Execute());
    EXPECT_FALSE(vm->IsOverlayVisible(QStringLiteral("IsCsvImportPanelVisible")));
    EXPECT_FALSE(LineShown());
    EXPECT_EQ(Line(), nullptr);
    EXPECT_EQ(Import(), nullptr);
    // The run was stopped before the dialog went: the line on display and the rest are skipped.
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->IsImporting());
    EXPECT_EQ(dialog->SkippedCount(), 3);
    // The view models outlive the command that closes the dialog and are deleted later, which
    // leaves time to read the counters above.
    ASSERT_TRUE(WaitUntil([&] { return !line && !dialog; }));
    EXPECT_EQ(Journal().RowCount(), 0);
}

// The rule's flag has three states: "1" updates the amount without asking, "0" leaves it without
// asking, and null asks. A ticked checkbox stores the answer as the new flag.
TEST_F(CsvImportHostingTest, ToleranceMatchUpdatesTheRuleByItsFlagAndTheAnswer)
{
    // The fields yes and tick are the user's answer and are read only when the question is asked;
    // amount and storedFlag are what the rule must hold afterwards.
    struct Case
    {
        const char *name;
        QString flag;
        bool yes, tick;
        bool asked;
        double amount;
        QString storedFlag;
    };
    // For example, "unset, yes, ticked" moves the amount from 12.0 to 12.5 and the flag from null
    // to "1", so later runs would not ask. "unset, no, ticked" keeps 12.0 and stores "0".
    const Case cases[] = {
        {"1 updates silently", QStringLiteral("1"), false, false, false, 12.5, QStringLiteral("1")},
        {"1, ticked", QStringLiteral("1"), true, true, false, 12.5, QStringLiteral("1")},
        {"0 never updates", QStringLiteral("0"), true, false, false, 12.0, QStringLiteral("0")},
        {"0, ticked", QStringLiteral("0"), false, true, false, 12.0, QStringLiteral("0")},
        {"unset, yes", QString(), true, false, true, 12.5, QString()},
        {"unset, yes, ticked", QString(), true, true, true, 12.5, QStringLiteral("1")},
        {"unset, no", QString(), false, false, true, 12.0, QString()},
        {"unset, no, ticked", QString(), false, true, true, 12.0, QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenDialog();
        const int rule = SaveProfileWithRule(c.flag);
        Start();
        TransactionPanelViewModel *line = Line();
        ASSERT_TRUE(line->ImportAutoMatchedRule());
        ASSERT_TRUE(line->ApplySlotCommand()->CanExecute()) << "the rule's template fills the line";
        ASSERT_TRUE(line->ApplySlotCommand()->Execute());
        if (c.asked) {
            ASSERT_TRUE(WaitUntil([&] { return Message() != nullptr; }));
            EXPECT_EQ(Message()->Message(),
                      QStringLiteral("The rule amount (12.00) differs from the CSV amount "
                                     "(12.50). Update the rule's amount to match?"));
            // The tick is set before the button is pressed, since the button's command ends the
            // question.
            Message()->SetIsCheckboxChecked(c.tick);
            (c.yes ? Message()->OKCommand() : Message()->CancelCommand())->Execute();
        } else {
            EXPECT_EQ(Message(), nullptr);
        }
        ASSERT_TRUE(WaitUntil([&] { return Line() != line; }));
        EXPECT_EQ(Journal().RowCount(), 1) << "the line is saved whatever the answer";
        // Read before the dialog is closed below, because Rule() takes the profile id from the
        // open dialog.
        const ImportRule stored = Rule(rule);
        // Exact comparison is fine here: 12.0 and 12.5 both have an exact binary form.
        EXPECT_EQ(stored.MatchAmount, c.amount);
        EXPECT_EQ(stored.AutoUpdateMatchAmount, c.storedFlag);
        // Qt treats a null and an empty string as equal, so the comparison above cannot tell
        // "unset" from "empty". This check can.
        EXPECT_EQ(stored.AutoUpdateMatchAmount.isNull(), c.storedFlag.isNull());
        Host()->CsvImportPanelCancelCommand()->Execute();
        // Transaction and profile are removed so that the next case starts again with an empty
        // journal and without the old rule.
        vm->DbInterface()->DeleteTransaction(Journal().Rows().front().Value(Defs::T_TransactionID).toInt());
        vm->DbInterface()->DeleteImportProfile(stored.ProfileId);
        ASSERT_TRUE(WaitForPostedWork());
    }
}

TEST_F(CsvImportHostingTest, ToleranceQuestionAlwaysEnds)
{
    // Replaced by another message: the answer is "no", and the line is still saved.
    OpenDialog();
    // A null flag makes the save stop and ask, which both halves of this test need.
    const int rule = SaveProfileWithRule(QString());
    Start();
    TransactionPanelViewModel *line = Line();
    ASSERT_TRUE(line->ApplySlotCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return Message() != nullptr; }));
    EXPECT_TRUE(line->IsSavePending());
    // The new message takes the place of the question, which is thereby closed without any button
    // being pressed.
    OverlayDialogHelper::ShowWarningMessage(QStringLiteral("Something else"));
    ASSERT_TRUE(WaitUntil([&] { return Line() != line; }));
    EXPECT_EQ(Journal().RowCount(), 1);
    EXPECT_EQ(Rule(rule).MatchAmount, 12.0);

    // Dropped without an answer (the window going): the line stays unsaved and usable.
    Host()->CsvImportPanelCancelCommand()->Execute();
    vm->DbInterface()->DeleteTransaction(Journal().Rows().front().Value(Defs::T_TransactionID).toInt());
    OpenDialog(); // the saved profile is found again by its format
    Start();
    line = Line();
    ASSERT_TRUE(line->ImportAutoMatchedRule());
    ASSERT_TRUE(line->ApplySlotCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return Message() != nullptr; }));
    // Removes the panel without running either of its commands, so no answer is ever given.
    vm->GetMessagePanelHost()->SetMessagePanelViewModel(nullptr);
    // The pending state has to end even so; otherwise the line could be neither saved nor skipped.
    ASSERT_TRUE(WaitUntil([&] { return !line->IsSavePending(); }));
    EXPECT_EQ(Line(), line);
    EXPECT_EQ(Journal().RowCount(), 0);
    EXPECT_TRUE(line->ApplySlotCommand()->CanExecute());
}

// A line that cannot be read is offered as it stands in the file, with the reason in the
// session's language beside it, never the engine's English; taking its text over is possible.
TEST_F(CsvImportHostingTest, AnUnreadableLineShowsItselfAndTheReasonInTheSessionsLanguage)
{
    QFile file(statement);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Datum;Betrag;Text\n"
               "01.03.2024;-12,50;REWE Markt\n"
               "31.02.2024;-40,00;Bakery\n"
               ";1.234,56;Kontostand\n");
    file.close();
    const QLocale german(QLocale::German, QLocale::Germany);
    // Locale, string tables and cache are switched before the dialog opens, so that the reasons
    // are produced in German. They are process-wide and are put back at the end.
    QLocale::setDefault(german);
    StringTables::LoadForCulture(german);
    General::ClearResourceCache();
    OpenDialog();
    Start();
    // Skips the readable first line to get to the two that cannot be read.
    ASSERT_TRUE(Line()->OkSlotCommand()->Execute());
    struct Expected
    {
        const char *Raw;
        const char *Reason;
    };
    // The bytes are the UTF-8 form of the German quotation marks. The literal is split after the
    // opening mark because a hex escape takes in every hex digit that follows, and the 31 of the
    // date would become part of it.
    const Expected expected[] = {
        {"31.02.2024;-40,00;Bakery", "Das Datum \xe2\x80\x9e"
                                     "31.02.2024\xe2\x80\x9c passt nicht zum Datumsformat dd.MM.yyyy."},
        {";1.234,56;Kontostand", "Saldo- oder Summenzeile, keine Buchung."},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.Raw);
        TransactionPanelViewModel *line = nullptr;
        // Waits for the raw line instead of a changed pointer, so the loop needs no previous line.
        // The lambda also leaves the view model it found in the outer variable.
        ASSERT_TRUE(WaitUntil([&] {
            return (line = Line()) != nullptr && line->ImportRawLineText() == QString::fromUtf8(e.Raw);
        }));
        EXPECT_EQ(line->ImportRawText(), QString::fromUtf8(e.Raw));
        EXPECT_EQ(line->ImportLineProblem(), QString::fromUtf8(e.Reason));
        {
            // Scoped so that the panel is destroyed before the skip below replaces the line's view
            // model.
            TransactionPanel panel(line);
            const auto *raw =
                panel.findChild<QPlainTextEdit *>(QStringLiteral("TransactionImportRawTextBox"));
            const auto *reason = panel.findChild<QLabel *>(QStringLiteral("TransactionImportProblem"));
            ASSERT_TRUE(raw && reason);
            EXPECT_EQ(raw->toPlainText(), QString::fromUtf8(e.Raw));
            EXPECT_EQ(reason->text(), QString::fromUtf8(e.Reason));
            EXPECT_EQ(reason->textFormat(), Qt::PlainText);
            EXPECT_TRUE(reason->isVisibleTo(&panel));
        }
        ASSERT_TRUE(line->OkSlotCommand()->Execute());
    }
    // Skipping the last line ends the run without a cancel.
    ASSERT_TRUE(WaitUntil([this] { return !Import()->IsImporting(); }));
    EXPECT_EQ(Journal().RowCount(), 0);
    StringTables::LoadLanguages({QStringLiteral("en")});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    General::ClearResourceCache();
}
