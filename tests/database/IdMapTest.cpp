#include "database/IdMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// Every id lands in one of the two stores; each must read back what was written and nothing
// else, also across the border between them and after a clear.
TEST(IdMap, EveryIdReadsWhatWasWrittenAndOthersReadEmpty)
{
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const std::int64_t ids[] = {0,
                                1,
                                7,
                                IdMap<int>::DenseLimit - 1,
                                IdMap<int>::DenseLimit,
                                -1,
                                std::numeric_limits<std::int64_t>::min(),
                                big};
    for (const std::int64_t presized : {std::int64_t(-1), std::int64_t(3), big}) {
        IdMap<int> map(presized, -1);
        int value = 10;
        for (const std::int64_t id : ids)
            map.At(id) = value++;
        value = 10;
        for (const std::int64_t id : ids)
            EXPECT_EQ(map.Get(id), value++) << id << " presized " << presized;
        for (const std::int64_t id :
             {std::int64_t(2), std::int64_t(8), IdMap<int>::DenseLimit + 1, std::int64_t(-2)})
            EXPECT_EQ(map.Get(id), -1) << id;

        map.Clear();
        for (const std::int64_t id : ids)
            EXPECT_EQ(map.Get(id), -1) << id;
    }
}
