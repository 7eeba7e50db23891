#pragma once

#include <QDate>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One entry of the macro insert list: "<localized name> - <macro>" and the macro itself.
struct AutoTextItem
{
    QString DisplayName;
    QString InsertText;

    friend bool operator==(const AutoTextItem &, const AutoTextItem &) = default;
    friend size_t qHash(const AutoTextItem &item, size_t hashSeed = 0)
    {
        return qHashMulti(hashSeed, item.DisplayName, item.InsertText);
    }
};

// Macros of transaction texts: eleven date macros expanded for a date in the current culture
// and string table, and three pattern macros filled from a CSV-import rule. Stateless.
class AutoText
{
public:
    AutoText() = delete;

    static inline const QString strMonth = QStringLiteral("$$_MM/JJJJ_$$");
    static inline const QString strLastMonth = QStringLiteral("$$_MM-1/JJJJ_$$");
    static inline const QString strNextMonth = QStringLiteral("$$_MM+1/JJJJ_$$");
    static inline const QString strMonthLong = QStringLiteral("$$_MMMM/JJJJ_$$");
    static inline const QString strLastMonthLong = QStringLiteral("$$_MMMM-1/JJJJ_$$");
    static inline const QString strNextMonthLong = QStringLiteral("$$_MMMM+1/JJJJ_$$");
    static inline const QString strQuarter = QStringLiteral("$$_Q/JJJJ_$$");
    static inline const QString strLastQuarter = QStringLiteral("$$_Q-1/JJJJ_$$");
    static inline const QString strNextQuarter = QStringLiteral("$$_Q+1/JJJJ_$$");
    static inline const QString strYear = QStringLiteral("$$_JJJJ_$$");
    static inline const QString strLastYear = QStringLiteral("$$_JJJJ-1_$$");
    static inline const QString strPattern1 = QStringLiteral("$$_PATTERN1_$$");
    static inline const QString strPattern2 = QStringLiteral("$$_PATTERN2_$$");
    static inline const QString strPattern3 = QStringLiteral("$$_PATTERN3_$$");

    // The date macros in the order they are offered and expanded, with their name keys.
    static inline const QStringList arrAutotext = {
        strMonth,   strLastMonth,   strNextMonth,   strMonthLong, strLastMonthLong, strNextMonthLong,
        strQuarter, strLastQuarter, strNextQuarter, strYear,      strLastYear};
    static inline const QStringList DisplayNameKeys = {
        QStringLiteral("AutoTextCurrentMonth"),      QStringLiteral("AutoTextPreviousMonth"),
        QStringLiteral("AutoTextNextMonth"),         QStringLiteral("AutoTextCurrentMonthLong"),
        QStringLiteral("AutoTextPreviousMonthLong"), QStringLiteral("AutoTextNextMonthLong"),
        QStringLiteral("AutoTextCurrentQuarter"),    QStringLiteral("AutoTextPreviousQuarter"),
        QStringLiteral("AutoTextNextQuarter"),       QStringLiteral("AutoTextCurrentYear"),
        QStringLiteral("AutoTextLastYear")};

    static inline const QString QuarterFormatKey = QStringLiteral("AutoTextQuarterFormat");
    static inline const QString QuarterFormatFallback = QStringLiteral("Q{0} {1}");

    // The eleven date macros and the three pattern macros; patternFirst puts the latter first.
    static QList<AutoTextItem> GetAutoTextItems(bool patternFirst);
    // The text with its date macros expanded for `date`; nothing for an empty text, the text
    // unchanged for an invalid date.
    static std::optional<QString> GetAutoText(const QString &text, const QDate &date);
    // Replaces the three pattern macros (absent patterns as empty text) and trims the result.
    static QString ResolvePatternMacros(const QString &text, const QString &pattern1, const QString &pattern2,
                                        const QString &pattern3);
    static QString GetQuarterFormat();

private:
    static QString MacroValue(int index, const QDate &date);
};
