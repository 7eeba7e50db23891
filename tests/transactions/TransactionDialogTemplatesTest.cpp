/*
 * Drives the transaction dialog's view model through its templates: what the list offers, what
 * choosing one puts into the entry, which snippets a text holds, and how an entry is saved as a
 * template. A choice flows from the selected list entry into text, amount and the two account
 * selectors, and parts the template lacks leave the entry as it was. Saving runs through the
 * dialog host, which records the request with its callback; the test then plays the template
 * dialog by calling that callback.
 */
#include <QSignalSpy>

#include "TransactionDialogTestSupport.h"
#include "core/TextMacros.h"
#include "database/DataTable.h"

TEST_F(TransactionDialogTest, TemplateListOffersVisibleTemplatesAndAppliesTheChosenOne)
{
    _db->CreateTemplate(QStringLiteral("Rent"), bank, lunch, QStringLiteral("Rent $$_MM/JJJJ_$$"), 500,
                        false);
    _db->CreateTemplate(QStringLiteral("Bare"), -1, -1, QString(), 500, false);
    // The last argument hides a template: this one is missing from the list until import mode is
    // switched on further down.
    _db->CreateTemplate(QStringLiteral("Secret"), bank, lunch, QStringLiteral("x"), 1, true);
    // A source of a type the source side refuses is ignored.
    _db->CreateTemplate(QStringLiteral("Odd"), lunch, -1, QString(), 0, false);

    auto dialog = New();
    const QString placeholder = Res("CreateNewTemplatePlaceholder");
    // The placeholder leads and the others follow by name, not in the order they were created
    // (Rent, Bare, Odd).
    EXPECT_EQ(Names(*dialog), (QStringList{placeholder, QStringLiteral("Bare"), QStringLiteral("Odd"),
                                           QStringLiteral("Rent")}));
    ASSERT_TRUE(dialog->SelectedTemplate());
    EXPECT_TRUE(dialog->SelectedTemplate()->IsCreateNewPlaceholder);

    const QDate date(2025, 3, 15);
    // Set before the choice, so that the month macro in Rent's text is filled from 15 March 2025
    // and not from the day the test runs.
    dialog->SetDate(date);
    dialog->SetSelectedTemplate(Find(*dialog, QStringLiteral("Rent")));
    EXPECT_EQ(dialog->Text(), QStringLiteral("Rent ") + *AutoText::GetAutoText(AutoText::strMonth, date));
    EXPECT_EQ(dialog->Amount(), Money::FromUnits(500));
    EXPECT_EQ(Selected(dialog->SourceAccountSelectorVM()), bank);
    EXPECT_EQ(Selected(dialog->TargetAccountSelectorVM()), lunch);
    EXPECT_TRUE(dialog->OKCommand()->CanExecute());

    // Nothing to take, nothing allowed, or no template at all: the entry stays.
    const QString text = dialog->Text();
    // The three choices follow one another without a reset, so the values taken from Rent must
    // outlast all of them. Odd carries the amount 0 and a refused source, and neither may replace
    // 500 or the bank.
    for (const QString &name : {QStringLiteral("Bare"), QStringLiteral("Odd"), placeholder}) {
        SCOPED_TRACE(name.toStdString());
        dialog->SetSelectedTemplate(Find(*dialog, name));
        EXPECT_EQ(dialog->Text(), text);
        EXPECT_EQ(dialog->Amount(), Money::FromUnits(500));
        EXPECT_EQ(Selected(dialog->SourceAccountSelectorVM()), bank);
        EXPECT_EQ(Selected(dialog->TargetAccountSelectorVM()), lunch);
        EXPECT_EQ(dialog->Date(), date);
    }

    // Apply returns to the placeholder for the next entry.
    dialog->SetSelectedTemplate(Find(*dialog, QStringLiteral("Rent")));
    ASSERT_TRUE(dialog->ApplyCommand()->Execute());
    EXPECT_TRUE(dialog->SelectedTemplate()->IsCreateNewPlaceholder);
    EXPECT_EQ(dialog->Text(), QStringLiteral(""));

    // Import mode offers the hidden one too and keeps the statement's amount.
    dialog->SetAmount(Money::FromCents(4250));
    // The amount is already 42.50 here, so a template that still brought its own 500 would show in
    // the check below.
    dialog->SetIsImportMode(true);
    EXPECT_TRUE(Find(*dialog, QStringLiteral("Secret")));
    dialog->SetSelectedTemplate(Find(*dialog, QStringLiteral("Rent")));
    EXPECT_EQ(dialog->Amount(), Money::FromCents(4250));
}

TEST_F(TransactionDialogTest, SnippetPatternsAreTheTextsBetweenDollarPairs)
{
    // Dollar pairs are used up from the left: in $$a$$$$b$$ the second pair closes a and the third
    // opens b, so no empty snippet arises between them. A macro uses up its two pairs as well but
    // is not listed, and an opening pair without a partner yields nothing.
    const struct
    {
        const char *text;
        QStringList snippets;
    } cases[] = {
        {"Rent $$ACME Housing$$ $$March$$", {QStringLiteral("ACME Housing"), QStringLiteral("March")}},
        // The gap between a macro and a snippet is not a snippet.
        {"$$_MM/JJJJ_$$ at $$Shop$$ $$_PATTERN1_$$", {QStringLiteral("Shop")}},
        {"$$_JJJJ_$$ $$_PATTERN2_$$", {}},
        {"$$ padded $$", {QStringLiteral(" padded ")}},
        {"$$a$$$$b$$", {QStringLiteral("a"), QStringLiteral("b")}},
        {"$$open", {}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TransactionPanelViewModel::ExtractSnippetPatterns(QString::fromUtf8(c.text)), c.snippets);
    }
}

TEST_F(TransactionDialogTest, SavingTheEntryAsATemplateSelectsAndAppliesIt)
{
    // Declared before the dialog and therefore destroyed after it, so the dialog has a host for
    // its whole life.
    FakeDialogHost host;
    auto dialog = New();
    dialog->SourceAccountSelectorVM()->SelectAccountById(bank);
    dialog->SetText(QStringLiteral("Groceries"));
    dialog->SetAmountText(QStringLiteral("12.30"));
    dialog->UpdateTemplateCommand()->Execute();
    ASSERT_EQ(host.TemplateRequests.size(), 1u);
    // Refers into the vector, so it holds only until the next request is pushed, which may move
    // the elements. After the second Execute the code goes through the vector again.
    const FakeDialogHost::TemplateRequest &request = host.TemplateRequests[0];
    EXPECT_TRUE(request.TemplateName.isEmpty());
    EXPECT_EQ(request.SourceAccountId, bank);
    // No target was chosen, and the request has to say so with a value that tests false; the -1
    // used elsewhere for no account would fail here.
    EXPECT_FALSE(request.TargetAccountId);
    EXPECT_EQ(request.Text, QStringLiteral("Groceries"));
    EXPECT_EQ(request.Amount, Money::FromCents(1230));
    EXPECT_FALSE(request.ImportMatchAmount);

    // The template dialog saved it (with a target) and called back.
    const int id =
        _db->CreateTemplate(QStringLiteral("Shop"), bank, lunch, QStringLiteral("Food shop"), 20, false);
    SavedTemplateData saved;
    saved.TemplateId = id;
    saved.TemplateName = QStringLiteral("Shop");
    saved.SourceAccountId = bank;
    saved.TargetAccountId = lunch;
    saved.Text = QStringLiteral("Food shop");
    saved.Amount = Money::FromUnits(20);
    // Runs the callback the dialog handed over. Text, amount and target all differ from what was
    // typed, so the checks show that the template was applied and not just selected.
    request.Completion(saved);
    ASSERT_TRUE(dialog->SelectedTemplate());
    EXPECT_EQ(dialog->SelectedTemplate()->TemplateName, QStringLiteral("Shop"));
    EXPECT_EQ(dialog->Text(), QStringLiteral("Food shop"));
    EXPECT_EQ(dialog->Amount(), Money::FromUnits(20));
    EXPECT_EQ(Selected(dialog->TargetAccountSelectorVM()), lunch);

    // With that template chosen the command edits it.
    dialog->UpdateTemplateCommand()->Execute();
    ASSERT_EQ(host.TemplateRequests.size(), 2u);
    EXPECT_EQ(host.TemplateRequests[1].TemplateId, id);
}
