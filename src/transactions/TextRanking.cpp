#include "transactions/TextRanking.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/ParallelWork.h"
#include "core/TextCollation.h"
#include "database/LargeBlockAllocator.h"
#include "database/TransactionTable.h"

std::vector<std::uint32_t> TextRanking::Rank(std::size_t count, const TextAt &textAt, const QLocale &locale,
                                             int threads, std::size_t pieceTexts)
{
    if (count == 0) return {};
    const std::size_t chunk = std::max<std::size_t>(pieceTexts, 1);
    // The keys are the costly part: a few threads make them, each with a collation of its own,
    // into one block of bytes a piece. A text of plain ASCII gets a key of its characters' ranks
    // (a table look-up); another text the collation's full key.
    std::vector<std::size_t> starts;
    for (std::size_t start = 0; start < count; start += chunk)
        starts.push_back(start);
    // A key's first 24 bytes as three numbers decide most comparisons, within the array being
    // sorted; the rest (the tail) is read only when they are equal and the key goes on (keys end
    // with their only zero byte). Only tails are kept in the blocks: most texts have none. Keys of
    // the two kinds do not compare with each other: such a pair is collated from the texts.
    struct Entry // 32 bytes: two arrays of them are what the ranking holds at its peak
    {
        std::array<std::uint64_t, 3> Head;
        std::uint32_t Text;
        std::uint32_t TailAt; // in its piece's block; the top bit marks an ASCII key
    };
    constexpr std::uint32_t AsciiBit = 0x80000000u;
    constexpr std::size_t HeadBytes = 24;
    std::vector<std::vector<std::uint8_t>> blocks(starts.size());
    const auto tailOf = [&](const Entry &entry) {
        return blocks[entry.Text / chunk].data() + (entry.TailAt & ~AsciiBit);
    };
    std::vector<Entry, LargeBlockAllocator<Entry>> entries(count);
    ParallelWork::ForEach(starts.size(), threads, [&](std::size_t piece) {
        const TextCollation collation(locale);
        std::vector<std::uint8_t> &block = blocks[piece];
        const std::size_t start = starts[piece], end = std::min(count, start + chunk);
        for (std::size_t i = start; i < end; ++i) {
            Entry &entry = entries[i];
            entry.Text = static_cast<std::uint32_t>(i);
            const std::size_t at = block.size();
            entry.TailAt = static_cast<std::uint32_t>(at);
            const QByteArrayView text = textAt(i);
            if (collation.AppendAsciiKey(text, block))
                entry.TailAt |= AsciiBit;
            else
                collation.AppendKey(QString::fromUtf8(text), block);
            const std::uint8_t *key = block.data() + at;
            const std::size_t length = block.size() - at; // with the zero
            bool ended = false;
            for (std::size_t b = 0; b < HeadBytes; ++b) {
                ended = ended || b >= length || key[b] == 0;
                entry.Head[b / 8] = (entry.Head[b / 8] << 8) | (ended ? 0 : key[b]);
            }
            // The tail (with its zero) moves down to where the key began.
            const std::size_t tail = length > HeadBytes ? length - HeadBytes : 0;
            std::memmove(block.data() + at, key + (length > HeadBytes ? HeadBytes : length), tail);
            block.resize(at + tail);
        }
    });
    const auto compare = [&](const TextCollation &collation, const Entry &x, const Entry &y) {
        if ((x.TailAt ^ y.TailAt) & AsciiBit) return collation.CompareUtf8(textAt(x.Text), textAt(y.Text));
        if (x.Head != y.Head) return x.Head < y.Head ? -1 : 1;
        if ((x.Head[2] & 0xFF) == 0) return 0; // both ended within the head
        return std::strcmp(reinterpret_cast<const char *>(tailOf(x)),
                           reinterpret_cast<const char *>(tailOf(y)));
    };
    // Pieces are sorted on the threads, then merged pairwise.
    const std::size_t pieces =
        std::clamp<std::size_t>(count / chunk, 1, static_cast<std::size_t>(std::max(1, threads)));
    std::vector<std::size_t> bounds(pieces + 1);
    for (std::size_t piece = 0; piece <= pieces; ++piece)
        bounds[piece] = count * piece / pieces;
    const auto at = [&](std::size_t p) {
        return entries.begin() + static_cast<std::ptrdiff_t>(bounds[std::min(p, pieces)]);
    };
    ParallelWork::ForEach(pieces, threads, [&](std::size_t piece) {
        const TextCollation collation(locale);
        std::sort(at(piece), at(piece + 1),
                  [&](const Entry &x, const Entry &y) { return compare(collation, x, y) < 0; });
    });
    // Merged pairwise in place: the shorter run of each pair is copied aside and merged back
    // with the other from the end it leaves free (the output never overtakes the other run's next
    // entry). The room aside is half the entries at most and comes from huge pages like them.
    std::vector<Entry, LargeBlockAllocator<Entry>> aside(pieces > 1 ? count / 2 + 1 : 0);
    for (std::size_t width = 1; width < pieces; width *= 2) {
        std::vector<std::size_t> pairStarts, asideAt;
        for (std::size_t piece = 0, used = 0; piece + width < pieces; piece += 2 * width) {
            pairStarts.push_back(piece);
            asideAt.push_back(used);
            used += std::min(bounds[piece + width] - bounds[piece],
                             bounds[std::min(piece + 2 * width, pieces)] - bounds[piece + width]);
        }
        ParallelWork::ForEach(pairStarts.size(), threads, [&](std::size_t pair) {
            const std::size_t piece = pairStarts[pair];
            const TextCollation collation(locale);
            Entry *const first = &*at(piece);
            Entry *const middle = first + (at(piece + width) - at(piece));
            Entry *const last = first + (at(piece + 2 * width) - at(piece));
            Entry *const room = aside.data() + asideAt[pair];
            // Equal entries keep the first run before the second.
            const auto before = [&](const Entry &x, const Entry &y) { return compare(collation, x, y) < 0; };
            if (middle - first <= last - middle) {
                Entry *left = room, *const leftEnd = std::copy(first, middle, room);
                Entry *right = middle, *out = first;
                while (left != leftEnd && right != last)
                    *out++ = before(*right, *left) ? *right++ : *left++;
                std::copy(left, leftEnd, out);
            } else {
                Entry *const rightEnd = std::copy(middle, last, room);
                Entry *right = rightEnd, *left = middle, *out = last;
                while (left != first && right != room)
                    *--out = before(right[-1], left[-1]) ? *--left : *--right;
                std::copy_backward(room, right, out);
            }
        });
    }
    aside = {};
    std::vector<std::uint32_t> rank(count);
    std::uint32_t current = 0;
    const TextCollation collation(locale);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && compare(collation, entries[i - 1], entries[i]) != 0) ++current;
        rank[entries[i].Text] = current;
    }
    return rank;
}

std::vector<std::uint32_t> TextRanking::Rank(const std::vector<QString> &texts, const QLocale &locale,
                                             int threads)
{
    std::vector<QByteArray> utf8;
    utf8.reserve(texts.size());
    for (const QString &text : texts)
        utf8.push_back(text.toUtf8());
    return Rank(
        utf8.size(), [&](std::size_t i) { return QByteArrayView(utf8[i]); }, locale, threads);
}

QByteArrayView TextRanking::PackedTexts::Utf8At(std::size_t index) const
{
    const std::uint32_t start = index == 0 ? 0 : Ends[index - 1];
    return QByteArrayView(Bytes.data() + start, static_cast<qsizetype>(Ends[index] - start));
}

QString TextRanking::PackedTexts::At(std::size_t index) const
{
    return QString::fromUtf8(Utf8At(index));
}

TextRanking::PackedTexts TextRanking::DistinctTexts(const TransactionTable &table)
{
    PackedTexts texts;
    texts.Ends.reserve(static_cast<std::size_t>(table.DistinctTextCount()));
    for (int id = 0; id < table.DistinctTextCount(); ++id) {
        const QByteArrayView bytes = table.DistinctText(static_cast<std::uint32_t>(id));
        texts.Bytes.insert(texts.Bytes.end(), bytes.begin(), bytes.end());
        texts.Ends.push_back(static_cast<std::uint32_t>(texts.Bytes.size()));
    }
    return texts;
}

std::vector<std::uint32_t> TextRanking::Rank(const PackedTexts &texts, const QLocale &locale, int threads,
                                             std::size_t pieceTexts)
{
    return Rank(
        texts.Size(), [&](std::size_t i) { return texts.Utf8At(i); }, locale, threads, pieceTexts);
}
