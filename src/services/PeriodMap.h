#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Money.h"
#include "services/PeriodKey.h"

// Amounts by period for one evaluation node. Every map of one calculation shares one index of
// the periods (key -> position), so a tree of hundreds of accounts over a hundred months holds
// one array per map instead of a hash node per entry; building and dropping the maps of a whole
// tree stays cheap enough to redo on every rebuild. Immutable once built.
class PeriodMap
{
public:
    using Index = std::unordered_map<PeriodKey, std::size_t>;

    PeriodMap() = default;
    // `values` holds one amount per entry of `index`, at the entry's position.
    PeriodMap(std::shared_ptr<const Index> index, std::vector<Money> values)
        : _index(std::move(index)), _values(std::move(values))
    {
    }

    std::size_t size() const { return _values.size(); }
    bool empty() const { return _values.empty(); }
    const std::shared_ptr<const Index> &KeyIndex() const { return _index; }

    // Null when the period is not in the map.
    const Money *Find(const PeriodKey &key) const
    {
        if (!_index) return nullptr;
        const auto it = _index->find(key);
        return it == _index->end() || it->second >= _values.size() ? nullptr : &_values[it->second];
    }
    // The amount at a position of the shared index.
    Money ValueAt(std::size_t position) const { return _values[position]; }

private:
    std::shared_ptr<const Index> _index;
    std::vector<Money> _values;
};
