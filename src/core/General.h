#pragma once

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/Money.h"

class QIcon;
class SQLiteDatabaseInterface;

// Process-wide helpers every layer uses: resource texts, amount and date conversion, database
// cell helpers, tracing and the start-up timer. All members are static.
//
// Culture: "the current culture" is QLocale() (the default locale, set by the language switch).
// Parsing errors raise FormatException / OverflowException (core/PlatformExceptions.h).
class General
{
public:
    General() = delete;

    enum class TraceMask : std::uint32_t {
        None = 0,
        SqlErrors = 1,
        SqlQueries = 2,
        DatabaseOps = 4,
        DebugTrace = 8,
        FocusChange = 16,
        FocusChangeDetail = 32,
        Startup = 64,
        AccountOrder = 128,
        PortalPath = 256,
        All = 0xFFFFFFFFu,
    };

    // --- Resource texts -------------------------------------------------------------------
    // Text of `key` in the active string tables; the key itself when no table holds it.
    static QString GetResource(const QString &key);
    static void ClearResourceCache();

    // --- Amounts and numbers --------------------------------------------------------------
    static bool IsValidInt(const QString &str);
    // False for any text the one-argument form rejects and for values outside [iMin, iMax],
    // including texts beyond the 32-bit range.
    static bool IsValidInt(const QString &str, int iMin, int iMax);

    // Throws std::runtime_error with one of the fixed English messages when `str` is not an
    // acceptable amount in the current culture.
    static void CheckMoneyString(const QString &str, bool bLimited, bool bOnlyPositive);
    static bool IsMoneyStringOK(const QString &str, bool bLimited, bool bOnlyPositive);

    // Parses an amount in the current culture (the .NET float rules); FormatException on bad text.
    static double StringToMoneyDouble(const QString &str);
    // Exact form of the above: rounded half away from zero to Money's ten-thousandths.
    // FormatException on bad text, OverflowException beyond Money's range.
    static Money StringToMoney(const QString &str);
    static Money StringToMoney(const QString &str, const QLocale &locale);

    // "#,0.00" / "#0.00" in the invariant culture; with bShowPointComma every '.' becomes ','.
    static QString ToMoneyString(Money money, bool bShowSeparator, bool bShowPointComma = false);
    static QString ToMoneyString(double dMoney, bool bShowSeparator, bool bShowPointComma = false);

    // "N2" in the current culture: rounded half away from zero to cents, grouped.
    static QString FormatMoney(Money money);
    static QString FormatMoney(Money money, const QLocale &locale);

    static double CalcPercent(double dValue, double dSum);
    // Largest element (the earlier one on ties); Money's smallest value for an empty list.
    static Money GetMax(std::span<const Money> decArr);

    // --- Dates ----------------------------------------------------------------------------
    // The day's name and the short date pattern of the current culture (four-digit years), as the
    // language joins them: "ddd, dd.MM.yyyy", "ddd dd/MM/yyyy".
    static QString GetLocalizedDateFormat();
    static QString GetLocalizedShortDateFormat();
    static QString GetLocalizedShortDateFormat(const QLocale &locale);
    // Day from characters 1-2, month 4-5, year 7 to the end; FormatException /
    // ArgumentOutOfRangeException on bad pieces.
    static QDateTime ToDateTime(const QString &str);
    static QString ToDateStringForDB(const QDate &date);
    static QString ToDateStringForDB(const QDateTime &date);
    // Reads a stored "yyyy-MM-dd" text by hand; an invalid QDate when it is not one.
    static QDate ParseDbDate(const QString &text);

    // --- Database cells and strings --------------------------------------------------------
    // A null/invalid QVariant counts as a missing value.
    static bool ParseDbBool(const QVariant &value);
    static QString ReplaceFirst(const QString &str, const QString &oldValue, const QString &newValue);
    static bool IsStringInList(const std::optional<QString> &str, const std::optional<QStringList> &strList);
    // Throws LocalizedExceptions::Account::InvalidCharacter for the first character not allowed.
    // A null QString passes; a null strVarName becomes "Unknown".
    static void CheckString(const QString &str, bool bExp, const QString &strVarName = QString());
    // A null QString stands for a missing text.
    static bool StringFound(const QString &strOriginal, const QString &strComp, bool wholeWord,
                            bool ignoreCase);

    // --- Application objects (registered by the upper layers at start-up) ------------------
    static QIcon GetAppIcon();
    static void SetAppIconProvider(std::function<QIcon()> provider);
    static SQLiteDatabaseInterface *GetDbInterface();
    static void SetDbInterfaceProvider(std::function<SQLiteDatabaseInterface *()> provider);

    // --- Start-up timer -------------------------------------------------------------------
    static void StartStartupTimer();
    static void LogStartupCheckpoint(const QString &checkpoint);
    static void StopStartupTimer();

    // --- Tracing --------------------------------------------------------------------------
    static void SetTraceMask(std::uint32_t mask);
    static void SetTraceMask(TraceMask mask) { SetTraceMask(static_cast<std::uint32_t>(mask)); }
    static std::uint32_t GetTraceMask();
    static void SetTraceOutputHandler(std::function<void(const QString &)> handler);
    static bool IsTraceEnabled(TraceMask flag, bool inDebugBuildOnly = false);
    static void DoTrace(TraceMask flag, const QString &message, bool inDebugBuildOnly = false);
    // The factory runs only when the call is enabled; an empty factory throws ArgumentNullException.
    static void DoTrace(TraceMask flag, const std::function<QString()> &messageFactory,
                        bool inDebugBuildOnly = false);
    static void DoTrace(TraceMask flag, const char *message, bool inDebugBuildOnly = false)
    {
        DoTrace(flag, QString::fromUtf8(message), inDebugBuildOnly);
    }
};

constexpr General::TraceMask operator|(General::TraceMask a, General::TraceMask b)
{
    return static_cast<General::TraceMask>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr General::TraceMask operator&(General::TraceMask a, General::TraceMask b)
{
    return static_cast<General::TraceMask>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
