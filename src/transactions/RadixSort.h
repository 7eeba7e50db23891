#pragma once

#include <cstdint>
#include <vector>

#include "database/LargeBlockAllocator.h"

// The journal's sorts: one number per listed row, no comparisons. Arrays of a million rows come
// from huge pages.
class RadixSort
{
public:
    RadixSort() = delete;

    template <typename T>
    using Array = std::vector<T, LargeBlockAllocator<T>>;

    // Orders `rows` by `keys` (one per row, used up), stably: ties keep their order, also when
    // `descending`.
    static void ByKeys(Array<int> &rows, Array<std::uint64_t> &keys, bool descending);
};
