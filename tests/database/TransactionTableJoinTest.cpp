#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

#include "database/TransactionTable.h"

namespace {

constexpr int DistinctTexts = 40000; // far more than one shard of the join holds before it grows

QByteArray TextOf(int id)
{
    return "Text " + QByteArray::number((id * 7919) % DistinctTexts);
}

// Rows first..first+count-1 with dates that rise with the id, each text shared by several rows
// of this part and of others.
TransactionTable Rows(int first, int count)
{
    TransactionTable table;
    for (int id = first; id < first + count; ++id) {
        const QByteArray date = QByteArray::number(2000 + id / 336) + '-' +
                                QByteArray::number(101 + id % 336 / 28).mid(1) + '-' +
                                QByteArray::number(101 + id % 28).mid(1);
        const QByteArray created = date + " 10:00:00";
        const QByteArray text = TextOf(id), voucher = "V" + QByteArray::number(id % 13);
        const bool hasVoucher = id % 3 != 0;
        table.Append(id, date.constData(), static_cast<int>(date.size()), 1, 2, text.constData(),
                     static_cast<int>(text.size()), id / 100.0, created.constData(),
                     static_cast<int>(created.size()), nullptr, 0, hasVoucher ? voucher.constData() : nullptr,
                     static_cast<int>(voucher.size()));
    }
    return table;
}

} // namespace

// Parts with tens of thousands of distinct texts join into the table one read gives: the same
// rows in journal order, each text stored once and numbered once, and the joined table finds its
// texts again when a row comes in later.
TEST(TransactionTableJoin, ManyDistinctTextsJoinAsOneRead)
{
    constexpr int partRows = 15000, partCount = 4;
    TransactionTable one = Rows(1, partRows * partCount);
    one.SortForJournal();
    for (const bool inIdOrder : {true, false})
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message()
                         << threads << " threads, parts " << (inIdOrder ? "in" : "out of") << " id order");
            std::vector<TransactionTable> parts;
            for (int k = 0; k < partCount; ++k) {
                const int part = inIdOrder ? k : partCount - 1 - k;
                parts.push_back(Rows(1 + part * partRows, partRows));
            }
            TransactionTable joined = TransactionTable::Join(parts, 16, threads);
            ASSERT_EQ(joined.RowCount(), one.RowCount());
            ASSERT_EQ(joined.DistinctTextCount(), one.DistinctTextCount());
            EXPECT_EQ(joined.DistinctTextCount(), DistinctTexts);
            for (int r = 0; r < one.RowCount(); ++r) {
                ASSERT_EQ(joined.Row(r).TransactionID, one.Row(r).TransactionID) << "row " << r;
                ASSERT_EQ(joined.TextBytes(r), TextOf(joined.Row(r).TransactionID)) << "row " << r;
                ASSERT_EQ(joined.VoucherID(r), one.VoucherID(r)) << "row " << r;
                ASSERT_EQ(joined.DateText(r), one.DateText(r)) << "row " << r;
            }
            // Equal texts share their number.
            std::vector<int> firstRowOfText(static_cast<std::size_t>(DistinctTexts), -1);
            for (int r = 0; r < joined.RowCount(); ++r) {
                int &seen = firstRowOfText[joined.Row(r).TextId];
                if (seen < 0) seen = r;
                ASSERT_EQ(joined.TextBytes(seen), joined.TextBytes(r)) << "row " << r;
            }
            // A later row with a known text adds no text.
            const TransactionTable later = Rows(partRows * partCount + 1, 1);
            joined.InsertRow(later, 0);
            EXPECT_EQ(joined.DistinctTextCount(), DistinctTexts);
        }
}
