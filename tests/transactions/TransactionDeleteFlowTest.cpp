/*
 * Runs the delete question for a booking against a fake dialog host that records questions and
 * holds back the answers, so the test decides when and how often each is given. A second request
 * while one is pending must ask nothing new yet still report its end, and a doubled answer must
 * delete only once.
 */
#include "TransactionDialogTestSupport.h"
#include "database/SQLiteConnection.h"
#include "database/SQLiteDatabaseConnector.h"
#include "support/ScopedCulture.h"
#include "transactions/TransactionPanelViewModel.h"

TEST_F(TransactionDialogTest, DeleteAsksWithTheTextAndDeletesOnce)
{
    FakeDialogHost host;
    const int withText = _db->CreateTransaction(QStringLiteral("2024-05-01"), bank, lunch,
                                                QStringLiteral("Lunch"), QString(), 7.5);
    const int blank =
        _db->CreateTransaction(QStringLiteral("2024-05-02"), bank, lunch, QStringLiteral("x"), QString(), 1);
    // Written by SQL to store a text of one blank, which must be treated like no text at all.
    _connector->ExecuteInTransaction([blank](SQLiteConnection &c) {
        c.Execute(QStringLiteral("UPDATE Transactions SET Text = ' ' WHERE TransactionID = ?"), {blank});
    });
    // The text is quoted as the language quotes, as in the account and template deletes.
    ScopedCulture german("de_DE");
    const QString question = QStringLiteral("Möchten Sie diese Buchung wirklich löschen?");
    const QString withLunch = QStringLiteral("Möchten Sie die Buchung „Lunch“ wirklich löschen?");
    // The cases share one file and run in order, so the remaining rows go from 2 to 1 to 0.
    const struct
    {
        const char *name;
        int id;
        bool answer;
        QString asked;
        int remaining;
    } cases[] = {
        {"declined", withText, false, withLunch, 2},
        {"confirmed", withText, true, withLunch, 1},
        {"no text", blank, true, question, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.Questions.clear();
        int ended = 0;
        TransactionPanelViewModel::ShowDeleteAsync(_db.get(), c.id, [&ended] { ++ended; });
        TransactionPanelViewModel::ShowDeleteAsync(_db.get(), c.id, [&ended] { ++ended; }); // a double click
        EXPECT_EQ(host.Questions, QStringList{c.asked});
        ASSERT_EQ(host.Pending.size(), 1u);
        // Copied first, so that it can be called again after the host has answered.
        auto answer = host.Pending[0];
        host.Answer(c.answer);
        answer(c.answer); // reported twice by the panel
        EXPECT_EQ(Stored(), c.remaining);
        EXPECT_EQ(ended, 2);
        EXPECT_TRUE(host.Errors.isEmpty());
    }
}
