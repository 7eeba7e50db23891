#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

// How the evaluation splits the journal. The value is also the index of the period choice and
// the value kept in the file settings.
enum class EvaluationPeriodMode : int { All = 0, Yearly = 1, Quarterly = 2, Monthly = 3 };

// A stored mode index; anything outside the known modes reads as All.
EvaluationPeriodMode EvaluationPeriodModeFromIndex(int index);

// A calendar year, optionally narrowed to a quarter or a month. Immutable value; ordered with
// the latest period first.
class PeriodKey
{
public:
    PeriodKey() = default;
    PeriodKey(int year, std::optional<int> quarter, std::optional<int> month)
        : _year(year), _quarter(quarter), _month(month)
    {
    }

    int Year() const { return _year; }
    std::optional<int> Quarter() const { return _quarter; }
    std::optional<int> Month() const { return _month; }

    // Column header text in the current culture; years never carry group separators.
    QString GetDisplayName(EvaluationPeriodMode mode) const;
    // Negative when this key comes first, that is when it is the later period.
    int CompareTo(const PeriodKey *other) const;
    int CompareTo(const PeriodKey &other) const { return CompareTo(&other); }

    bool operator==(const PeriodKey &) const = default;
    // Latest first, as CompareTo.
    bool operator<(const PeriodKey &other) const { return CompareTo(other) < 0; }

private:
    int _year = 0;
    std::optional<int> _quarter;
    std::optional<int> _month;
};

template <>
struct std::hash<PeriodKey>
{
    std::size_t operator()(const PeriodKey &key) const noexcept
    {
        const auto part = [](const std::optional<int> &value) {
            return value ? static_cast<std::size_t>(*value) + 1 : 0;
        };
        std::size_t hash = static_cast<std::size_t>(key.Year());
        hash = hash * 31 + part(key.Quarter());
        hash = hash * 31 + part(key.Month());
        return hash;
    }
};
