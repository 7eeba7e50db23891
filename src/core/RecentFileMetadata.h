#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Fingerprint and identity of one recent file; every member may be absent.
struct RecentFileMetadata
{
    std::optional<QString> ContentHash;
    std::optional<qint64> FileSize;
    std::optional<qint64> LastWriteTimeUtcTicks;
    std::optional<QString> LogicalIdentityKey; // "portal:" + 32 lower-case hex digits

    friend bool operator==(const RecentFileMetadata &, const RecentFileMetadata &) = default;
};

// Map from a path in normal form to its metadata. Keeps insertion order (the settings file's
// order) and compares keys ordinally. Values are shared so that one can be changed in place
// while others are added; a null value stands for a JSON null read from the file.
class RecentFileMetadataMap
{
public:
    using Entry = std::pair<QString, std::shared_ptr<RecentFileMetadata>>;

    bool Contains(const QString &key) const { return IndexOf(key) >= 0; }
    // The value under the key; null when the key is missing or holds null.
    std::shared_ptr<RecentFileMetadata> Find(const QString &key) const
    {
        const int i = IndexOf(key);
        return i < 0 ? nullptr : _entries[static_cast<std::size_t>(i)].second;
    }
    // Replaces the value of an existing key in place, or appends a new entry.
    void Set(const QString &key, std::shared_ptr<RecentFileMetadata> value)
    {
        const int i = IndexOf(key);
        if (i < 0)
            _entries.emplace_back(key, std::move(value));
        else
            _entries[static_cast<std::size_t>(i)].second = std::move(value);
    }
    void Remove(const QString &key)
    {
        const int i = IndexOf(key);
        if (i >= 0) _entries.erase(_entries.begin() + i);
    }
    const std::vector<Entry> &Entries() const { return _entries; }
    int Size() const { return static_cast<int>(_entries.size()); }
    bool IsEmpty() const { return _entries.empty(); }

private:
    int IndexOf(const QString &key) const
    {
        for (size_t i = 0; i < _entries.size(); ++i)
            if (_entries[i].first == key) return static_cast<int>(i);
        return -1;
    }

    std::vector<Entry> _entries;
};
