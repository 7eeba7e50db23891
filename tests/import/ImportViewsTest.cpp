/*
 * Runs the CSV import dialog and the import rules editor as live widgets over a database in a
 * temporary directory, and checks what they show and which controls they enable. Statement files
 * and stored rules go in through the view models, the widgets or the database; a panel takes its
 * view model through SetDataContext, and the tests read the outcome back from both sides. Tests
 * that read the preview first wait until it is live and no refresh is running. Texts and locale
 * are process-wide, so the fixture sets them before each test.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "accounts/AccountSelectorViewModel.h"
#include "controls/CurrencyTextBox.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/StringTables.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/CsvImportPanel.h"
#include "import/ImportRulesPanel.h"
#include "import/ImportRulesTableModel.h"
#include "support/ModelContract.h"
#include "support/TestEnvironment.h"

namespace {

// Googletest builds a new fixture object for each test, so the directory, the database and the
// account id in Checking are never shared between tests.
class ImportViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Language tables and the default locale outlive a test. Setting both here keeps literal
        // expectations such as "Hide Details" independent of which test ran before.
        StringTables::LoadLanguages({QStringLiteral("en")});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("t.quorvell")), QString());
        Db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        Checking = Db->CreateAccount(QStringLiteral("Checking"), QString(), AccountTyp::Asset, 1, true, 0);
    }

    // Writes the bytes as given and returns the path. The name is fixed and the file is truncated,
    // so a second call in the same test replaces the first statement. QFile's destructor closes
    // the file, which flushes the content before the caller gets to use the path.
    QString WriteStatement(const QByteArray &content)
    {
        const QString path = _dir.filePath(QStringLiteral("statement.csv"));
        QFile file(path);
        // This has to be an EXPECT: the fatal ASSERT macros contain a plain return and do not
        // compile in a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // What a tool tip shows once Qt has rendered it.
    static QString Rendered(const QString &toolTip)
    {
        // Parsing as HTML turns "&lt;b&gt;" back into "<b>", while a real "<b>" tag vanishes from
        // the plain text. Comparing the result with the original string therefore fails as soon as
        // a tool tip leaves markup unescaped.
        QTextDocument doc;
        doc.setHtml(toolTip);
        return doc.toPlainText();
    }

    // Members are destroyed in reverse order, so Db and the connector reference go before the
    // directory is removed. Moving _dir below them would delete the database file while they still
    // hold it.
    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> Db;
    int Checking = 0;
};

} // namespace

// Puts markup in each place a statement can carry it: the skipped first line, a column title and
// two cells. Labels are included because a QLabel defaults to Qt::AutoText, which renders text as
// rich text when it looks like markup.
TEST_F(ImportViewsTest, StatementTextsAreShownAsPlainTextEverywhere)
{
    const QString bold = QStringLiteral("<b>Bold</b> shop");
    const QString image = QStringLiteral("<img src=file:///etc/passwd>Payee");
    const QString path =
        WriteStatement("Kontoauszug <i>Giro</i>\n"
                       "Datum;Betrag;Text;<u>Hinweis</u>\n"
                       "01.02.2024;-5,00;<b>Bold</b> shop;<img src=file:///etc/passwd>Payee\n"
                       "02.02.2024;-7,50;Bakery;x\n");
    Watched<CsvImportPanelViewModel> vm(Db.get());
    vm.SelectBankAccountById(Checking);
    vm.SetFilePath(path);
    vm.SetSkipLines(1);
    // Both conditions are needed: a live preview alone does not rule out that a refresh for the
    // latest settings is still under way. The assertions below would then read cells that are
    // about to be replaced.
    ASSERT_TRUE(WaitUntil([&] { return vm.HasLivePreview() && !vm.IsRefreshing(); }));
    CsvImportPanel panel;
    panel.SetDataContext(&vm);
    vm.SetIsDetailsExpanded(true);
    panel.show();

    QAbstractItemModel *model = panel.ImportCsvPreviewTreeDataGrid->model();
    ASSERT_NE(model, nullptr);
    // Columns 2 and 3 are read below, so fewer than four columns must end the test here.
    ASSERT_GE(model->columnCount(), 4);
    EXPECT_EQ(model->index(0, 2).data().toString(), bold);
    EXPECT_EQ(model->index(0, 3).data().toString(), image);
    // Tool tips are rich text in Qt: the cell's text must come out literally, markup included.
    EXPECT_EQ(Rendered(model->index(0, 2).data(Qt::ToolTipRole).toString()), bold);
    EXPECT_EQ(Rendered(model->index(0, 3).data(Qt::ToolTipRole).toString()), image);
    // Looks at the raw tool tip instead of the rendered one: an unescaped image tag would make Qt
    // try to load the file it names.
    EXPECT_FALSE(model->index(0, 3).data(Qt::ToolTipRole).toString().contains(QStringLiteral("<img")));
    // The title follows the same rule as the cells: the display text stays raw and only the tool
    // tip is escaped.
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("<u>Hinweis</u>"));
    EXPECT_EQ(Rendered(model->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString()),
              QStringLiteral("<u>Hinweis</u>"));
    // The skipped first line appears in the header box, again with its tags readable.
    EXPECT_TRUE(panel.ImportCsvHeaderTextBox->toPlainText().contains(QStringLiteral("<i>Giro</i>")));
    bool offered = false;
    // The entries of the column box include a sample from the data, so the cell's markup has to
    // turn up there too. A substring search is used because an entry may hold more than the
    // sample.
    for (int i = 0; i < panel.ImportCsvColTextComboBox->count(); ++i)
        offered = offered || panel.ImportCsvColTextComboBox->itemText(i).contains(bold);
    EXPECT_TRUE(offered);
    // Every label of the dialog shows its text as it is.
    for (QLabel *label : panel.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

// The separator and decimal-mark boxes speak the session's language, also after a switch of it
// while the dialog is open, and are never narrower than their longest entry: a cut would take the
// "(|)" that tells which character it is.
TEST_F(ImportViewsTest, SeparatorAndDecimalMarkBoxesAreInTheSessionsLanguage)
{
    CsvImportPanelViewModel vm(Db.get());
    CsvImportPanel panel;
    panel.SetDataContext(&vm);
    // Collects the entries in box order. QStringList compares position by position, so the
    // expectations below fix the order of the entries as well as their wording.
    const auto items = [](const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    // The room for the text of the box at its smallest.
    const auto textRoom = [](QComboBox *box) {
        // Measures at minimumSizeHint() and not at the current size, since a layout may have
        // stretched the box and hidden a shortage. The edit field rectangle excludes the frame and
        // the drop-down arrow, leaving the width that text can really use.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect = QRect(QPoint(), box->minimumSizeHint());
        return box->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
            .width();
    };
    // Widest entry in pixels, measured with the box's own font so that it can be compared with
    // textRoom.
    const auto longest = [](const QComboBox *box) {
        int width = 0;
        for (int i = 0; i < box->count(); ++i)
            width = std::max(width, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        return width;
    };
    struct Case
    {
        const char *Culture;
        QStringList Separators, DecimalMarks;
    };
    // The en_US entry comes last, so the loop leaves the process with English texts and a US
    // locale.
    const Case cases[] = {
        {"de_DE",
         {QStringLiteral("Semikolon (;)"), QStringLiteral("Komma (,)"),
          QString::fromUtf16(u"Tabulator (\u2192)"), QStringLiteral("Senkrechter Strich (|)")},
         {QStringLiteral("Komma (,)"), QStringLiteral("Punkt (.)")}},
        {"fr_FR",
         {QStringLiteral("Point-virgule (;)"), QStringLiteral("Virgule (,)"),
          QString::fromUtf16(u"Tabulation (\u2192)"), QStringLiteral("Barre verticale (|)")},
         {QStringLiteral("Virgule (,)"), QStringLiteral("Point (.)")}},
        {"en_US",
         {QStringLiteral("Semicolon (;)"), QStringLiteral("Comma (,)"), QString::fromUtf16(u"Tab (\u2192)"),
          QStringLiteral("Pipe (|)")},
         {QStringLiteral("Comma (,)"), QStringLiteral("Point (.)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Culture);
        const QLocale culture(QString::fromLatin1(c.Culture));
        // The message goes out last: whatever refills the boxes in response must already find the
        // new locale, the new tables and an empty cache. Sent earlier, it could fill them with
        // texts of the previous language.
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
        General::ClearResourceCache();
        MessageBus::Current().SendMessage(CultureChangedEvent(culture));
        // No events are processed between the message and this line, so the open panel must have
        // refilled its boxes by the time SendMessage returns.
        EXPECT_EQ(items(panel.ImportCsvSeparatorComboBox), c.Separators);
        EXPECT_EQ(items(panel.ImportCsvDecimalMarkComboBox), c.DecimalMarks);
        // The panel opened before the loop tests the update of existing boxes; this one tests
        // boxes that are built after the switch.
        CsvImportPanel fresh;
        fresh.SetDataContext(&vm);
        EXPECT_EQ(items(fresh.ImportCsvSeparatorComboBox), c.Separators);
        for (QComboBox *box : {panel.ImportCsvSeparatorComboBox, fresh.ImportCsvSeparatorComboBox,
                               fresh.ImportCsvDecimalMarkComboBox})
            EXPECT_GE(textRoom(box), longest(box)) << box->objectName().toStdString();
    }
    // Drops what was cached during the loop so that it does not carry over into the next test.
    General::ClearResourceCache();
}

// Walks through one session in order: nothing chosen, details opened, account picked, file loaded,
// text column cleared. Each stage builds on the state left by the one before, so the steps cannot
// be rearranged freely.
TEST_F(ImportViewsTest, ImportDialogShowsDetailsOnlyWhenExpandedAndButtonsFollowTheRun)
{
    Watched<CsvImportPanelViewModel> vm(Db.get());
    CsvImportPanel panel;
    panel.SetDataContext(&vm);
    // isVisible() is false for any child of a window that has not been shown, so without this call
    // the hidden checks would pass for the wrong reason.
    panel.show();
    EXPECT_FALSE(panel.DetailsPanel->isVisible());
    EXPECT_FALSE(panel.ImportCsvAutoSkipCheckBox->isVisible()) << "hidden before the first preview";
    EXPECT_FALSE(panel.ImportCsvImportButton->isEnabled());
    EXPECT_TRUE(panel.ImportCsvCloseButton->isEnabled());
    panel.ImportCsvDetailsToggleButton->click();
    EXPECT_TRUE(vm.IsDetailsExpanded());
    EXPECT_TRUE(panel.DetailsPanel->isVisible());
    EXPECT_TRUE(panel.PreviewPlaceholder->isVisible());
    EXPECT_EQ(panel.ImportCsvDetailsToggleButton->text(), QStringLiteral("Hide Details"));

    // Picking the bank account in the picker chooses it in the dialog and names the profile.
    ASSERT_NE(vm.BankAccountSelectorVM(), nullptr);
    vm.BankAccountSelectorVM()->SelectAccountById(Checking);
    ASSERT_TRUE(vm.SelectedBankAccount());
    EXPECT_EQ(vm.SelectedBankAccount()->AccountId, Checking);
    EXPECT_EQ(panel.ImportCsvProfileNameTextBox->text(), QStringLiteral("Checking"));

    const QString path = WriteStatement("Date;Amount;Text\n01.02.2024;-5,00;Bread\n02.02.2024;7,00;Refund\n");
    // The path is entered in the text box and not set on the view model, so the link from widget
    // to view model is tested as well.
    panel.ImportCsvFilePathTextBox->setText(path);
    ASSERT_TRUE(WaitUntil([&] { return vm.HasLivePreview() && !vm.IsRefreshing(); }));
    EXPECT_TRUE(panel.ImportCsvPreviewTreeDataGrid->isVisible());
    EXPECT_FALSE(panel.PreviewPlaceholder->isVisible());
    // Account, file and text column are now all in place, which is what turns the button on;
    // clearing the text column at the end turns it off again.
    EXPECT_TRUE(panel.ImportCsvImportButton->isEnabled());
    // The amount column holds both signs: no debit column.
    EXPECT_FALSE(panel.ImportCsvColNegAmountComboBox->isEnabled());
    EXPECT_FALSE(panel.ImportCsvColNegAmountComboBox->toolTip().isEmpty());
    // Choosing the text column's none entry disables the import.
    panel.ImportCsvColTextComboBox->setCurrentIndex(0);
    EXPECT_FALSE(vm.ColText().has_value());
    EXPECT_FALSE(panel.ImportCsvImportButton->isEnabled());
}

namespace {

// One notch of a real mouse wheel, turned towards the user, over the middle of `widget`.
void WheelDown(QWidget *widget)
{
    // Local coordinates of the centre; the event also needs the same point in global coordinates.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // Qt counts wheel rotation in eighths of a degree, so 120 is one 15 degree notch, and a
    // negative y turns towards the user. The pixel delta stays null, as with an ordinary mouse.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivery is synchronous, and QApplication passes a wheel event that a widget ignores on to
    // its parents. This is how a turn over a combo box can reach the scroll area around it.
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST_F(ImportViewsTest, ImportDialogInASmallWindowScrollsItsMiddleAndKeepsItsButtonsInSight)
{
    // Balance and Text follow Amount, so the amount box has further entries below its choice for
    // the wheel test to move to.
    const QString path = WriteStatement("Date;Amount;Balance;Text\n01.02.2024;-5,00;95,00;Bread\n"
                                        "02.02.2024;7,00;102,00;Refund\n");
    Watched<CsvImportPanelViewModel> vm(Db.get());
    vm.SelectBankAccountById(Checking);
    vm.SetFilePath(path);
    ASSERT_TRUE(WaitUntil([&] { return vm.HasLivePreview() && !vm.IsRefreshing(); }));
    CsvImportPanel panel;
    panel.SetDataContext(&vm);
    vm.SetIsDetailsExpanded(true);
    // Small enough that the expanded details cannot fit, which the assertion on the scroll range
    // confirms before anything relies on it.
    panel.resize(700, 450);
    panel.show();
    // A widget gets keyboard focus only in the active window, and the last part of this test
    // depends on hasFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QScrollBar *scroll = panel.Scroller->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the details do not fit: the middle scrolls";

    for (QPushButton *button : {panel.ImportCsvImportButton, panel.ImportCsvCloseButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Top and bottom are the two extremes of the scroll range. A button that sat inside the
        // scrolled part would leave the window at one of them.
        for (const int position : {0, scroll->maximum()}) {
            scroll->setValue(position);
            // isVisible() stays true for a widget that is merely scrolled out of sight, so the
            // button's rectangle is also compared with the panel's, both in panel coordinates.
            const QRect shown(button->mapTo(&panel, QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(panel.rect().contains(shown)) << "at scroll position " << position;
        }
    }
    // Holds with the details expanded, so the scrolling middle must not pass its full height on to
    // the preferred size of the dialog.
    EXPECT_LE(panel.sizeHint().height(), 720);

    // The wheel over a column box that has no focus scrolls the dialog and leaves the choice alone.
    scroll->setValue(0);
    QComboBox *amount = panel.ImportCsvColAmountComboBox;
    const int chosen = amount->currentIndex();
    ASSERT_GE(chosen, 0);
    // If the last entry were chosen, a box that wrongly took the wheel would also keep its index,
    // and the test would prove nothing.
    ASSERT_LT(chosen + 1, amount->count()) << "the wheel would have another column to pick";
    ASSERT_FALSE(amount->hasFocus());
    WheelDown(amount);
    EXPECT_EQ(amount->currentIndex(), chosen);
    EXPECT_GT(scroll->value(), 0);
    // Once the user has put the focus on it, the wheel goes through its entries.
    amount->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return amount->hasFocus(); }));
    // Taken anew because the first wheel turn has already moved the bar. The second turn must
    // change the entry and leave this value alone, which shows that the box used up the event.
    const int scrolled = scroll->value();
    WheelDown(amount);
    EXPECT_NE(amount->currentIndex(), chosen);
    EXPECT_EQ(scroll->value(), scrolled);
}

// Display texts are cut, but duplicate detection must work on the full line. The oversized text
// sits in the skipped line, in the title of column 2 and in the first data row, to reach each
// place that shows statement text.
TEST_F(ImportViewsTest, AHugeCellIsCutForDisplayWhileItsWholeLineStillFindsTheDuplicate)
{
    // 1 << 20 gives 1,048,576 characters, far above the display bound of 1000 used below.
    const QString huge = QString(1 << 20, QLatin1Char('x'));
    const QString line = QStringLiteral("01.02.2024;-5,00;") + huge;
    const QByteArray content =
        ("Statement " + huge + "\nDate;Amount;Text " + huge + "\n" + line + "\n02.02.2024;7,00;Refund\n")
            .toUtf8();
    const int food = Db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    // Stores a transaction together with the exact line that the file will contain. Its other text
    // is just "x", so a match cannot come from comparing that with the huge cell.
    Db->CreateTransaction(QStringLiteral("2024-02-01"), Checking, food, QStringLiteral("x"), {}, 5, line);
    Watched<CsvImportPanelViewModel> vm(Db.get());
    vm.SelectBankAccountById(Checking);
    vm.SetFilePath(WriteStatement(content));
    vm.SetSkipLines(1);
    ASSERT_TRUE(WaitUntil([&] { return vm.HasLivePreview() && !vm.IsRefreshing(); }));
    // Only the first of the two data rows has a stored counterpart. Comparing cut lines could
    // still give 1 here, but only if both sides were cut alike.
    EXPECT_EQ(vm.DuplicateCount(), 1) << "the stored line is compared whole";
    CsvImportPanel panel;
    panel.SetDataContext(&vm);
    vm.SetIsDetailsExpanded(true);
    panel.show();

    // An upper limit for the tests, not the exact cut length: any text of up to 999 characters
    // passes.
    constexpr int bound = 1000;
    QAbstractItemModel *model = panel.ImportCsvPreviewTreeDataGrid->model();
    ASSERT_NE(model, nullptr);
    ASSERT_GE(model->columnCount(), 3);
    const QString cell = model->index(0, 2).data().toString();
    EXPECT_LT(cell.size(), bound);
    // The cut has to keep the start of the text; an empty cell would satisfy the length check too.
    EXPECT_TRUE(cell.startsWith(QStringLiteral("xxxx")));
    EXPECT_LT(model->index(0, 2).data(Qt::ToolTipRole).toString().size(), bound);
    EXPECT_LT(model->headerData(2, Qt::Horizontal).toString().size(), bound);
    EXPECT_LT(model->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString().size(), bound);
    // The second row is short and must come through unchanged.
    EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("Refund"));
    EXPECT_TRUE(panel.ImportCsvHeaderTextBox->isVisible());
    EXPECT_LT(panel.ImportCsvHeaderTextBox->toPlainText().size(), bound);
    for (QComboBox *combo : panel.findChildren<QComboBox *>())
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_LT(combo->itemText(i).size(), bound) << combo->objectName().toStdString();
}

// Runs the same checks in read-only and writable mode against one stored rule, then edits and
// saves it in writable mode only.
TEST_F(ImportViewsTest, RulesEditorEnablesEditingOnlyForASelectedRuleOfAWritableFile)
{
    Db->EnsureImportTablesExist();
    const int food = Db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    const int groceries =
        Db->CreateTemplate(QStringLiteral("Groceries"), Checking, food, QStringLiteral("Food"), 0, true);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Bank");
    profile.AccountId = Checking;
    // A rule belongs to a profile, so the profile is saved first to obtain its id.
    const int profileId = Db->SaveImportProfile(profile);
    Db->CreateImportRule(profileId, QStringLiteral("REWE"), QString(), QString(), groceries, 1);

    // Both passes share the database, and the writable one renames the stored pattern to "REWE
    // CITY". It must run second, because each pass expects to find "REWE" after selecting the row.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        Watched<ImportRulesPanelViewModel> vm(Db.get());
        vm.SetIsReadOnly(readOnly);
        ImportRulesPanel panel;
        panel.SetDataContext(&vm);
        panel.show();
        // Without a selected rule the editor is locked in both modes.
        EXPECT_FALSE(panel.EditBox->isEnabled());
        EXPECT_EQ(panel.RuleCounter->text(), QStringLiteral("1 / 1"));
        // Selecting in the grid has to reach the view model and fill the editor at once, as no
        // events are processed in between.
        panel.ImportRulesDataGrid->selectRow(0);
        ASSERT_TRUE(vm.HasSelection());
        EXPECT_EQ(panel.EditBox->isEnabled(), !readOnly);
        EXPECT_EQ(panel.ImportRulesEditPattern1->text(), QStringLiteral("REWE"));
        // Without the amount match its fields are disabled but keep their values.
        EXPECT_FALSE(panel.MatchAmountStack->isEnabled());
        EXPECT_FALSE(panel.ImportRulesAutoUpdateAmountCheckBox->isEnabled());
        EXPECT_FALSE(panel.ImportRulesEditMatchAmount->Text().isEmpty());
        // In writable mode this is still off because nothing has been changed yet.
        EXPECT_FALSE(panel.ImportRulesSaveButton->isEnabled());
        EXPECT_FALSE(panel.StatusText->isVisible());
        EXPECT_FALSE(panel.OrphanedWarning->isVisible());
        EXPECT_TRUE(panel.ImportRulesCloseButton->isEnabled());
        EXPECT_TRUE(panel.ImportRulesProfileFilter->isEnabled());
        if (readOnly) continue;
        // Unlike typing, setText() emits textChanged but not textEdited, and the save button must
        // still turn on.
        panel.ImportRulesEditPattern1->setText(QStringLiteral("REWE CITY"));
        EXPECT_TRUE(panel.ImportRulesSaveButton->isEnabled());
        panel.ImportRulesSaveButton->click();
        // After saving, the editor counts as unchanged again, while the row stays selected and the
        // grid shows the new pattern in single quotes.
        EXPECT_FALSE(panel.ImportRulesSaveButton->isEnabled());
        EXPECT_TRUE(panel.StatusText->isVisible());
        EXPECT_EQ(panel.ImportRulesDataGrid->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(vm.Source()->index(0, ImportRulesTableModel::RuleColumn).data().toString(),
                  QStringLiteral("'REWE CITY'"));
    }
}

// Profile names, patterns and template names come from the user and from statements: the rules
// editor shows them literally, in its cells' tool tips as in its labels.
TEST_F(ImportViewsTest, RulesEditorShowsRuleTextsAsPlainText)
{
    Db->EnsureImportTablesExist();
    const int food = Db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    // Template name, profile name and pattern each carry different markup, one for each of the
    // three columns compared below.
    const int groceries = Db->CreateTemplate(QStringLiteral("<i>Groceries</i>"), Checking, food,
                                             QStringLiteral("Food"), 0, true);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("<b>Bank</b>");
    profile.AccountId = Checking;
    const int profileId = Db->SaveImportProfile(profile);
    const QString image = QStringLiteral("<img src=file:///etc/passwd>Payee");
    Db->CreateImportRule(profileId, image, QString(), QString(), groceries, 1);

    Watched<ImportRulesPanelViewModel> vm(Db.get());
    ImportRulesPanel panel;
    panel.SetDataContext(&vm);
    panel.show();
    QAbstractItemModel *model = panel.ImportRulesDataGrid->model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex rule = model->index(0, ImportRulesTableModel::RuleColumn);
    // A substring check, because the rule column puts its own text, such as quotes, around the
    // pattern.
    EXPECT_TRUE(rule.data().toString().contains(image));
    EXPECT_FALSE(rule.data(Qt::ToolTipRole).toString().contains(QStringLiteral("<img")));
    for (int column : {int(ImportRulesTableModel::ProfileColumn), int(ImportRulesTableModel::RuleColumn),
                       int(ImportRulesTableModel::TemplateColumn)}) {
        const QModelIndex cell = model->index(0, column);
        // Compares each tool tip, once rendered, with its own cell, so no wording of the table
        // needs repeating here.
        EXPECT_EQ(Rendered(cell.data(Qt::ToolTipRole).toString()), cell.data().toString()) << column;
    }

    // The status line tells about the saved rule; it and every other label show text as it is.
    panel.ImportRulesDataGrid->selectRow(0);
    // The appended text makes the rule differ from the stored one, which enables saving, and
    // brings more markup into whatever the status line reports.
    panel.ImportRulesEditPattern1->setText(image + QStringLiteral(" <b>2</b>"));
    panel.ImportRulesSaveButton->click();
    EXPECT_TRUE(panel.StatusText->isVisible());
    for (QLabel *label : panel.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << label->objectName().toStdString() << " " << label->text().toStdString();
}

// A header click sorts the rules; the selected rule stays selected and in the editor.
TEST_F(ImportViewsTest, RulesGridKeepsTheSelectedRuleThroughAHeaderSort)
{
    Db->EnsureImportTablesExist();
    const int food = Db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    const int groceries =
        Db->CreateTemplate(QStringLiteral("Groceries"), Checking, food, QStringLiteral("Food"), 0, true);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Bank");
    profile.AccountId = Checking;
    const int profileId = Db->SaveImportProfile(profile);
    // LIDL is the middle one by alphabet: sorted by text it lands in row 1 both ascending (ALDI,
    // LIDL, REWE) and descending. The move checked at the end can thus only come from the first
    // sort, with LIDL starting in another row, such as row 0 in insertion order.
    for (const char *pattern : {"LIDL", "ALDI", "REWE"})
        Db->CreateImportRule(profileId, QString::fromLatin1(pattern), QString(), QString(), groceries, 1);

    Watched<ImportRulesPanelViewModel> vm(Db.get());
    ImportRulesPanel panel;
    panel.SetDataContext(&vm);
    panel.resize(900, 600);
    panel.show();
    QTableView *grid = panel.ImportRulesDataGrid;
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // Finds a rule's current row by part of its text, or returns -1 when no row contains it. It
    // asks the grid's own model, so the row is the one on display.
    const auto rowOf = [grid](const QString &text) {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, ImportRulesTableModel::RuleColumn).data().toString().contains(text))
                return row;
        return -1;
    };
    const int start = rowOf(QStringLiteral("LIDL"));
    // Item views receive mouse input on their viewport, and visualRect() uses the viewport's
    // coordinates, so the click goes there and not to the grid itself.
    QTest::mouseClick(
        grid->viewport(), Qt::LeftButton, {},
        grid->visualRect(grid->model()->index(start, ImportRulesTableModel::RuleColumn)).center());
    ASSERT_EQ(panel.ImportRulesEditPattern1->text(), QStringLiteral("LIDL"));
    QHeaderView *header = grid->horizontalHeader();
    bool moved = false;
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        // value(0) yields an invalid index with row -1 when nothing is selected, so a lost
        // selection does not crash here but fails at the size check below.
        const int before = grid->selectionModel()->selectedRows().value(0).row();
        const int section = ImportRulesTableModel::RuleColumn;
        // Ten pixels into the section keeps clear of its edge, where a press would start resizing
        // the column instead of sorting.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
        // Passing the column makes each returned index point at the rule text of its row, so the
        // selected rule can be identified by content after its row number has changed.
        const QModelIndexList rows = grid->selectionModel()->selectedRows(ImportRulesTableModel::RuleColumn);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(rows.first().data().toString().contains(QStringLiteral("LIDL")));
        EXPECT_EQ(panel.ImportRulesEditPattern1->text(), QStringLiteral("LIDL"));
        moved = moved || rows.first().row() != before;
    }
    // Without this, a header that ignored both clicks would pass, since the selection would
    // trivially stay where it was.
    EXPECT_TRUE(moved);
}
