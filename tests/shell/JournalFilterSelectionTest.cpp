// The row commands act only on a row the user can see: a filter that hides the journal's selected
// row, or a reload that drops a page's selected row, drops the selection, so Edit and Delete
// cannot reach it.
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "ShellFixture.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/OverlayDialogHelper.h"
#include "shell/IconToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MessagePanel.h"
#include "shell/MessagePanelViewModel.h"
#include "support/FastKdf.h"
#include "support/ModelContract.h"
#include "templates/TemplateListModel.h"
#include "templates/TemplatePageViewModel.h"
#include "transactions/JournalModel.h"
#include "transactions/TransactionTab.h"

namespace {

class JournalFilterSelectionTest : public ::testing::Test, public ShellTestBase
{
protected:
    void SetUp() override
    {
        UserSettings::SetDisclaimerAcceptedVersion(1);
        const QString path = HomePath(QStringLiteral("Haushalt.quorvell"));
        std::shared_ptr<SQLiteDatabaseConnector> connector =
            SQLiteDatabaseCreator().CreateDB(path, QString());
        {
            SQLiteDatabaseInterface db(connector);
            const int giro =
                db.CreateAccount(QStringLiteral("Girokonto"), {}, AccountTyp::Asset, 1, true, 500);
            const int food =
                db.CreateAccount(QStringLiteral("Lebensmittel"), {}, AccountTyp::Expense, 3, true, 0);
            const QString year = QString::number(QDate::currentDate().year());
            const auto book = [&](const char *day, const char *text, double amount) {
                return db.CreateTransaction(year + QString::fromLatin1(day), giro, food,
                                            QString::fromUtf8(text), {}, amount);
            };
            book("-01-04", "Wocheneinkauf Aldi", 45.10);
            markt = book("-01-07", "Markt", 12.30);
            rewe = book("-01-11", "Wocheneinkauf Rewe", 38.75);
            book("-01-12", "Bäcker", 4.20);
        }
        connector->Close();
        window = std::make_unique<MainWindow>();
        vm = window->DataContext();
        WatchModelContracts(vm);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // As the application does: the delete question is asked in this window.
        OverlayDialogHelper::SetHost(vm);
        vm->OpenFileByPathAsync(path);
        WaitForOpen(*vm);
        ASSERT_TRUE(vm->IsFileOpen());
        ASSERT_TRUE(WaitUntil([&] { return Grid()->model() && Grid()->model()->rowCount() == 4; }));
    }
    void TearDown() override { OverlayDialogHelper::SetHost(nullptr); }

    QTableView *Grid() const { return window->TransactionPage->Grid(); }
    QModelIndex RowOf(int id) const
    {
        const int row = vm->TransactionViewModel()->Model()->RowOfId(id);
        return Grid()->model()->index(row, static_cast<int>(JournalModel::Column::Text));
    }
    QStringList SelectedTexts() const
    {
        QStringList texts;
        for (const QModelIndex &row :
             Grid()->selectionModel()->selectedRows(static_cast<int>(JournalModel::Column::Text)))
            texts << row.data().toString();
        return texts;
    }
    // Filters the journal on a text typed key by key into the filter dialog; Return applies.
    void FilterOn(const QString &text)
    {
        QTest::mouseClick(window->Toolbar->FilterTransactionsButton, Qt::LeftButton);
        OverlayHost *host = window->Host(OverlayId::TransactionFilter);
        ASSERT_TRUE(
            WaitUntil([&] { return host->isVisible() && host->isAncestorOf(QApplication::focusWidget()); }));
        auto *box = host->findChild<QLineEdit *>(QStringLiteral("FilterTextTextBox"));
        ASSERT_TRUE(box);
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == box; }));
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return !host->isVisible(); }));
    }

    std::unique_ptr<MainWindow> window;
    MainWindowViewModel *vm = nullptr;
    int giro = -1, food = -1, markt = -1, rewe = -1;
};

} // namespace

TEST_F(JournalFilterSelectionTest, AFilterThatHidesTheSelectedRowDropsItAndDeleteCannotReachIt)
{
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(RowOf(markt)).center());
    ASSERT_EQ(vm->SelectedTransactionId(), markt);
    ASSERT_TRUE(window->Toolbar->DeleteTransactionButton->isEnabled());

    FilterOn(QStringLiteral("wocheneinkauf"));
    ASSERT_TRUE(WaitUntil([&] { return Grid()->model()->rowCount() == 2; }));
    EXPECT_TRUE(SelectedTexts().isEmpty());
    EXPECT_EQ(vm->SelectedTransactionId(), -1);
    EXPECT_FALSE(window->Toolbar->EditTransactionButton->isEnabled());
    EXPECT_FALSE(window->Toolbar->DeleteTransactionButton->isEnabled());

    // Delete and Edit, from the tool bar or as commands without a row, reach nothing.
    OverlayHost *messages = window->Host(OverlayId::Message);
    QTest::mouseClick(window->Toolbar->DeleteTransactionButton, Qt::LeftButton);
    vm->DeleteTransactionCommand()->Execute();
    vm->EditTransactionCommand()->Execute();
    QApplication::processEvents();
    EXPECT_FALSE(messages->isVisible());
    EXPECT_FALSE(window->Host(OverlayId::Transaction)->isVisible());

    // A row the user picks among those shown is the one Delete offers.
    Grid()->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(RowOf(rewe)).center());
    ASSERT_EQ(vm->SelectedTransactionId(), rewe);
    QTest::mouseClick(window->Toolbar->DeleteTransactionButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return messages->isVisible(); }));
    auto *question = qobject_cast<MessagePanel *>(messages->Overlay()->DialogContent());
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->DataContext()->Message().contains(QStringLiteral("Wocheneinkauf Rewe")));
    EXPECT_FALSE(question->DataContext()->Message().contains(QStringLiteral("Markt")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !messages->isVisible(); }));
    EXPECT_TRUE(vm->DbInterface()->GetTransaction(markt).has_value());
    EXPECT_TRUE(vm->DbInterface()->GetTransaction(rewe).has_value());

    // The filter off (the button switches an active one off) and on again (the dialog holds the
    // text; Return applies it): the selected row is shown all along and stays selected.
    QTest::mouseClick(window->Toolbar->FilterTransactionsButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Grid()->model()->rowCount() == 4; }));
    EXPECT_EQ(SelectedTexts(), QStringList{QStringLiteral("Wocheneinkauf Rewe")});
    FilterOn(QString());
    ASSERT_TRUE(WaitUntil([&] { return Grid()->model()->rowCount() == 2; }));
    EXPECT_EQ(SelectedTexts(), QStringList{QStringLiteral("Wocheneinkauf Rewe")});
    EXPECT_EQ(vm->SelectedTransactionId(), rewe);
}

// The same on the templates page: a reload that drops the selected template (it was deleted)
// leaves the window no template to edit or delete.
TEST_F(JournalFilterSelectionTest, ADeletedTemplateIsNoLongerTheSelectedOne)
{
    SQLiteDatabaseInterface &db = *vm->DbInterface();
    const int id = db.CreateTemplate(QStringLiteral("Wocheneinkauf"), giro, food,
                                     QStringLiteral("Wocheneinkauf"), 0, false);
    TemplatePageViewModel *templates = vm->TemplateViewModel();
    ASSERT_TRUE(WaitUntil([&] { return templates->Model()->rowCount() == 1; }));
    window->Tabs->setCurrentIndex(3);
    templates->SelectTemplateByName(QStringLiteral("Wocheneinkauf"));
    ASSERT_EQ(vm->SelectedTemplateName(), QStringLiteral("Wocheneinkauf"));
    ASSERT_TRUE(window->Toolbar->DeleteTemplateButton->isEnabled());
    db.DeleteTemplate(id);
    ASSERT_TRUE(WaitUntil([&] { return templates->Model()->rowCount() == 0; }));
    EXPECT_TRUE(vm->SelectedTemplateName().isEmpty());
    EXPECT_FALSE(window->Toolbar->EditTemplateButton->isEnabled());
    EXPECT_FALSE(window->Toolbar->DeleteTemplateButton->isEnabled());
}
