// The join of journal parts read on several connections into one table.
#include <algorithm>
#include <atomic>
#include <bit>
#include <vector>

#include "core/ParallelWork.h"
#include "database/TransactionTable.h"

TransactionTable TransactionTable::Join(std::vector<TransactionTable> &parts, std::size_t room, int threads)
{
    TransactionTable table;
    if (parts.empty()) return table;
    table._accounts = parts.front()._accounts;
    const std::size_t count = parts.size();
    std::size_t rowCount = 0;
    for (TransactionTable &part : parts) {
        part._textIndex = {}; // the parts' own look-ups are not needed any more
        rowCount += part._rows.size();
        for (auto it = part._irregular.cbegin(); it != part._irregular.cend(); ++it)
            table._irregular.insert(it.key(), it.value());
    }

    // The texts of a part: its distinct texts, or one per row for a part that keeps them so.
    const auto textCount = [&](std::size_t k) {
        const TransactionTable &part = parts[k];
        return part._textsPerRow ? part._rows.size() : part._texts.size();
    };
    const auto textOf = [&](std::size_t k, std::uint32_t i) {
        const TransactionTable &part = parts[k];
        if (!part._textsPerRow) return part.DistinctText(i);
        const TransactionRow &row = part._rows[i];
        const std::uint32_t end = row.VoucherLength != TransactionRow::NullText ? row.VoucherOffset
                                  : i + 1 < part._rows.size()                   ? part._rows[i + 1].TextId
                                                              : static_cast<std::uint32_t>(part._pool.size());
        return QByteArrayView(part._pool.data() + row.TextId, static_cast<qsizetype>(end - row.TextId));
    };

    // Equal texts get one number: the texts are split by their hash into shards, each shard
    // numbered on its own thread, then the shards follow each other.
    constexpr std::size_t shards = 64;
    // Hashes as the table's look-up uses them (it masks the low bits of qHash); 32 bits are
    // more than any mask of a table of 32-bit text numbers takes.
    const auto shardOf = [](std::uint32_t hash) { return (hash >> 20) % shards; };
    std::vector<std::vector<std::uint32_t>> hashes(count);
    std::vector<std::size_t> voucherBytes(count, 0);
    ParallelWork::ForEach(count, threads, [&](std::size_t k) {
        for (const TransactionRow &row : parts[k]._rows)
            if (row.VoucherLength != TransactionRow::NullText) voucherBytes[k] += row.VoucherLength;
        hashes[k].resize(textCount(k));
        for (std::uint32_t i = 0; i < hashes[k].size(); ++i)
            hashes[k][i] = static_cast<std::uint32_t>(qHash(textOf(k, i)));
    });
    struct ShardText // 12 bytes: one per distinct text
    {
        std::uint32_t Part;
        std::uint32_t Id; // in its part
        std::uint32_t Hash;
    };
    std::vector<std::vector<ShardText>> shardTexts(shards);
    // By part and text: the number in its shard, then overall. Each shard picks its texts from all
    // hashes: a list per shard and part would cost more memory than the look at every hash costs.
    std::vector<std::vector<std::uint32_t>> textIds(count);
    for (std::size_t k = 0; k < count; ++k)
        textIds[k].resize(hashes[k].size());
    ParallelWork::ForEach(shards, threads, [&](std::size_t shard) {
        std::vector<ShardText> &texts = shardTexts[shard];
        std::vector<std::uint32_t> index(1024, TransactionRow::NullText);
        for (std::size_t k = 0; k < count; ++k)
            for (std::uint32_t id = 0; id < hashes[k].size(); ++id) {
                const std::uint32_t hash = hashes[k][id];
                if (shardOf(hash) != shard) continue;
                if (index.size() < 2 * (texts.size() + 1)) {
                    index.assign(index.size() * 2, TransactionRow::NullText);
                    for (std::uint32_t t = 0; t < texts.size(); ++t) {
                        std::size_t slot = texts[t].Hash & (index.size() - 1);
                        while (index[slot] != TransactionRow::NullText)
                            slot = (slot + 1) & (index.size() - 1);
                        index[slot] = t;
                    }
                }
                const QByteArrayView bytes = textOf(k, id);
                for (std::size_t slot = hash & (index.size() - 1);; slot = (slot + 1) & (index.size() - 1)) {
                    std::uint32_t &entry = index[slot];
                    if (entry == TransactionRow::NullText) {
                        entry = static_cast<std::uint32_t>(texts.size());
                        texts.push_back({static_cast<std::uint32_t>(k), id, hash});
                    } else if (texts[entry].Hash != hash ||
                               textOf(texts[entry].Part, texts[entry].Id) != bytes) {
                        continue;
                    }
                    textIds[k][id] = entry;
                    break;
                }
            }
    });
    std::vector<std::uint32_t> shardBase(shards + 1, 0);
    for (std::size_t shard = 0; shard < shards; ++shard)
        shardBase[shard + 1] = shardBase[shard] + static_cast<std::uint32_t>(shardTexts[shard].size());
    ParallelWork::ForEach(count, threads, [&](std::size_t k) {
        for (std::size_t id = 0; id < textIds[k].size(); ++id)
            textIds[k][id] += shardBase[shardOf(hashes[k][id])];
        hashes[k] = {};
    });
    // Each text's bytes once, then the vouchers as the rows come: room for exactly that.
    std::size_t poolBytes = 0;
    for (const std::vector<ShardText> &texts : shardTexts)
        for (const ShardText &text : texts)
            poolBytes += static_cast<std::size_t>(textOf(text.Part, text.Id).size());
    for (const std::size_t bytes : voucherBytes)
        poolBytes += bytes;
    table._pool.reserve(poolBytes);
    table._texts.resize(shardBase[shards]);
    table._textIndex.assign(std::max<std::size_t>(1024, std::bit_ceil(2 * (table._texts.size() + 1))),
                            TransactionRow::NullText);
    const std::size_t mask = table._textIndex.size() - 1;
    for (std::size_t shard = 0; shard < shards; ++shard) {
        for (std::size_t t = 0; t < shardTexts[shard].size(); ++t) {
            const ShardText &text = shardTexts[shard][t];
            const QByteArrayView bytes = textOf(text.Part, text.Id);
            const std::uint32_t id = shardBase[shard] + static_cast<std::uint32_t>(t);
            table._texts[id] = {table.AddText(bytes.data(), static_cast<int>(bytes.size())),
                                static_cast<std::uint32_t>(bytes.size())};
            std::size_t slot = text.Hash & mask;
            while (table._textIndex[slot] != TransactionRow::NullText)
                slot = (slot + 1) & mask;
            table._textIndex[slot] = id;
        }
        shardTexts[shard] = {};
    }

    // In load order each part is ascending, as one read gives the rows; then the joined rows go
    // in backwards, which is the journal's order, and need no sort.
    std::atomic<bool> ascending{true};
    ParallelWork::ForEach(count, threads, [&](std::size_t k) {
        const RowVector &rows = parts[k]._rows;
        for (std::size_t i = 1; i < rows.size() && ascending.load(std::memory_order_relaxed); ++i)
            if (table.CompareForJournal(rows[i - 1], rows[i]) > 0) ascending = false;
    });
    for (std::size_t k = 1, last = 0; k < count && ascending; ++k) {
        if (parts[k]._rows.empty()) continue;
        if (!parts[last]._rows.empty() &&
            table.CompareForJournal(parts[last]._rows.back(), parts[k]._rows.front()) > 0)
            ascending = false;
        last = k;
    }
    // One row after the other, each part freed once copied: the rows are never held twice.
    table._rows.reserve(rowCount + room);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t k = ascending ? count - 1 - n : n;
        const TransactionTable &part = parts[k];
        const auto copy = [&](std::size_t i) {
            TransactionRow row = part._rows[i];
            row.TextId = textIds[k][part._textsPerRow ? i : row.TextId];
            if (row.VoucherLength != TransactionRow::NullText)
                row.VoucherOffset =
                    table.AddText(part._pool.data() + row.VoucherOffset, static_cast<int>(row.VoucherLength));
            table._rows.push_back(row);
        };
        if (ascending)
            for (std::size_t i = part._rows.size(); i-- > 0;)
                copy(i);
        else
            for (std::size_t i = 0; i < part._rows.size(); ++i)
                copy(i);
        parts[k] = TransactionTable();
        textIds[k] = {};
    }
    if (!ascending) table.SortForJournal();
    return table;
}
