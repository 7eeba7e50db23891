#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TransactionTable;

// Ranks of texts in collation order (case-insensitive; equal texts share a rank): sort keys then
// compare as the collation does, at the price of one key per text instead of a collation per
// comparison. Touches no model: any thread.
class TextRanking
{
public:
    TextRanking() = delete;

    // Up to `threads` threads rank the texts, in pieces of `pieceTexts` (the sort runs in pieces
    // on several threads, then merges them, from two pieces on).
    static constexpr std::size_t PieceTexts = 16384;
    // Text i in UTF-8, asked for on any of the threads.
    using TextAt = std::function<QByteArrayView(std::size_t)>;
    static std::vector<std::uint32_t> Rank(std::size_t count, const TextAt &textAt, const QLocale &locale,
                                           int threads, std::size_t pieceTexts = PieceTexts);
    static std::vector<std::uint32_t> Rank(const std::vector<QString> &texts,
                                           const QLocale &locale = QLocale(),
                                           int threads = QThread::idealThreadCount());

    // The distinct texts of a journal as the ranking reads them: UTF-8, one after the other.
    struct PackedTexts
    {
        std::vector<char> Bytes;
        std::vector<std::uint32_t> Ends;
        std::size_t Size() const { return Ends.size(); }
        QString At(std::size_t index) const;
        QByteArrayView Utf8At(std::size_t index) const;
    };
    static PackedTexts DistinctTexts(const TransactionTable &table);
    static std::vector<std::uint32_t> Rank(const PackedTexts &texts, const QLocale &locale, int threads,
                                           std::size_t pieceTexts = PieceTexts);
};
