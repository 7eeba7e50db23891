#include "transactions/RadixSort.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Stable LSD radix sort of `words` by their bits [firstBit, firstBit + bits), in digits of at
// most 11 bits (their counts stay in the first-level cache). All digits are counted in one read.
template <typename Words>
void RadixSortWords(Words &words, int firstBit, int bits)
{
    const std::size_t count = words.size();
    const int passes = (bits + 10) / 11;
    const int digitBits = (bits + passes - 1) / passes;
    const std::size_t buckets = std::size_t{1} << digitBits;
    const std::uint64_t mask = buckets - 1;
    std::vector<std::uint32_t> starts(buckets * static_cast<std::size_t>(passes), 0);
    for (const std::uint64_t word : words)
        for (int pass = 0; pass < passes; ++pass)
            ++starts[static_cast<std::size_t>(pass) * buckets +
                     ((word >> (firstBit + pass * digitBits)) & mask)];
    LargeBlockAllocator<std::uint64_t> allocator;
    const std::unique_ptr<std::uint64_t, std::function<void(std::uint64_t *)>> spare(
        allocator.allocate(count), [&](std::uint64_t *p) { allocator.deallocate(p, count); });
    std::uint64_t *from = words.data(), *to = spare.get();
    for (int pass = 0; pass < passes; ++pass) {
        std::uint32_t *start = &starts[static_cast<std::size_t>(pass) * buckets];
        // A digit that every word shares moves nothing.
        if (std::find(start, start + buckets, count) != start + buckets) continue;
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b)
            sum += std::exchange(start[b], sum);
        const int shift = firstBit + pass * digitBits;
        for (std::size_t i = 0; i < count; ++i)
            to[start[(from[i] >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != words.data()) std::copy(from, from + count, words.data());
}

} // namespace

void RadixSort::ByKeys(Array<int> &rows, Array<std::uint64_t> &keys, bool descending)
{
    const std::size_t count = rows.size();
    if (count < 2) return;
    // Keys from zero up (turned round for descending), so that few digits need a pass.
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    const std::uint64_t bottom = *low, top = *high;
    const std::uint64_t range = top - bottom;
    if (range == 0) return;
    const int keyBits = static_cast<int>(std::bit_width(range));
    const int placeBits = static_cast<int>(std::bit_width(count - 1));
    if (keyBits + placeBits <= 64) {
        // One word a row: the key above the row's place in the load order, so a stable sort by
        // the key keeps ties in that order and one array moves instead of two.
        for (std::size_t i = 0; i < count; ++i)
            keys[i] = ((descending ? top - keys[i] : keys[i] - bottom) << placeBits) | i;
        RadixSortWords(keys, placeBits, keyBits);
        const std::uint64_t placeMask = (std::uint64_t{1} << placeBits) - 1;
        Array<int> sorted(count);
        for (std::size_t i = 0; i < count; ++i)
            sorted[i] = rows[static_cast<std::size_t>(keys[i] & placeMask)];
        rows.swap(sorted);
        return;
    }
    // Keys too wide to share a word with the place (amounts over billions): by 16-bit digits.
    for (std::uint64_t &key : keys)
        key = descending ? top - key : key - bottom;
    Array<int> otherOrder(count);
    Array<std::uint64_t> otherKeys(count);
    std::vector<std::uint32_t> start(0x10001);
    for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += 16) {
        std::fill(start.begin(), start.end(), 0);
        for (const std::uint64_t key : keys)
            ++start[((key >> shift) & 0xFFFF) + 1];
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t at = start[(keys[i] >> shift) & 0xFFFF]++;
            otherOrder[at] = rows[i];
            otherKeys[at] = keys[i];
        }
        rows.swap(otherOrder);
        keys.swap(otherKeys);
    }
}
