/*
 * Checks the transaction dialog's view model for entries made by hand, without any widgets:
 * validation, saving, editing and the dates it proposes. The tests set inputs through the view
 * model, run its OK or Apply command and compare messages, signals and database rows. The date of
 * the last entry saved with OK is static state shared by all dialogs, so the fixture resets it
 * before each test. The later tests tie the file to a year and check that new entries, the
 * filter's default range and the date error follow that year.
 */
#include "transactions/TransactionPanelViewModel.h"

#include <QSignalSpy>

#include "accounts/AccountsTestSupport.h"
#include "core/General.h"
#include "core/Res.h"
#include "core/StringTables.h"
#include "services/FileYear.h"
#include "transactions/JournalReadCounter.h"
#include "transactions/TransactionFilterPanelViewModel.h"

namespace {

// Each test runs on the accounts file that the base class sets up, under a fixed locale and with
// no remembered date.
class TransactionPanelTest : public AccountsFileTest
{
protected:
    void SetUp() override
    {
        // Must come before the string tables are loaded, since QLocale() returns the default set
        // here. Amounts such as "1,234.50" and the messages then don't depend on the machine's
        // language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StringTables::LoadForCulture(QLocale());
        AccountsFileTest::SetUp();
        // The date is static and would otherwise carry over from a test that ran earlier in the
        // same process.
        TransactionPanelViewModel::ResetLastCreatedDate();
    }
    std::unique_ptr<TransactionPanelViewModel> New()
    {
        // The -1 stands for no transaction: the dialog starts a new entry.
        return std::make_unique<TransactionPanelViewModel>(_db.get(), false, -1);
    }
    std::unique_ptr<TransactionPanelViewModel> Edit(int id)
    {
        return std::make_unique<TransactionPanelViewModel>(_db.get(), true, id);
    }
    // Counts the rows in the database, so it also catches a save that ran twice.
    int Transactions() { return _db->GetTransactionRows().RowCount(); }
};

} // namespace

// The message names one problem at a time, in a fixed order: source, target, text, amount. OK must
// be enabled exactly when no message is left.
TEST_F(TransactionPanelTest, ValidationChainStopsAtTheFirstFailingRule)
{
    auto dialog = New();
    EXPECT_EQ(dialog->ValidationMessage(), Res("ValidationSelectSourceAccount"));
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_FALSE(dialog->ApplyCommand()->CanExecute());
    struct Step
    {
        const char *name;
        // Applied to the state the steps before have left, so reordering the steps changes the
        // expected messages.
        std::function<void()> change;
        const char *message; // null: valid
    };
    // A plain reference lets the steps' lambdas capture the view model briefly; the dialog
    // outlives them.
    TransactionPanelViewModel &d = *dialog;
    // Account 1 is a parent account and can't be booked on. The valid amount comes back after
    // "abc" to show that a refused input leaves no lasting error, and it also sets the value
    // checked after the loop.
    const Step steps[] = {
        {"parent as source", [&] { d.SourceAccountSelectorVM()->SelectAccountById(1); },
         "ValidationSourceAccountNotBookable"},
        {"source", [&] { d.SourceAccountSelectorVM()->SelectAccountById(bank); },
         "ValidationSelectTargetAccount"},
        {"same target", [&] { d.TargetAccountSelectorVM()->SelectAccountById(bank); },
         "ValidationSourceTargetDifferent"},
        {"target", [&] { d.TargetAccountSelectorVM()->SelectAccountById(lunch); },
         "ValidationEnterTransactionDescription"},
        {"blank text", [&] { d.SetText(QStringLiteral("  ")); }, "ValidationEnterTransactionDescription"},
        {"text", [&] { d.SetText(QStringLiteral("Lunch")); }, "ValidationAmountGreaterThanZero"},
        {"three decimals", [&] { d.SetAmountText(QStringLiteral("12.345")); },
         "ValidationTooManyDecimalsError"},
        {"negative", [&] { d.SetAmountText(QStringLiteral("-3")); }, "ValidationAmountGreaterThanZero"},
        {"amount", [&] { d.SetAmountText(QStringLiteral("1,234.5")); }, nullptr},
        {"letters are refused", [&] { d.SetAmountText(QStringLiteral("abc")); },
         "ValidationInvalidAmountError"},
        {"amount again", [&] { d.SetAmountText(QStringLiteral("1,234.5")); }, nullptr},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // QString treats null and empty as equal here, so a valid state may report either.
        EXPECT_EQ(d.ValidationMessage(), s.message ? Res(s.message) : QStringLiteral(""));
        EXPECT_EQ(d.OKCommand()->CanExecute(), s.message == nullptr);
    }
    // "1,234.5" is read with the comma as thousands separator, giving 123450 cents, and is written
    // back with two decimals.
    EXPECT_EQ(d.Amount(), Money::FromCents(123450));
    EXPECT_EQ(d.AmountText(), QStringLiteral("1,234.50"));
    // A blank field means zero; the amount entered before must not linger behind it.
    d.SetAmountText(QStringLiteral(" "));
    EXPECT_EQ(d.Amount(), Money());
}

TEST_F(TransactionPanelTest, OkSavesOnceAndNewDialogsStartWithItsDate)
{
    auto dialog = New();
    dialog->SourceAccountSelectorVM()->SelectAccountById(bank);
    dialog->TargetAccountSelectorVM()->SelectAccountById(lunch);
    dialog->SetText(QStringLiteral("Lunch"));
    dialog->SetAmountText(QStringLiteral("12.50"));
    dialog->SetDate(QDate(2024, 5, 3));
    QSignalSpy done(dialog.get(), &TransactionPanelViewModel::TransactionOperationCompleted);
    EXPECT_TRUE(dialog->OKCommand()->Execute());
    EXPECT_FALSE(dialog->OKCommand()->Execute()); // Enter pressed again before the dialog closed
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(Transactions(), 1);
    const TransactionTable rows = _db->GetTransactionRows();
    // The table holds the amount in ticks, so the expected 12.50 is converted through Money before
    // comparing.
    EXPECT_EQ(rows.Row(0).Amount, Money::FromCents(1250).Ticks());
    EXPECT_TRUE(rows.VoucherID(0).isNull()); // an empty voucher is stored as null
    EXPECT_EQ(New()->Date(), QDate(2024, 5, 3));

    // Apply creates, reports the id, clears the entry and keeps the remembered date.
    auto next = New();
    // Differs from the date just saved with OK, so the checks below can tell this dialog's own
    // date from the remembered one.
    next->SetDate(QDate(2024, 6, 1));
    next->SourceAccountSelectorVM()->SelectAccountById(bank);
    next->TargetAccountSelectorVM()->SelectAccountById(cash);
    next->SetText(QStringLiteral("Move"));
    next->SetAmountText(QStringLiteral("5"));
    QSignalSpy applied(next.get(), &TransactionPanelViewModel::TransactionApplied);
    EXPECT_TRUE(next->ApplyCommand()->Execute());
    ASSERT_EQ(applied.count(), 1);
    // The signal's first argument is the new transaction's id.
    EXPECT_GT(applied.at(0).at(0).toInt(), 0);
    EXPECT_EQ(next->Text(), QStringLiteral(""));
    EXPECT_EQ(next->Amount(), Money());
    EXPECT_EQ(next->SourceAccountSelectorVM()->SelectedParentAccount(), nullptr);
    // Apply clears accounts, text and amount but leaves the date, so several entries for one day
    // can follow each other.
    EXPECT_EQ(next->Date(), QDate(2024, 6, 1));
    // Only OK moved the remembered date; the 1 June entry saved with Apply did not.
    EXPECT_EQ(New()->Date(), QDate(2024, 5, 3));
}

TEST_F(TransactionPanelTest, EditEnablesOkOnlyForChangesAndReportsAFailedSave)
{
    const int id = _db->CreateTransaction(QStringLiteral("2024-05-01"), bank, lunch, QStringLiteral("Lunch"),
                                          QStringLiteral("V1"), 7.5);
    // Declared outside the block so that the dialog outlives the counter, which is to cover its
    // construction only.
    std::unique_ptr<TransactionPanelViewModel> dialog;
    {
        // The one transaction is loaded, not the whole journal.
        JournalReadCounter counter;
        dialog = Edit(id);
        EXPECT_EQ(counter.Reads(), 0);
    }
    EXPECT_EQ(dialog->Date(), QDate(2024, 5, 1));
    EXPECT_EQ(dialog->Amount(), Money::FromCents(750));
    EXPECT_EQ(dialog->SourceAccountSelectorVM()->SelectedParentAccount()->Id(), bank);
    // OK is disabled although the message is empty: the data is valid, there is just no change to
    // save.
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_EQ(dialog->ValidationMessage(), QStringLiteral(""));
    EXPECT_FALSE(dialog->ApplyCommand()->CanExecute());
    dialog->SetVoucherId(QStringLiteral("V2"));
    EXPECT_TRUE(dialog->OKCommand()->CanExecute());
    // Putting the old value back disables OK again, so changes are judged against the loaded
    // values and not by whether a field was touched.
    dialog->SetVoucherId(QStringLiteral("V1"));
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());

    // Read-only outranks a real change: the new date neither enables OK nor shows a validation
    // hint. The change is kept and counts as soon as read-only is lifted.
    dialog->SetIsReadOnly(true);
    dialog->SetDate(QDate(2024, 5, 2));
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_FALSE(dialog->ShowValidationInfo());
    dialog->SetIsReadOnly(false);
    EXPECT_TRUE(dialog->OKCommand()->CanExecute());

    // Deleted meanwhile: the save fails visibly, nothing is reported as saved.
    _db->DeleteTransaction(id);
    QSignalSpy done(dialog.get(), &TransactionPanelViewModel::TransactionOperationCompleted);
    dialog->OKCommand()->Execute();
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(dialog->ShowValidationInfo());
    EXPECT_TRUE(dialog->ValidationMessage().startsWith(QStringLiteral("Database query failed: ")));
    // After a failed save OK is enabled again, unlike after a successful one, so the user can
    // retry.
    EXPECT_TRUE(dialog->OKCommand()->CanExecute());
}

// After a year-end close the new file lies in another year than today and than the date entered
// last: a new entry is proposed inside the file's year, and the filter's default range is the
// file's whole year (a month up to today when today lies in it), so either bound ticked alone
// lists the year.
TEST_F(TransactionPanelTest, NewEntriesAndTheFilterProposeDatesInTheFilesYear)
{
    // Read once, so that the expected dates are built from the same day throughout the test.
    const QDate today = QDate::currentDate();
    const int y = today.year();
    // addMonths moves to the last valid day where needed: one month before 31 March is the last
    // day of February.
    const QDate monthBack = today.addMonths(-1);
    struct Case
    {
        const char *name;
        int year; // 0: none
        // Whether the file restricts its dates to the year. Without it the year has no effect,
        // even if one is set.
        bool bound;
        QDate lastCreated; // null: none this run
        QDate proposed, filterMin, filterMax;
    };
    // With 2030 as the current year, a file of 2031 proposes 1 January 2031 and one of 2029
    // proposes 31 December 2029, in each case the day of the file nearest to today. A last date of
    // 17 December 2030 is outside 2031 and gives way to 1 January, while 3 March 2031 is inside
    // and is kept.
    const Case cases[] = {
        {"a file without a year: today", 0, false, {}, today, monthBack, today},
        {"a file of this year: today", y, true, {}, today, monthBack, today},
        {"a file of next year: its first day",
         y + 1,
         true,
         {},
         QDate(y + 1, 1, 1),
         QDate(y + 1, 1, 1),
         QDate(y + 1, 12, 31)},
        {"a file of last year: its last day",
         y - 1,
         true,
         {},
         QDate(y - 1, 12, 31),
         QDate(y - 1, 1, 1),
         QDate(y - 1, 12, 31)},
        {"the old year's last date stays behind", y + 1, true, QDate(y, 12, 17), QDate(y + 1, 1, 1),
         QDate(y + 1, 1, 1), QDate(y + 1, 12, 31)},
        {"a last date in the file's year is kept", y + 1, true, QDate(y + 1, 3, 3), QDate(y + 1, 3, 3),
         QDate(y + 1, 1, 1), QDate(y + 1, 12, 31)},
        {"a year without the constraint binds nothing", y + 1, false, {}, today, monthBack, today},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case would start with the date an earlier case saved.
        TransactionPanelViewModel::ResetLastCreatedDate();
        // A default-constructed QDate is invalid and marks the cases with no earlier entry.
        if (c.lastCreated.isValid()) {
            // Entered with OK in the file before (here: the same file, still of that date's year).
            _db->ChangeGeneral(QStringLiteral("me"), QString(), c.lastCreated.year(), true,
                               QStringLiteral("EUR"), false);
            // The entry has to be complete and pass validation, because the date is remembered
            // only when OK saves it.
            auto before = New();
            before->SetDate(c.lastCreated);
            before->SourceAccountSelectorVM()->SelectAccountById(bank);
            before->TargetAccountSelectorVM()->SelectAccountById(lunch);
            before->SetText(QStringLiteral("Lunch"));
            before->SetAmountText(QStringLiteral("8"));
            ASSERT_TRUE(before->OKCommand()->Execute());
            // Leaves the file empty, so row 0 is again the case's own entry the next time round.
            // The remembered date stays.
            _db->DeleteTransaction(_db->GetTransactionRows().Row(0).TransactionID);
        }
        // Changes the year after the date was remembered, which is the situation following a
        // year-end close.
        _db->ChangeGeneral(QStringLiteral("me"), QString(), c.year, c.bound, QStringLiteral("EUR"), false);
        auto dialog = New();
        EXPECT_EQ(dialog->Date(), c.proposed);
        // The proposal must itself pass the year check, otherwise a fresh dialog would open with
        // an error.
        EXPECT_TRUE(dialog->DateError().isEmpty());
        EXPECT_EQ(dialog->ValidationMessage(), Res("ValidationSelectSourceAccount")) << "not the date";

        TransactionFilterPanelViewModel filter;
        filter.SetBoundYear(FileYear::BoundYear(*_db));
        EXPECT_EQ(filter.DateMin(), c.filterMin);
        EXPECT_EQ(filter.DateMax(), c.filterMax);
        // Moves the lower bound well away from the default, so that the reset has something to
        // undo.
        filter.SetDateMin(QDate(2001, 1, 1));
        filter.ResetFilter();
        EXPECT_EQ(filter.DateMin(), c.filterMin) << "reset to the same range";
        EXPECT_EQ(filter.DateMax(), c.filterMax);
        // The lower bound stays unticked; the criteria must still carry the file's own upper date.
        filter.SetUseDateMax(true);
        EXPECT_EQ(filter.GetFilterCriteria().DateMax, c.filterMax) << "the upper bound ticked alone";
    }
}

// A date that blocks OK says so first: the date field's reason is the one the (i) shows, even
// while accounts are still missing; fixed, the next missing input is named.
TEST_F(TransactionPanelTest, ADateOutsideTheYearIsTheReasonShownFirst)
{
    // Next year, so that today's date can't satisfy the file's year by chance.
    const int year = QDate::currentDate().year() + 1;
    _db->ChangeGeneral(QStringLiteral("me"), QString(), year, true, QStringLiteral("EUR"), false);
    auto dialog = New();
    // Attached before the date changes, since a spy records only signals sent after its creation.
    QSignalSpy changes(dialog.get(), &ViewModelBase::propertyChanged);
    dialog->SetDate(QDate(year - 1, 12, 17));
    const QString reason = dialog->DateError();
    // The message has to name the file's year, not merely say that the date is wrong.
    EXPECT_TRUE(reason.contains(QString::number(year))) << reason.toStdString();
    EXPECT_EQ(dialog->ValidationMessage(), reason);
    EXPECT_TRUE(dialog->ShowValidationInfo());
    // Other properties may be announced too; one signal carrying exactly this name is enough for
    // the field to refresh its error.
    EXPECT_TRUE(changes.contains(QList<QVariant>{QVariant(QStringLiteral("DateError"))}));

    // The date is still outside the year here, so this also shows that unreadable text takes
    // precedence over the year check.
    dialog->SetDateTextValid(false);
    EXPECT_EQ(dialog->DateError(), Res("ValidationInvalidDate"));
    EXPECT_EQ(dialog->ValidationMessage(), Res("ValidationInvalidDate"));
    dialog->SetDateTextValid(true);
    // The first day of the year belongs to it, so the lower edge is accepted.
    dialog->SetDate(QDate(year, 1, 1));
    EXPECT_TRUE(dialog->DateError().isEmpty());
    EXPECT_EQ(dialog->ValidationMessage(), Res("ValidationSelectSourceAccount"));

    // A read-only view names nothing.
    dialog->SetDate(QDate(year - 1, 12, 17));
    // The date is outside the year again, so the empty error comes from read-only mode alone.
    dialog->SetIsReadOnly(true);
    EXPECT_TRUE(dialog->DateError().isEmpty());
}
