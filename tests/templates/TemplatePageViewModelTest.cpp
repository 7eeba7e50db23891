/*
 * Checks the page that lists a file's templates, and the list model behind it. The tests create
 * the page first and then open the file, change templates or accounts through the database, and
 * read the result back from the page, so mostly the page has to follow by itself. Explicit reloads
 * appear where that is the point of the test. Much of it is about the selection: it has to stay on
 * the same template while rows are added, removed, sorted or reloaded. The last test drives the
 * list model alone with rows made by hand.
 */
#include "templates/TemplatePageViewModel.h"

#include <QIcon>
#include <QTreeView>

#include "TemplatesTestSupport.h"
#include "controls/AccountTypeIcon.h"
#include "support/ModelContract.h"
#include "templates/TemplateTab.h"

namespace {

class TemplatePageViewModelTest : public TemplatesFileTest
{
};

// Reads the rows in the model's present order, so the same helper also shows the effect of a sort.
QStringList Names(const TemplatePageViewModel &page)
{
    QStringList names;
    for (int row = 0; row < page.Model()->rowCount(); ++row)
        names << page.Model()->RowAt(row).TemplateName;
    return names;
}

// A visible marker for no selection, which no template in these tests has as its name.
QString Selected(const TemplatePageViewModel &page)
{
    const std::optional<TemplateViewModel> row = page.SelectedTemplate();
    return row ? row->TemplateName : QStringLiteral("<none>");
}

} // namespace

TEST_F(TemplatePageViewModelTest, PageListsEveryTemplateWithItsValuesIncludingHiddenOnes)
{
    Template(QStringLiteral("Rent"), bank, rent, QStringLiteral("Rent $$_MM/JJJJ_$$"), 850);
    Template(QStringLiteral("Import: ACME"), bank, food, QString(), 0, true);
    Template(QStringLiteral("Bare"), -1, -1, QStringLiteral("x"));
    Watched<TemplatePageViewModel> page;
    Open();
    // The templates were created in another order; the page lists them by name. The check is an
    // ASSERT because the rows are indexed below.
    ASSERT_EQ(Names(page),
              (QStringList{QStringLiteral("Bare"), QStringLiteral("Import: ACME"), QStringLiteral("Rent")}));
    const std::vector<TemplateViewModel> &rows = page.Templates();
    // Account ids of -1 and an amount that was not given reach the page as missing values, not as
    // -1 or 0.
    EXPECT_FALSE(rows[0].Amount.has_value());
    EXPECT_FALSE(rows[0].SourceAccountId.has_value());
    EXPECT_TRUE(rows[1].IsHidden);
    EXPECT_EQ(rows[2].Amount, Money::FromUnits(850));
    EXPECT_EQ(rows[2].SourceAccountId, bank);
    EXPECT_EQ(rows[2].SourceAccountPath, QStringLiteral("Assets.Bank"));
    EXPECT_EQ(rows[2].TargetAccountPath, QStringLiteral("Expenses.Rent"));
    EXPECT_FALSE(rows[2].IsHidden);
    // Row 1 is the import template. The column shows the hidden flag as a tick, but the grid must
    // not let the user change it there.
    const QModelIndex hidden = page.Model()->index(1, TemplateListModel::HiddenColumn);
    EXPECT_EQ(hidden.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(page.Model()->flags(hidden) & Qt::ItemIsUserCheckable);
}

TEST_F(TemplatePageViewModelTest, PageSelectsSavedTemplatesAndKeepsTheSelectionAcrossChanges)
{
    Template(QStringLiteral("Alpha"), bank, food);
    Template(QStringLiteral("Beta"), bank, rent);
    Watched<TemplatePageViewModel> page;
    Open();
    int scrolls = 0;
    // Connected after Open(), so scroll requests made while the file loads are not counted.
    QObject::connect(&page, &TemplatePageViewModel::ScrollSelectionIntoViewRequested, [&] { ++scrolls; });

    // Nothing is called on the page here: it learns of the new template from the change in the
    // database.
    Template(QStringLiteral("Gamma"), cash, food);
    EXPECT_EQ(Selected(page), QStringLiteral("Gamma")) << "a new template is selected";
    EXPECT_EQ(scrolls, 1);

    // A name that is not found leaves the selection where it was.
    page.SelectTemplateByName(QStringLiteral("beta"));
    EXPECT_EQ(Selected(page), QStringLiteral("Gamma")) << "names compare exactly";
    page.SelectTemplateByName(QStringLiteral("Beta"));
    // Rows are in name order, so index 0 is Alpha. Deleting it moves Beta from row 1 to row 0, and
    // the selection has to move along instead of staying on the row number.
    const int alpha = page.Templates()[0].TemplateId;
    _db->DeleteTemplate(alpha);
    EXPECT_EQ(Selected(page), QStringLiteral("Beta")) << "a deletion keeps a surviving selection";

    // Beta is now at index 0. Once the selected template is gone, its neighbour Gamma must not
    // inherit the selection.
    const int beta = page.Templates()[0].TemplateId;
    _db->DeleteTemplate(beta);
    EXPECT_EQ(Selected(page), QStringLiteral("<none>"));

    page.SelectTemplateByName(QStringLiteral("Gamma"));
    // The id and the name stay as they were and just the text changes. Losing the selection on
    // reload shows that a row is found again by more than its id and name.
    _connector->ExecuteInTransaction(
        [](SQLiteConnection &c) { c.Execute(QStringLiteral("UPDATE Templates SET Text = 'changed'")); });
    page.LoadTemplates();
    EXPECT_EQ(Selected(page), QStringLiteral("<none>")) << "a row changed elsewhere loses the selection";
}

TEST_F(TemplatePageViewModelTest, PageFindsNamesBeyondAsciiExactlyAsShown)
{
    Template(QStringLiteral("\u00C4rger"), bank, food);
    Template(QStringLiteral("\U0001F600 Smile"), bank, food, QStringLiteral("\u00E9t\u00E9"));
    // Bytes that are no UTF-8, as another program may leave them: shown with a replacement mark.
    _connector->ExecuteInTransaction([](SQLiteConnection &c) {
        // Casting a blob to text keeps its bytes as they are. 4F 6C is "Ol", and FF cannot occur
        // in UTF-8, so the name shows as "Ol" with one U+FFFD; FE 78 shows as U+FFFD and "x".
        c.Execute(QStringLiteral("INSERT INTO Templates (TemplateName, Text) VALUES "
                                 "(CAST(X'4F6CFF' AS TEXT), CAST(X'FE78' AS TEXT))"));
    });
    Watched<TemplatePageViewModel> page;
    Open();
    const struct
    {
        // `name` is what is searched for and `selects` the expected selection in UTF-8. A
        // lower-case umlaut, a name without its replacement mark and one half of the emoji's
        // surrogate pair (D83D DE00) must all find nothing.
        QString name;
        const char *selects;
    } cases[] = {
        {QStringLiteral("\u00C4rger"), "\xC3\x84rger"},
        {QStringLiteral("\u00E4rger"), "<none>"},
        {QStringLiteral("\U0001F600 Smile"), "\xF0\x9F\x98\x80 Smile"},
        {QStringLiteral("Ol\uFFFD"), "Ol\xEF\xBF\xBD"},
        {QStringLiteral("Ol"), "<none>"},
        {QString(QChar(0xD83D)) + QStringLiteral(" Smile"), "<none>"}, // a lone surrogate
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selects);
        page.RowSelection()->clear();
        page.SelectTemplateByName(c.name);
        EXPECT_EQ(Selected(page), QString::fromUtf8(c.selects));
    }
    page.SelectTemplateByName(QStringLiteral("Ol\uFFFD"));
    const std::optional<TemplateViewModel> odd = page.SelectedTemplate();
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->Text, QStringLiteral("\uFFFDx"));
    // The stored bytes differ from the shown name, yet comparing the row as shown before and after
    // the reload has to match.
    page.LoadTemplates();
    EXPECT_EQ(Selected(page), QStringLiteral("Ol\uFFFD")) << "a reload finds the row again";
}

TEST_F(TemplatePageViewModelTest, PageFollowsRenamedAndMovedAccountsAndKeepsTheSelection)
{
    Template(QStringLiteral("Rent"), bank, rent);
    Template(QStringLiteral("Shop"), cash, food);
    Watched<TemplatePageViewModel> page;
    Open();
    page.SelectTemplateByName(QStringLiteral("Shop"));
    // The bank account gets a new name, then food moves from its old parent to below rent. Both
    // touch paths the page already shows: the source of row 0 and the target of row 1.
    _db->UpdateAccount(bank, QStringLiteral("Girokonto"), QString(), AccountTyp::Asset, 1, true, 0);
    _db->UpdateAccount(food, QStringLiteral("Food"), QString(), AccountTyp::Expense, rent, true, 0);
    const std::vector<TemplateViewModel> &rows = page.Templates();
    ASSERT_EQ(rows.size(), 2u);
    // The paths are new although the test never calls LoadTemplates().
    EXPECT_EQ(rows[0].SourceAccountPath, QStringLiteral("Assets.Girokonto"));
    EXPECT_EQ(rows[1].TargetAccountPath, QStringLiteral("Expenses.Rent.Food"));
    EXPECT_EQ(Selected(page), QStringLiteral("Shop"));
}

TEST_F(TemplatePageViewModelTest, PageIgnoresChangesOfAnotherFileAndEmptiesOnClose)
{
    Watched<TemplatePageViewModel> page;
    Open();
    QTemporaryDir otherDir;
    auto other = std::make_unique<SQLiteDatabaseInterface>(
        SQLiteDatabaseCreator().CreateDB(otherDir.filePath(QStringLiteral("other.quorvell")), QString()));
    // The second file is written while the first one is open in the page, so the page has to tell
    // which file a change belongs to.
    other->CreateTemplate(QStringLiteral("Elsewhere"), -1, -1, QStringLiteral("x"), 0, false);
    EXPECT_TRUE(Names(page).isEmpty());

    // The counterpart to the check above: a change in the page's own file does show up.
    Template(QStringLiteral("Here"), -1, -1, QStringLiteral("x"));
    EXPECT_EQ(Names(page), QStringList{QStringLiteral("Here")});
    // On this message alone the page must let go of its data source and drop its rows.
    MessageBus::Current().SendMessage(DatabaseClosedEvent());
    EXPECT_EQ(page.Source(), nullptr);
    EXPECT_TRUE(Names(page).isEmpty());
    // The page is not used up by a close; it attaches to the next file that opens.
    Open();
    EXPECT_NE(page.Source(), nullptr);
    EXPECT_TRUE(page.IsInDefaultSortOrder());
}

// Another file's new template, even one of a name this file has, neither moves the selection
// nor asks for a scroll.
TEST_F(TemplatePageViewModelTest, PageKeepsTheSelectionWhenAnotherFileCreatesATemplate)
{
    Template(QStringLiteral("Alpha"), bank, food);
    Template(QStringLiteral("Beta"), bank, rent);
    Watched<TemplatePageViewModel> page;
    Open();
    page.SelectTemplateByName(QStringLiteral("Beta"));
    int scrolls = 0;
    QObject::connect(&page, &TemplatePageViewModel::ScrollSelectionIntoViewRequested, [&] { ++scrolls; });
    QTemporaryDir otherDir;
    SQLiteDatabaseInterface other(
        SQLiteDatabaseCreator().CreateDB(otherDir.filePath(QStringLiteral("other.quorvell")), QString()));
    // Looking the new name up in the list would find this file's own Alpha and pull the selection
    // away from Beta.
    other.CreateTemplate(QStringLiteral("Alpha"), -1, -1, QStringLiteral("x"), 0, false);
    EXPECT_EQ(Selected(page), QStringLiteral("Beta"));
    EXPECT_EQ(scrolls, 0);
}

TEST_F(TemplatePageViewModelTest, SortingKeepsTheSelectionAndResetReturnsToTheDatabaseOrder)
{
    Template(QStringLiteral("a"), bank, food, QString(), 20);
    Template(QStringLiteral("B"), -1, -1, QStringLiteral("no amount"));
    Template(QStringLiteral("c"), bank, rent, QString(), 2.5);
    Watched<TemplatePageViewModel> page;
    Open();
    page.SelectTemplateByName(QStringLiteral("a"));

    // The amounts are 20 for a, none for B and 2.5 for c. With the missing one taken as 0 the
    // order is B, c, a; compared as text, 2.5 would come after 20.
    page.Model()->sort(TemplateListModel::AmountColumn, Qt::AscendingOrder);
    EXPECT_FALSE(page.IsInDefaultSortOrder());
    EXPECT_EQ(Names(page), (QStringList{QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("a")}))
        << "a missing amount sorts as 0";
    page.Model()->sort(TemplateListModel::SourceColumn, Qt::AscendingOrder);
    // Just the first row is checked, because a and c share the same source account and tie.
    EXPECT_EQ(Names(page).first(), QStringLiteral("B")) << "no account sorts first";
    page.Model()->sort(TemplateListModel::NameColumn, Qt::DescendingOrder);
    // Compared by character code, "B" would come before "a" and the descending order would be c,
    // a, B.
    EXPECT_EQ(Names(page), (QStringList{QStringLiteral("c"), QStringLiteral("B"), QStringLiteral("a")}))
        << "names sort without regard to case";
    EXPECT_EQ(Selected(page), QStringLiteral("a"));
    // The reload brings the rows in the database's order, and the chosen sort has to be applied to
    // them again.
    page.LoadTemplates();
    EXPECT_EQ(Names(page).first(), QStringLiteral("c")) << "a reload keeps the sort";

    page.ResetSortCommand()->Execute();
    EXPECT_TRUE(page.IsInDefaultSortOrder());
    // The database compares by character code, so the capital B comes before a and c.
    EXPECT_EQ(Names(page), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("c")}))
        << "the database's order";
    EXPECT_EQ(Selected(page), QStringLiteral("a"));
}

TEST_F(TemplatePageViewModelTest, LanguageChangeRenamesHeadersDropsTheSortAndKeepsTheSelection)
{
    Template(QStringLiteral("a"), bank, food);
    Template(QStringLiteral("b"), bank, rent);
    Watched<TemplatePageViewModel> page;
    Open();
    page.SelectTemplateByName(QStringLiteral("b"));
    // The descending sort puts b in row 0. When the language change drops the sort, b goes back to
    // row 1 and the selection has to go with it.
    page.Model()->sort(TemplateListModel::NameColumn, Qt::DescendingOrder);
    UseCulture(QLocale(QLocale::French, QLocale::France));
    MessageBus::Current().SendMessage(CultureChangedEvent(QLocale()));
    EXPECT_EQ(page.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Modèle"));
    // Row 0 is a again, so its target is food. The headers are translated, but the account keeps
    // the name it has in the file.
    EXPECT_EQ(page.Model()->index(0, TemplateListModel::TargetColumn).data().toString(),
              QStringLiteral("Food"));
    EXPECT_TRUE(page.IsInDefaultSortOrder());
    EXPECT_EQ(Selected(page), QStringLiteral("b"));
}

TEST_F(TemplatePageViewModelTest, AccountNamesTakeTheirTypesColourBesideASixteenPixelIcon)
{
    // The names give the row order, so a, b and c are rows 0, 1 and 2 in the table below.
    Template(QStringLiteral("a"), salary, bank);
    Template(QStringLiteral("b"), cash, food);
    Template(QStringLiteral("c"), -1, -1, QStringLiteral("x"));
    Watched<TemplatePageViewModel> page;
    Open();
    // Income gets the darker shade text has on the accounts page; no account, no colour.
    const struct
    {
        // An invalid QColor is the expected value where the model gives no colour. darker(150)
        // divides the brightness by 1.5, for the green here from 197 to about 131.
        int row, column;
        QColor colour;
    } cases[] = {
        {0, TemplateListModel::SourceColumn, QColor(QStringLiteral("#28C542")).darker(150)},
        {0, TemplateListModel::TargetColumn, QColor(QStringLiteral("#2854C5"))},
        {1, TemplateListModel::SourceColumn, QColor(QStringLiteral("#2854C5"))},
        {1, TemplateListModel::TargetColumn, QColor(QStringLiteral("#C52828"))},
        {2, TemplateListModel::SourceColumn, QColor()},
        {2, TemplateListModel::NameColumn, QColor()},
    };
    for (const auto &c : cases) {
        // Row and column in one number: 12 is row 1, column 2.
        SCOPED_TRACE(c.row * 10 + c.column);
        EXPECT_EQ(page.Model()->index(c.row, c.column).data(Qt::ForegroundRole).value<QColor>(), c.colour);
    }
    // Declared after the page, so the tab is destroyed first and does not outlive its data
    // context.
    TemplateTab tab;
    tab.SetDataContext(&page);
    const auto *grid = tab.findChild<QTreeView *>(QStringLiteral("templates"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->iconSize(), QSize(16, 16));
}

TEST(TemplateListModelTest, CellsShowWhatTheRowsDeriveInEveryLanguage)
{
    // Paths the cache must not confuse: one id with two paths, roots in another case, a root
    // alone, empty segments, no account.
    const struct
    {
        // Both rows with id 7 must keep their own path; a cache keyed by the id alone would give
        // the second the name of the first. An empty id goes with an empty path.
        std::optional<int> id;
        const char *path;
    } accounts[] = {{7, "Assets.Bank"},   {7, "Assets.Bank.Old"}, {8, "assets.Cash"},  {2, "Income"},
                    {9, "Expenses..Car"}, {std::nullopt, ""},     {12, "Other.Thing"}, {13, "Income.Salary"}};
    std::vector<TemplateViewModel> rows;
    for (const auto &source : accounts) {
        TemplateViewModel row;
        row.TemplateName = QString::fromUtf8(source.path);
        row.SourceAccountId = source.id;
        row.SourceAccountPath = QString::fromUtf8(source.path);
        // The target is the same in all rows and also appears as the last row's source, so one
        // account is shown in both columns.
        row.TargetAccountId = 13;
        row.TargetAccountPath = QStringLiteral("Income.Salary");
        row.Amount = Money::FromCents(123456);
        rows.push_back(row);
    }
    Watched<TemplateListModel> model;
    model.SetRows(rows);
    // The same model goes through all three languages, so anything it remembered from the last one
    // has to be renewed by Retranslate().
    for (const QLocale &culture :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::French, QLocale::France)}) {
        UseCulture(culture);
        model.Retranslate();
        for (int i = 0; i < model.rowCount(); ++i) {
            const TemplateViewModel &row = model.RowAt(i);
            SCOPED_TRACE((culture.name() + QLatin1Char(' ') + row.SourceAccountPath).toStdString());
            const auto cell = [&](int column, int role = Qt::DisplayRole) {
                // Each cell is compared with what the row itself derives at that moment, which is
                // the reference for the text the model hands out.
                return model.index(i, column).data(role);
            };
            EXPECT_EQ(cell(TemplateListModel::SourceColumn).toString(), row.SourceAccountDisplayName());
            EXPECT_EQ(cell(TemplateListModel::TargetColumn).toString(), row.TargetAccountDisplayName());
            EXPECT_EQ(cell(TemplateListModel::SourceColumn, TemplateListModel::StyleClassRole).toString(),
                      row.SourceAccountClass());
            if (!row.SourceAccountPath.isEmpty()) {
                // The accounts page's symbol in the type's colour, not a bare colour swatch.
                const QVariant decoration = cell(TemplateListModel::SourceColumn, Qt::DecorationRole);
                ASSERT_EQ(decoration.typeId(), QMetaType::QIcon);
                // Two QIcons have the same cache key when they share their data, so this asks for
                // the very icon that ForBrush() hands out, not just one that looks like it.
                EXPECT_EQ(decoration.value<QIcon>().cacheKey(),
                          AccountTypeIcon::ForBrush(row.SourceAccountBrush()).cacheKey());
            }
            EXPECT_EQ(cell(TemplateListModel::AmountColumn).toString(), row.AmountFormatted());
        }
    }
    // This test has no fixture of its own to clean up, so it leaves English behind instead of
    // French for the tests that run after it.
    UseCulture(QLocale(QLocale::English, QLocale::UnitedStates));
}
