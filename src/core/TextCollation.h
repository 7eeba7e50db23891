#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct UCollator;

// Case-insensitive collation of texts under one locale (accents count, case does not), as the
// journal's sorted columns use it: comparisons, and sort keys, which compare byte-wise as their
// texts collate. Keys are made without a heap block per text, so a list of many texts is ranked
// by cheap key comparisons. One object per thread.
class TextCollation
{
public:
    explicit TextCollation(const QLocale &locale = QLocale());
    ~TextCollation();
    TextCollation(const TextCollation &) = delete;
    TextCollation &operator=(const TextCollation &) = delete;

    // -1, 0 or 1 as `a` collates before, with or after `b`.
    int Compare(QStringView a, QStringView b) const;
    int CompareUtf8(QByteArrayView a, QByteArrayView b) const;
    // Appends the sort key of `text` to `keys`: bytes without a zero, then a zero.
    void AppendKey(QStringView text, std::vector<std::uint8_t> &keys) const;
    // For a text of printable ASCII characters only, where this collation orders such texts
    // character by character: appends a short key (one byte a character, then a zero) and returns
    // true. These keys compare among themselves as their texts collate, not with AppendKey's.
    // False (nothing appended) for any other text.
    bool AppendAsciiKey(QByteArrayView utf8, std::vector<std::uint8_t> &keys) const;

private:
    UCollator *_collator = nullptr;
    // The collation's rank of each printable ASCII character (case shares one), or none when
    // texts of them do not collate character by character here.
    std::shared_ptr<const std::array<std::uint8_t, 128>> _asciiRank;
};
