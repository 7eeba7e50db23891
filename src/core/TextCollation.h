#pragma once

#include <QLocale>
#include <QStringView>

#include <cstdint>
#include <vector>

struct UCollator;

// Case-insensitive collation of texts under one locale (accents count, case does not), as the
// journal's sorted columns use it: a comparison, and sort keys, which compare byte-wise as their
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
    // Appends the sort key of `text` to `keys`: bytes without a zero, then a zero.
    void AppendKey(QStringView text, std::vector<std::uint8_t> &keys) const;

private:
    UCollator *_collator = nullptr;
};
