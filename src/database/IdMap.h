#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// Values by row id. Ids are small and dense in practice, so they index a vector that grows to
// the highest id written; stray large or negative ids go to a hash. An id never written reads
// as the empty value.
template <typename T>
class IdMap
{
public:
    static constexpr std::int64_t DenseLimit = std::int64_t(1) << 20;

    IdMap() = default;
    // Room for the ids 0..maxId up front (up to DenseLimit); `empty` is what unwritten ids read.
    explicit IdMap(std::int64_t maxId, T empty = T())
        : _empty(empty), _dense(maxId < 0 ? 0 : static_cast<std::size_t>(std::min(maxId, DenseLimit - 1) + 1),
                                std::move(empty))
    {
    }

    T &At(std::int64_t id)
    {
        if (id >= 0 && id < DenseLimit) {
            const auto index = static_cast<std::size_t>(id);
            if (index >= _dense.size()) _dense.resize(index + 1, _empty);
            return _dense[index];
        }
        return _sparse.try_emplace(id, _empty).first->second;
    }

    const T &Get(std::int64_t id) const
    {
        if (id >= 0 && id < DenseLimit)
            return id < static_cast<std::int64_t>(_dense.size()) ? _dense[static_cast<std::size_t>(id)]
                                                                 : _empty;
        const auto it = _sparse.find(id);
        return it == _sparse.end() ? _empty : it->second;
    }

    // Every id that has a slot (written ones, and the dense ids below them), with its value.
    template <typename Visit>
    void ForEach(Visit &&visit) const
    {
        for (std::size_t id = 0; id < _dense.size(); ++id)
            visit(static_cast<std::int64_t>(id), _dense[id]);
        for (const auto &[id, value] : _sparse)
            visit(id, value);
    }

    void Clear()
    {
        _dense.clear();
        _sparse.clear();
    }

private:
    T _empty{};
    std::vector<T> _dense;
    std::unordered_map<std::int64_t, T> _sparse;
};
