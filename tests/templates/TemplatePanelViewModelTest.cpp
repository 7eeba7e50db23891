/*
 * Checks the dialog for creating and editing a template through its view model, without a window.
 * The tests fill it with setters or PreFillFromTransaction(), look at the validation state, and
 * run OKCommand() as the button or Enter would. A save is then judged by the signals it sends and
 * by the row in the database, which may differ: a negative amount is handed back but not stored.
 * The last two tests cover the text rules for suggested names and import patterns, which need no
 * database.
 */
#include "templates/TemplatePanelViewModel.h"

#include <QSignalSpy>

#include "TemplatesTestSupport.h"
#include "core/General.h"
#include "database/DataTable.h"

namespace {

// Expected messages come from the same resources the dialog uses, so a reworded message does not
// break the tests.
QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

std::unique_ptr<TemplatePanelViewModel> NewDialog(SQLiteDatabaseInterface *db)
{
    return std::make_unique<TemplatePanelViewModel>(db, false, 0, QString());
}

// Edit mode is given the template's name, not its id, and has to load the right row from it.
std::unique_ptr<TemplatePanelViewModel> EditDialog(SQLiteDatabaseInterface *db, const QString &name)
{
    return std::make_unique<TemplatePanelViewModel>(db, true, 0, name);
}

} // namespace

TEST_F(TemplatesFileTest, ValidationRulesStopAtTheFirstFailingRule)
{
    // The stored template that the duplicate case collides with.
    Template(QStringLiteral("Rent"), bank, rent, QString(), 850);
    struct Case
    {
        const char *name;
        QString templateName;
        // -1 leaves the selector untouched, which means no account.
        int source, target;
        QString text, amount;
        const char *message; // nullptr: valid
    };
    // " rENT " collides with "Rent" because case and outer blanks are ignored. Blank text and a
    // negative amount count as nothing, so "name alone" fails although both boxes hold something.
    // The same account on both sides gets past that rule and fails at the next one.
    const Case cases[] = {
        {"no name", QStringLiteral("  "), bank, food, QString(), QString(), "ValidationEnterTemplateName"},
        {"duplicate in case and blanks", QStringLiteral(" rENT "), bank, food, QString(), QString(),
         "ValidationDuplicateTemplateName"},
        {"name alone", QStringLiteral("Lunch"), -1, -1, QStringLiteral("  "), QStringLiteral("-3"),
         "ValidationTemplateAtLeastOneField"},
        {"same account", QStringLiteral("Lunch"), bank, bank, QString(), QString(),
         "ValidationSourceTargetDifferent"},
        {"text only", QStringLiteral("Lunch"), -1, -1, QStringLiteral("x"), QString(), nullptr},
        {"amount only", QStringLiteral("Lunch"), -1, -1, QString(), QStringLiteral("1.00"), nullptr},
        {"one account", QStringLiteral("Lunch"), -1, food, QString(), QString(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = NewDialog(_db.get());
        dialog->SetTemplateName(c.templateName);
        if (c.source >= 0) dialog->SourceAccountSelectorVM()->SelectAccountById(c.source);
        if (c.target >= 0) dialog->TargetAccountSelectorVM()->SelectAccountById(c.target);
        dialog->SetText(c.text);
        dialog->SetAmountText(c.amount);
        // The button, the command and the message must agree: either OK is allowed and there is no
        // message, or it is refused and the reason shows.
        EXPECT_EQ(dialog->CanExecuteOK(), c.message == nullptr);
        EXPECT_EQ(dialog->OKCommand()->CanExecute(), c.message == nullptr) << "Enter follows the button";
        EXPECT_EQ(dialog->ValidationMessage(), c.message ? Res(c.message) : QString());
        EXPECT_EQ(dialog->ShowValidationInfo(), c.message != nullptr);
    }
}

TEST_F(TemplatesFileTest, NewDialogAsksForANameAtOnce)
{
    auto dialog = NewDialog(_db.get());
    // Nothing has been entered, so the first validation has to come from creating the dialog, not
    // from the first edit.
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_TRUE(dialog->ShowValidationInfo());
    EXPECT_EQ(dialog->ValidationMessage(), Res("ValidationEnterTemplateName"));
}

TEST_F(TemplatesFileTest, ImportPatternsCountOnlyInImportModeAndDuplicatesOnlyWarn)
{
    auto dialog = NewDialog(_db.get());
    dialog->SetTemplateName(QStringLiteral("ACME"));
    dialog->SetImportPattern1(QStringLiteral("acme"));
    // Outside import mode the pattern does not count as content, so the template still has nothing
    // but a name.
    EXPECT_EQ(dialog->ValidationMessage(), Res("ValidationTemplateAtLeastOneField"));
    dialog->SetIsImportMode(true);
    // The mode alone changed; the same pattern is now enough.
    EXPECT_TRUE(dialog->CanExecuteOK());
    // Equal to the first pattern once case and outer blanks are ignored. The message quotes the
    // first spelling, and OK stays possible.
    dialog->SetImportPattern3(QStringLiteral("ACME "));
    EXPECT_EQ(dialog->ImportPatternValidation(), QStringLiteral("Duplicate pattern: acme"));
    EXPECT_TRUE(dialog->CanExecuteOK());
}

TEST_F(TemplatesFileTest, EditLoadsTheExactNameAndNeedsAChange)
{
    // A decoy whose name contains "Rent". If it were loaded by mistake, the text would be "car"
    // and the amount 99.
    Template(QStringLiteral("Car Rent"), cash, food, QStringLiteral("car"), 99);
    const int id = Template(QStringLiteral("Rent"), bank, rent, QStringLiteral("rent"), 850, true);
    auto dialog = EditDialog(_db.get(), QStringLiteral("Rent"));
    EXPECT_EQ(dialog->Text(), QStringLiteral("rent"));
    EXPECT_EQ(dialog->Amount(), Money::FromUnits(850));
    EXPECT_EQ(dialog->AmountText(), QStringLiteral("850.00"));
    EXPECT_TRUE(dialog->IsHidden());
    EXPECT_EQ(dialog->SourceAccountSelectorVM()->SelectedParentAccount()->Id(), bank);
    // The caret starts behind the last of the four letters of "rent", where an inserted macro
    // would be added to the end.
    EXPECT_EQ(dialog->TextCaretIndex(), 4);
    EXPECT_FALSE(dialog->CanExecuteOK());
    EXPECT_FALSE(dialog->ShowValidationInfo()) << "no change is refused silently";

    dialog->SetTemplateName(QStringLiteral("RENT"));
    EXPECT_TRUE(dialog->CanExecuteOK()) << "its own name in another case is no duplicate";
    // Back to the stored name, so the hidden flag is the one change that allows OK.
    dialog->SetTemplateName(QStringLiteral("Rent"));
    dialog->SetIsHidden(false);
    ASSERT_TRUE(dialog->CanExecuteOK());
    QSignalSpy data(dialog.get(), &TemplatePanelViewModel::TemplateOperationCompletedWithData);
    dialog->OKCommand()->Execute();
    ASSERT_EQ(data.size(), 1);
    // The same id comes back: the edit updates the row and does not create a second one.
    EXPECT_EQ(data[0][0].value<SavedTemplateData>().TemplateId, id);
    const DataTable stored = _db->GetTemplates(QStringLiteral("Rent"));
    for (const DataRow &row : stored.Rows()) {
        // The row is picked by its exact name, so other rows in the result, such as "Car Rent",
        // would not disturb the check.
        if (row.Value(QStringLiteral("TemplateName")).toString() == QLatin1String("Rent")) {
            EXPECT_EQ(row.Value(QStringLiteral("IsHidden")).toString(), QStringLiteral("0"));
        }
    }
}

TEST_F(TemplatesFileTest, StoredTargetMissingFromTheTreeCountsAsAChange)
{
    Template(QStringLiteral("Old"), bank, rent, QStringLiteral("x"));
    // An account the tree does not hold (left over by an older program version).
    _connector->ExecuteInTransaction([](SQLiteConnection &c) {
        // Written past the data layer, with an id that belongs to no account in the tree.
        c.Execute(QStringLiteral("UPDATE Templates SET TargetAccountID = 9999"));
    });
    auto dialog = EditDialog(_db.get(), QStringLiteral("Old"));
    EXPECT_EQ(dialog->TargetAccountSelectorVM()->SelectedParentAccount(), nullptr);
    // The user has touched nothing, but the stored target is 9999 and the selector is empty.
    // Saving would alter the row, so this is a change.
    EXPECT_TRUE(dialog->HasChanges());
}

TEST_F(TemplatesFileTest, OkSavesOnceAndHandsBackTheNewIdAndEnteredValues)
{
    auto dialog = NewDialog(_db.get());
    dialog->SetTemplateName(QStringLiteral(" Lunch "));
    dialog->TargetAccountSelectorVM()->SelectAccountById(food);
    dialog->SetText(QStringLiteral("   "));
    dialog->SetAmountText(QStringLiteral("-4"));
    dialog->SetIsHidden(true);
    QSignalSpy completed(dialog.get(), &TemplatePanelViewModel::TemplateOperationCompleted);
    QSignalSpy data(dialog.get(), &TemplatePanelViewModel::TemplateOperationCompletedWithData);
    dialog->OKCommand()->Execute();
    // Enter pressed again before the shell closed the dialog.
    dialog->OKCommand()->Execute();
    // A direct call does not pass through the command, so a disabled command alone would not stop
    // this third attempt. All three together must save one row and send each signal once.
    dialog->OK();
    ASSERT_EQ(completed.size(), 1);
    ASSERT_EQ(data.size(), 1);
    const DataTable stored = _db->GetTemplates(QString());
    ASSERT_EQ(stored.RowCount(), 1);
    const SavedTemplateData saved = data[0][0].value<SavedTemplateData>();
    EXPECT_EQ(saved.TemplateId, stored.Value(0, QStringLiteral("TemplateId")).toInt());
    // The name comes back as typed, with its blanks.
    EXPECT_EQ(saved.TemplateName, QStringLiteral(" Lunch "));
    EXPECT_FALSE(saved.SourceAccountId.has_value());
    EXPECT_EQ(saved.TargetAccountId, food);
    // Text of blanks alone is handed back as null, the same as no text.
    EXPECT_TRUE(saved.Text.isNull());
    // The caller gets the amount as entered, -4, while the database below holds none.
    EXPECT_EQ(saved.Amount, Money::FromUnits(-4));
    EXPECT_TRUE(stored.Value(0, QStringLiteral("Amount")).isNull()) << "no positive amount is stored as none";
    EXPECT_EQ(stored.Value(0, QStringLiteral("IsHidden")).toString(), QStringLiteral("1"));
}

TEST_F(TemplatesFileTest, AFailedSaveKeepsTheDialogOpenWithItsValues)
{
    auto dialog = NewDialog(_db.get());
    dialog->SetTemplateName(QStringLiteral("Lunch"));
    dialog->SetText(QStringLiteral("x"));
    // Write protection makes the data layer refuse the write.
    _connector->ExecuteInTransaction([](SQLiteConnection &c) {
        // The trigger aborts the insert, so the save fails after validation has already passed.
        c.Execute(QStringLiteral(
            "CREATE TRIGGER t BEFORE INSERT ON Templates BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    QSignalSpy completed(dialog.get(), &TemplatePanelViewModel::TemplateOperationCompleted);
    dialog->OKCommand()->Execute();
    EXPECT_EQ(completed.size(), 0);
    EXPECT_TRUE(dialog->ShowValidationInfo());
    // Just the first ten characters are compared, since the rest of the message may carry details
    // of the error.
    EXPECT_TRUE(dialog->ValidationMessage().startsWith(Res("DatabaseQueryError").left(10)));
    // A failed save must not count as the one save the dialog allows, or the user could not try
    // again.
    EXPECT_TRUE(dialog->CanExecuteOK());
    EXPECT_EQ(dialog->TemplateName(), QStringLiteral("Lunch"));
}

TEST_F(TemplatesFileTest, ReadOnlyDialogDisablesOkWithoutMessage)
{
    Template(QStringLiteral("Rent"), bank, rent);
    auto dialog = EditDialog(_db.get(), QStringLiteral("Rent"));
    // A changed, valid name would normally allow OK, so the read-only state is the one thing left
    // that can refuse it.
    dialog->SetTemplateName(QStringLiteral("Changed"));
    dialog->SetIsReadOnly(true);
    EXPECT_FALSE(dialog->OKCommand()->CanExecute());
    EXPECT_FALSE(dialog->CanInsertAutoText());
    EXPECT_FALSE(dialog->ShowValidationInfo());
}

TEST_F(TemplatesFileTest, NumberBoxesParseInTheCultureAndClampTheTolerance)
{
    auto dialog = NewDialog(_db.get());
    dialog->SetAmountText(QStringLiteral("1,234.5"));
    // In English the comma groups thousands and the point is the decimal mark: 1,234.5 is 123450
    // cents.
    EXPECT_EQ(dialog->Amount(), Money::FromCents(123450));
    dialog->SetAmountText(QStringLiteral("abc"));
    EXPECT_EQ(dialog->Amount(), Money::FromCents(123450)) << "unparsable text keeps the value";
    // Clearing the box is a real entry and sets the amount to zero, unlike text that cannot be
    // parsed.
    dialog->SetAmountText(QString());
    EXPECT_EQ(dialog->Amount(), Money());
    // The tolerance stays between 0 and 100 percent, and the box shows the corrected value with
    // one decimal: 150 becomes "100.0" and -3 becomes "0.0".
    dialog->SetImportAmountTolerancePercentText(QStringLiteral("150"));
    EXPECT_EQ(dialog->ImportAmountTolerancePercentText(), QStringLiteral("100.0"));
    dialog->SetImportAmountTolerancePercentText(QStringLiteral("-3"));
    EXPECT_EQ(dialog->ImportAmountTolerancePercentText(), QStringLiteral("0.0"));
}

TEST_F(TemplatesFileTest, InsertingAMacroSpacesItFromTheWordsAround)
{
    auto dialog = NewDialog(_db.get());
    // The entry selected at the start is used whatever it is, so the expected texts are built from
    // it.
    const QString macro = dialog->SelectedAutoText()->InsertText;
    dialog->InsertAutoTextCommand()->Execute();
    EXPECT_EQ(dialog->Text(), macro) << "an empty text gets the macro alone";
    dialog->SetText(QStringLiteral("abcd"));
    dialog->SetTextCaretIndex(2);
    dialog->InsertAutoTextCommand()->Execute();
    EXPECT_EQ(dialog->Text(), QStringLiteral("ab ") + macro + QStringLiteral(" cd"));
    // Two letters, one added space and the macro: the caret ends up right behind the macro, before
    // the second added space.
    EXPECT_EQ(dialog->TextCaretIndex(), 3 + macro.size());
}

TEST_F(TemplatesFileTest, PreFillFromATransactionSuggestsANameAndTakesTheAmount)
{
    auto dialog = NewDialog(_db.get());
    // The date macro is dropped and three words are kept, so the suggested name is "Lunch at the".
    // The word between the other $$ marks would be the fourth.
    dialog->PreFillFromTransaction(-1, food, QStringLiteral("Lunch at $$_MM/JJJJ_$$ the $$Office$$ canteen"),
                                   Money::FromCents(1250), QString(), QString(), QString(), QString(),
                                   std::nullopt, std::nullopt);
    EXPECT_EQ(dialog->SourceAccountSelectorVM()->SelectedParentAccount(), nullptr);
    EXPECT_EQ(dialog->TargetAccountSelectorVM()->SelectedParentAccount()->Id(), food);
    EXPECT_EQ(dialog->Amount(), Money::FromCents(1250));
    EXPECT_EQ(dialog->TemplateName(), QStringLiteral("Lunch at the"));
    EXPECT_FALSE(dialog->IsImportMode());
    EXPECT_FALSE(dialog->IsHidden());

    auto wrongSide = NewDialog(_db.get());
    // The source is refused without an error; the selector just stays empty.
    wrongSide->PreFillFromTransaction(food, std::nullopt, QString(), Money(), QString(), QString(), QString(),
                                      QString(), std::nullopt, std::nullopt);
    EXPECT_EQ(wrongSide->SourceAccountSelectorVM()->SelectedParentAccount(), nullptr)
        << "an expense account is no source";
}

TEST_F(TemplatesFileTest, PreFillFromAnImportLineMakesAHiddenTemplateWithAnAmountMatchOff)
{
    auto dialog = NewDialog(_db.get());
    const QString raw = QStringLiteral("01.05.2024;ACME GMBH  Invoice 42;-19,99");
    dialog->PreFillFromTransaction(bank, food, QString(), Money(), raw, QStringLiteral("ACME"), QString(),
                                   QString(), 19.99, std::nullopt);
    EXPECT_TRUE(dialog->IsImportMode());
    EXPECT_TRUE(dialog->IsHidden());
    // The line's amount goes to the match amount, not to the template's own amount, which stays
    // zero.
    EXPECT_EQ(dialog->Amount(), Money());
    EXPECT_EQ(dialog->ImportMatchAmount(), Money::FromCents(1999));
    // No tolerance was passed, so 5 percent is filled in, but the match stays off until the user
    // ticks it.
    EXPECT_EQ(dialog->ImportAmountTolerancePercent(), Money::FromUnits(5));
    EXPECT_FALSE(dialog->UseAmountTolerance());
    EXPECT_EQ(dialog->AutoTextItems().first().InsertText, QStringLiteral("$$_PATTERN1_$$"));
    // With no text given, the name comes from the raw line. The first three words count, split at
    // blanks, and the double blank becomes one; that makes 28 characters.
    EXPECT_EQ(dialog->TemplateName(), QStringLiteral("01.05.2024;ACME GMBH Invoice"));

    // A right-to-left selection, then a click elsewhere that collapses it.
    const int start = static_cast<int>(raw.indexOf(QStringLiteral("ACME")));
    // "ACME GMBH" and the two blanks after it are 11 characters. The start lies behind the end
    // here, as when the user drags to the left.
    dialog->SetImportRawTxtSelectionStart(start + 11);
    dialog->SetImportRawTxtSelectionEnd(start);
    // Start and end are now equal. The button must still use the last real selection, since
    // clicking it could take the selection away first.
    dialog->SetImportRawTxtSelectionStart(start);
    dialog->AddToPattern2Command()->Execute();
    // The blanks at the end are cut off, and the words in capitals get the pattern's case.
    EXPECT_EQ(dialog->ImportPattern2(), QStringLiteral("Acme Gmbh"));

    // Ticking this is what makes the match amount and its tolerance part of the saved data.
    dialog->SetUseAmountTolerance(true);
    QSignalSpy data(dialog.get(), &TemplatePanelViewModel::TemplateOperationCompletedWithData);
    dialog->OKCommand()->Execute();
    ASSERT_EQ(data.size(), 1);
    const SavedTemplateData saved = data[0][0].value<SavedTemplateData>();
    EXPECT_EQ(saved.ImportPattern1, QStringLiteral("ACME"));
    EXPECT_EQ(saved.ImportPattern2, QStringLiteral("Acme Gmbh"));
    // A pattern that was not filled in comes back as null.
    EXPECT_TRUE(saved.ImportPattern3.isNull());
    EXPECT_EQ(saved.MatchAmount, 19.99);
    EXPECT_EQ(saved.AmountTolerancePercent, 5.0);
}

TEST_F(TemplatesFileTest, EditWithDataDuringAnImportKeepsTheStoredTemplateAndShowsThePatterns)
{
    const int id = Template(QStringLiteral("Rent"), bank, rent, QStringLiteral("rent"), 850);
    auto dialog = EditDialog(_db.get(), QStringLiteral("Rent"));
    const QString text = QStringLiteral("$$_PATTERN1_$$ rent $$_MM/JJJJ_$$");
    // What is passed replaces the stored value, as with the source and the text. An empty target
    // and a zero amount leave the stored ones in place.
    dialog->PreFillFromTransaction(cash, std::nullopt, text, Money(),
                                   QStringLiteral("02.05.2024;LANDLORD LTD;-850,00"),
                                   QStringLiteral("Landlord Ltd"), QString(), QString(), 850.0, 2.5);
    EXPECT_EQ(dialog->TemplateName(), QStringLiteral("Rent")) << "no suggestion over a stored name";
    EXPECT_EQ(dialog->Text(), text);
    EXPECT_EQ(dialog->TextCaretIndex(), text.size());
    EXPECT_EQ(dialog->Amount(), Money::FromUnits(850)) << "the stored amount stays";
    EXPECT_FALSE(dialog->IsHidden()) << "an edited template keeps its flag";
    EXPECT_EQ(dialog->SourceAccountSelectorVM()->SelectedParentAccount()->Id(), cash);
    EXPECT_EQ(dialog->TargetAccountSelectorVM()->SelectedParentAccount()->Id(), rent);
    EXPECT_EQ(dialog->ImportPattern1(), QStringLiteral("Landlord Ltd"));
    // Money holds the percentage with two decimals, so 2.5 percent is 250 hundredths.
    EXPECT_EQ(dialog->ImportAmountTolerancePercent(), Money::FromCents(250));

    // In import mode OK does not wait for a change of the stored values.
    dialog->SetText(QStringLiteral("rent"));
    // Together with the text above, this puts the stored values back, so there is nothing left to
    // save in the template itself.
    dialog->SourceAccountSelectorVM()->SelectAccountById(bank);
    ASSERT_TRUE(dialog->OKCommand()->CanExecute());
    QSignalSpy data(dialog.get(), &TemplatePanelViewModel::TemplateOperationCompletedWithData);
    dialog->OKCommand()->Execute();
    ASSERT_EQ(data.size(), 1);
    const SavedTemplateData saved = data[0][0].value<SavedTemplateData>();
    EXPECT_EQ(saved.TemplateId, id);
    EXPECT_EQ(saved.ImportPattern1, QStringLiteral("Landlord Ltd"));
    // The 850 passed in is left out of the result, because the tolerance was never switched on.
    EXPECT_FALSE(saved.MatchAmount.has_value()) << "the amount match is off until ticked";
}

TEST(TemplateTextRulesTest, NameSuggestionKeepsUpToThreeWordsWithin32Characters)
{
    const struct
    {
        // Macros of the form $$_..._$$ are dropped, even two in a row, while $$Card$$ keeps its
        // word. A first word of 40 characters is cut at 32. Two words of 16 and 14 characters make
        // 31 with the space, so "Third" no longer fits and is left out whole. A text of macros
        // alone gives an empty name.
        const char *text, *name;
    } cases[] = {
        {"$$_MM/JJJJ_$$$$_JJJJ_$$ Rent", "Rent"},
        {"$$_PATTERN1_$$ $$Card$$ payment $$_PATTERN2_$$", "Card payment"},
        {"Insurance premium   monthly extra", "Insurance premium monthly"},
        {"Abcdefghijklmnopqrstuvwxyz0123456789ABCD more", "Abcdefghijklmnopqrstuvwxyz012345"},
        {"Abcdefghijklmnop Qrstuvwxyz0123 Third", "Abcdefghijklmnop Qrstuvwxyz0123"},
        {"$$_MM/JJJJ_$$", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TemplatePanelViewModel::GenerateTemplateNameFromText(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.name))
            << c.text;
}

TEST(TemplateTextRulesTest, PatternCaseTurnsShoutedWordsIntoCapitalisedOnes)
{
    const struct
    {
        // A word in capitals keeps its first letter and the rest becomes small, also with digits
        // or a hyphen inside and beyond ASCII. A word in mixed case stays as it is. Several blanks
        // become one.
        const char *text, *pattern;
    } cases[] = {
        {"ACME  GMBH", "Acme Gmbh"},
        {"McDonalds A", "McDonalds A"},
        {"DE12-AB", "De12-ab"},
        {"1234 ÄPFEL", "1234 Äpfel"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TemplatePanelViewModel::ConvertCaseForImportPattern(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.pattern))
            << c.text;
}
