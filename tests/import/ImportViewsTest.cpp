#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

#include "accounts/AccountSelectorViewModel.h"
#include "controls/CurrencyTextBox.h"
#include "core/StringTables.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/CsvImportPanel.h"
#include "import/ImportRulesPanel.h"
#include "import/ImportRulesTableModel.h"
#include "support/TestEnvironment.h"

namespace {

class ImportViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StringTables::LoadLanguages({QStringLiteral("en")});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("t.quorvell")), QString());
        Db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        Checking = Db->CreateAccount(QStringLiteral("Checking"), QString(), AccountTyp::Asset, 1, true, 0);
    }

    QString WriteStatement(const QByteArray &content)
    {
        const QString path = _dir.filePath(QStringLiteral("statement.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // What a tool tip shows once Qt has rendered it.
    static QString Rendered(const QString &toolTip)
    {
        QTextDocument doc;
        doc.setHtml(toolTip);
        return doc.toPlainText();
    }

    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> Db;
    int Checking = 0;
};

} // namespace

TEST_F(ImportViewsTest, StatementTextsAreShownAsPlainTextEverywhere)
{
    const QString bold = QStringLiteral("<b>Bold</b> shop");
    const QString image = QStringLiteral("<img src=file:///etc/passwd>Payee");
    const QString path =
        WriteStatement("Kontoauszug <i>Giro</i>\n"
                       "Datum;Betrag;Text;<u>Hinweis</u>\n"
                       "01.02.2024;-5,00;<b>Bold</b> shop;<img src=file:///etc/passwd>Payee\n"
                       "02.02.2024;-7,50;Bakery;x\n");
    CsvImportPanelViewModel vm(Db.get());
    vm.SelectBankAccountById(Checking);
    vm.SetFilePath(path);
    vm.SetSkipLines(1);
    ASSERT_TRUE(WaitUntil([&] { return vm.HasLivePreview() && !vm.IsRefreshing(); }));
    CsvImportPanel panel;
    panel.SetDataContext(&vm);
    vm.SetIsDetailsExpanded(true);
    panel.show();

    QAbstractItemModel *model = panel.ImportCsvPreviewTreeDataGrid->model();
    ASSERT_NE(model, nullptr);
    ASSERT_GE(model->columnCount(), 4);
    EXPECT_EQ(model->index(0, 2).data().toString(), bold);
    EXPECT_EQ(model->index(0, 3).data().toString(), image);
    // Tool tips are rich text in Qt: the cell's text must come out literally, markup included.
    EXPECT_EQ(Rendered(model->index(0, 2).data(Qt::ToolTipRole).toString()), bold);
    EXPECT_EQ(Rendered(model->index(0, 3).data(Qt::ToolTipRole).toString()), image);
    EXPECT_FALSE(model->index(0, 3).data(Qt::ToolTipRole).toString().contains(QStringLiteral("<img")));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("<u>Hinweis</u>"));
    EXPECT_EQ(Rendered(model->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString()),
              QStringLiteral("<u>Hinweis</u>"));
    EXPECT_TRUE(panel.ImportCsvHeaderTextBox->toPlainText().contains(QStringLiteral("<i>Giro</i>")));
    bool offered = false;
    for (int i = 0; i < panel.ImportCsvColTextComboBox->count(); ++i)
        offered = offered || panel.ImportCsvColTextComboBox->itemText(i).contains(bold);
    EXPECT_TRUE(offered);
    // Every label of the dialog shows its text as it is.
    for (QLabel *label : panel.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST_F(ImportViewsTest, ImportDialogShowsDetailsOnlyWhenExpandedAndButtonsFollowTheRun)
{
    CsvImportPanelViewModel vm(Db.get());
    CsvImportPanel panel;
    panel.SetDataContext(&vm);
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
    panel.ImportCsvFilePathTextBox->setText(path);
    ASSERT_TRUE(WaitUntil([&] { return vm.HasLivePreview() && !vm.IsRefreshing(); }));
    EXPECT_TRUE(panel.ImportCsvPreviewTreeDataGrid->isVisible());
    EXPECT_FALSE(panel.PreviewPlaceholder->isVisible());
    EXPECT_TRUE(panel.ImportCsvImportButton->isEnabled());
    // The amount column holds both signs: no debit column.
    EXPECT_FALSE(panel.ImportCsvColNegAmountComboBox->isEnabled());
    EXPECT_FALSE(panel.ImportCsvColNegAmountComboBox->toolTip().isEmpty());
    // Choosing the text column's none entry disables the import.
    panel.ImportCsvColTextComboBox->setCurrentIndex(0);
    EXPECT_FALSE(vm.ColText.has_value());
    EXPECT_FALSE(panel.ImportCsvImportButton->isEnabled());
}

TEST_F(ImportViewsTest, RulesEditorEnablesEditingOnlyForASelectedRuleOfAWritableFile)
{
    Db->EnsureImportTablesExist();
    const int food = Db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    const int groceries =
        Db->CreateTemplate(QStringLiteral("Groceries"), Checking, food, QStringLiteral("Food"), 0, true);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Bank");
    profile.AccountId = Checking;
    const int profileId = Db->SaveImportProfile(profile);
    Db->CreateImportRule(profileId, QStringLiteral("REWE"), QString(), QString(), groceries, 1);

    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        ImportRulesPanelViewModel vm(Db.get());
        vm.SetIsReadOnly(readOnly);
        ImportRulesPanel panel;
        panel.SetDataContext(&vm);
        panel.show();
        EXPECT_FALSE(panel.EditBox->isEnabled());
        EXPECT_EQ(panel.RuleCounter->text(), QStringLiteral("1 / 1"));
        panel.ImportRulesDataGrid->selectRow(0);
        ASSERT_TRUE(vm.HasSelection());
        EXPECT_EQ(panel.EditBox->isEnabled(), !readOnly);
        EXPECT_EQ(panel.ImportRulesEditPattern1->text(), QStringLiteral("REWE"));
        // Without the amount match its fields are disabled but keep their values.
        EXPECT_FALSE(panel.MatchAmountStack->isEnabled());
        EXPECT_FALSE(panel.ImportRulesAutoUpdateAmountCheckBox->isEnabled());
        EXPECT_FALSE(panel.ImportRulesEditMatchAmount->Text().isEmpty());
        EXPECT_FALSE(panel.ImportRulesSaveButton->isEnabled());
        EXPECT_FALSE(panel.StatusText->isVisible());
        EXPECT_FALSE(panel.OrphanedWarning->isVisible());
        EXPECT_TRUE(panel.ImportRulesCloseButton->isEnabled());
        EXPECT_TRUE(panel.ImportRulesProfileFilter->isEnabled());
        if (readOnly) continue;
        panel.ImportRulesEditPattern1->setText(QStringLiteral("REWE CITY"));
        EXPECT_TRUE(panel.ImportRulesSaveButton->isEnabled());
        panel.ImportRulesSaveButton->click();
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
    const int groceries = Db->CreateTemplate(QStringLiteral("<i>Groceries</i>"), Checking, food,
                                             QStringLiteral("Food"), 0, true);
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("<b>Bank</b>");
    profile.AccountId = Checking;
    const int profileId = Db->SaveImportProfile(profile);
    const QString image = QStringLiteral("<img src=file:///etc/passwd>Payee");
    Db->CreateImportRule(profileId, image, QString(), QString(), groceries, 1);

    ImportRulesPanelViewModel vm(Db.get());
    ImportRulesPanel panel;
    panel.SetDataContext(&vm);
    panel.show();
    QAbstractItemModel *model = panel.ImportRulesDataGrid->model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex rule = model->index(0, ImportRulesTableModel::RuleColumn);
    EXPECT_TRUE(rule.data().toString().contains(image));
    EXPECT_FALSE(rule.data(Qt::ToolTipRole).toString().contains(QStringLiteral("<img")));
    for (int column : {int(ImportRulesTableModel::ProfileColumn), int(ImportRulesTableModel::RuleColumn),
                       int(ImportRulesTableModel::TemplateColumn)}) {
        const QModelIndex cell = model->index(0, column);
        EXPECT_EQ(Rendered(cell.data(Qt::ToolTipRole).toString()), cell.data().toString()) << column;
    }

    // The status line tells about the saved rule; it and every other label show text as it is.
    panel.ImportRulesDataGrid->selectRow(0);
    panel.ImportRulesEditPattern1->setText(image + QStringLiteral(" <b>2</b>"));
    panel.ImportRulesSaveButton->click();
    EXPECT_TRUE(panel.StatusText->isVisible());
    for (QLabel *label : panel.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << label->objectName().toStdString() << " " << label->text().toStdString();
}
