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
    std::size_t rowCount = 0, poolBytes = 0;
    for (TransactionTable &part : parts) {
        part._textIndex = {}; // the parts' own look-ups are not needed any more
        rowCount += part._rows.size();
        poolBytes += part._pool.size();
        for (auto it = part._irregular.cbegin(); it != part._irregular.cend(); ++it)
            table._irregular.insert(it.key(), it.value());
    }

    // Equal texts get one number: the texts are split by their hash into shards, each shard
    // numbered on its own thread, then the shards follow each other.
    constexpr std::size_t shards = 64;
    // Hashes as the table's look-up uses them (it masks the low bits of qHash); 32 bits are
    // more than any mask of a table of 32-bit text numbers takes.
    const auto shardOf = [](std::uint32_t hash) { return (hash >> 20) % shards; };
    std::vector<std::vector<std::uint32_t>> hashes(count);
    std::vector<std::vector<std::vector<std::uint32_t>>> byShard(count);
    ParallelWork::ForEach(count, threads, [&](std::size_t k) {
        const TransactionTable &part = parts[k];
        hashes[k].resize(part._texts.size());
        byShard[k].resize(shards);
        for (std::uint32_t id = 0; id < part._texts.size(); ++id) {
            hashes[k][id] = static_cast<std::uint32_t>(qHash(part.DistinctText(id)));
            byShard[k][shardOf(hashes[k][id])].push_back(id);
        }
    });
    struct ShardText
    {
        std::size_t Part;
        std::uint32_t Id; // in its part
        std::uint32_t Hash;
    };
    std::vector<std::vector<ShardText>> shardTexts(shards);
    std::vector<std::vector<std::uint32_t>> textIds(
        count); // by part and text: number in its shard, then overall
    for (std::size_t k = 0; k < count; ++k)
        textIds[k].resize(parts[k]._texts.size());
    ParallelWork::ForEach(shards, threads, [&](std::size_t shard) {
        std::vector<ShardText> &texts = shardTexts[shard];
        std::vector<std::uint32_t> index(1024, TransactionRow::NullText);
        for (std::size_t k = 0; k < count; ++k)
            for (const std::uint32_t id : byShard[k][shard]) {
                if (index.size() < 2 * (texts.size() + 1)) {
                    index.assign(index.size() * 2, TransactionRow::NullText);
                    for (std::uint32_t t = 0; t < texts.size(); ++t) {
                        std::size_t slot = texts[t].Hash & (index.size() - 1);
                        while (index[slot] != TransactionRow::NullText)
                            slot = (slot + 1) & (index.size() - 1);
                        index[slot] = t;
                    }
                }
                const std::uint32_t hash = hashes[k][id];
                const QByteArrayView bytes = parts[k].DistinctText(id);
                for (std::size_t slot = hash & (index.size() - 1);; slot = (slot + 1) & (index.size() - 1)) {
                    std::uint32_t &entry = index[slot];
                    if (entry == TransactionRow::NullText) {
                        entry = static_cast<std::uint32_t>(texts.size());
                        texts.push_back({k, id, hash});
                    } else if (texts[entry].Hash != hash ||
                               parts[texts[entry].Part].DistinctText(texts[entry].Id) != bytes) {
                        continue;
                    }
                    textIds[k][id] = entry;
                    break;
                }
            }
    });
    byShard.clear();
    std::vector<std::uint32_t> shardBase(shards + 1, 0);
    for (std::size_t shard = 0; shard < shards; ++shard)
        shardBase[shard + 1] = shardBase[shard] + static_cast<std::uint32_t>(shardTexts[shard].size());
    ParallelWork::ForEach(count, threads, [&](std::size_t k) {
        for (std::size_t id = 0; id < textIds[k].size(); ++id)
            textIds[k][id] += shardBase[shardOf(hashes[k][id])];
        hashes[k] = {};
    });
    // Each text's bytes once, then the vouchers as the rows come.
    table._pool.reserve(poolBytes);
    table._texts.resize(shardBase[shards]);
    table._textIndex.assign(std::max<std::size_t>(1024, std::bit_ceil(2 * (table._texts.size() + 1))),
                            TransactionRow::NullText);
    const std::size_t mask = table._textIndex.size() - 1;
    for (std::size_t shard = 0; shard < shards; ++shard) {
        for (std::size_t t = 0; t < shardTexts[shard].size(); ++t) {
            const ShardText &text = shardTexts[shard][t];
            const QByteArrayView bytes = parts[text.Part].DistinctText(text.Id);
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
        const auto copy = [&](const TransactionRow &source) {
            TransactionRow row = source;
            row.TextId = textIds[k][row.TextId];
            if (row.VoucherLength != TransactionRow::NullText)
                row.VoucherOffset =
                    table.AddText(part._pool.data() + row.VoucherOffset, static_cast<int>(row.VoucherLength));
            table._rows.push_back(row);
        };
        if (ascending)
            std::for_each(part._rows.rbegin(), part._rows.rend(), copy);
        else
            std::for_each(part._rows.begin(), part._rows.end(), copy);
        parts[k] = TransactionTable();
        textIds[k] = {};
    }
    if (!ascending) table.SortForJournal();
    return table;
}
