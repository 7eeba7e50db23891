/*
 * Converts between culture-dependent text and integers, amounts and dates, and holds the
 * process-wide state behind resource texts, registered providers, start-up timing and tracing.
 * That state lives in the unnamed namespace, mostly in function-local statics guarded by their own
 * mutex. Integer texts go through ParseInt32, amounts through NumberParser and NumberFormatter.
 * Timer messages take the same path as other traces: DoTrace filters them by the atomic mask, then
 * passes the line to the registered handler or to standard output. The provider getters return an
 * empty result until a provider is registered, and checkpoints count only between
 * StartStartupTimer and StopStartupTimer.
 */
#include "core/General.h"

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "core/LocalizedExceptions.h"
#include "core/NumberFormatter.h"
#include "core/NumberParser.h"
#include "core/PlatformExceptions.h"
#include "core/StringTables.h"

namespace {

// Holds texts of one culture at a time, the one in currentCultureName. The mutex guards both the
// table and the name, which must change together.
struct ResourceCache
{
    QMutex mutex;
    QHash<QString, QString> cache;
    std::optional<QString> currentCultureName;
};

// The function-local static is built on first use, so code running during static initialization
// can call this too, and C++ makes that first construction thread-safe.
ResourceCache &Resources()
{
    static ResourceCache cache;
    return cache;
}

// Atomic so that the check made for every trace call needs no lock.
std::atomic<std::uint32_t> _traceMask{0};

struct TraceOutput
{
    QMutex mutex;
    std::function<void(const QString &)> handler;
};

TraceOutput &Output()
{
    static TraceOutput output;
    return output;
}

// An empty stopwatch means the timer is not running. There is no mutex here, so the start,
// checkpoint and stop calls must not overlap across threads.
struct StartupTimer
{
    std::optional<QElapsedTimer> stopwatch;
    qint64 lastCheckpointMs = 0;
};

StartupTimer &Startup()
{
    static StartupTimer timer;
    return timer;
}

// One mutex covers both functions. An empty function means that nothing has been registered.
struct Providers
{
    QMutex mutex;
    std::function<QIcon()> appIcon;
    std::function<SQLiteDatabaseInterface *()> dbInterface;
};

Providers &GetProviders()
{
    static Providers providers;
    return providers;
}

// .NET integer style: white space around, a leading sign, ASCII digits, 32-bit range.
std::optional<int> ParseInt32(const QString &text, const QLocale &locale, bool *overflow = nullptr)
{
    NumberParser::Options options;
    options.AllowThousands = false;
    options.AllowExponent = false;
    options.AllowDecimalPoint = false;
    const auto d = NumberParser::ParseDecimal(text, locale, options);
    if (overflow) *overflow = false;
    if (!d) return std::nullopt;
    if (d->IsZero()) return 0;
    // Digits carries no trailing zeros; Exponent says how many to put back. "1200" is Digits "12"
    // with Exponent 2, so length is 4. Testing the length first keeps the text built below short
    // enough for 64 bits, as the largest int, 2147483647, has ten digits.
    const qsizetype length = d->Digits.size() + d->Exponent;
    if (length > 10) {
        if (overflow) *overflow = true;
        return std::nullopt;
    }
    const QString whole = d->Digits + QString(d->Exponent, QLatin1Char('0'));
    const qint64 magnitude = whole.toLongLong();
    // The sign is applied in 64 bits, because 2147483648 does not fit an int while -2147483648
    // does.
    const qint64 value = d->Negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        if (overflow) *overflow = true;
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Separates the two failures that ParseInt32 reports alike as an empty result: a number beyond 32
// bits gives OverflowException, text that is no number gives FormatException.
int ParseInt32OrThrow(const QString &text)
{
    bool overflow = false;
    const auto value = ParseInt32(text, QLocale(), &overflow);
    if (value) return *value;
    if (overflow)
        throw OverflowException(QStringLiteral("Value was either too large or too small for an Int32."));
    throw FormatException(QStringLiteral("The input string '%1' was not in a correct format.").arg(text));
}

// Is |value| above 99999999.99, exactly.
bool ExceedsMoneyLimit(const NumberParser::Decimal &d)
{
    // The sign is not looked at, so -100000000 exceeds the limit just as 100000000 does.
    if (d.IsZero()) return false;
    constexpr qint64 limitCents = 9999999999LL;
    // For 12.5, Digits is "125" and Exponent -1, so shift is 1 and the value is 1250 cents.
    const qint64 shift = d.Exponent + 2; // value in cents = Digits * 10^shift
    const qsizetype digitsCount = d.Digits.size();
    if (shift >= 0) {
        // The limit itself has ten digits, so a longer number is above it, and the conversion
        // below cannot overflow.
        if (digitsCount + shift > 10) return true;
        return (d.Digits + QString(shift, QLatin1Char('0'))).toLongLong() > limitCents;
    }
    // The amount has fractions of a cent, so only its whole cents are compared. 99999999.991 keeps
    // 9999999999 and exceeds the limit; 99999999.989 keeps 9999999998 and does not. For 0.001
    // nothing is kept and whole is 0.
    const qsizetype keep = digitsCount + shift;
    if (keep > 10) return true;
    const qint64 whole = keep > 0 ? d.Digits.left(keep).toLongLong() : 0;
    // Something was cut off (the digits have no trailing zeros), so the value is above `whole`.
    return whole >= limitCents;
}

// Takes letters and decimal digits of any script, the underscore, the section sign and the sharp
// s. Spaces and other punctuation are refused.
bool IsAllowedNameCharacter(char32_t c)
{
    if (c == U'_' || c == 0x00A7 || c == 0x00DF) return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// Refuses the control characters 0 to 31 and 127 to 159, apart from tab, line feed and carriage
// return.
bool IsAllowedTextCharacter(char32_t c)
{
    if (c == U'\t' || c == U'\n' || c == U'\r') return true;
    return !(c <= 31 || (c >= 127 && c <= 159));
}

} // namespace

// --- Resource texts ------------------------------------------------------------------------

QString General::GetResource(const QString &key)
{
    // Without an application object the key comes back uncached, so a call made too early does not
    // pin the key as the text for later calls. A null key throws only once the application exists.
    if (!QCoreApplication::instance()) return key;
    if (key.isNull()) throw ArgumentNullException(QStringLiteral("key"));
    ResourceCache &resources = Resources();
    const QString cultureName = QLocale().name();
    {
        // The lock covers only the cache check and is released before the table lookup. Two
        // threads may therefore look up the same new key, and the later insert replaces the
        // earlier one.
        QMutexLocker lock(&resources.mutex);
        // A changed default locale empties the table. On the first call the name is still absent,
        // which also counts as different.
        if (resources.currentCultureName != cultureName) {
            resources.cache.clear();
            resources.currentCultureName = cultureName;
        }
        const auto cached = resources.cache.constFind(key);
        if (cached != resources.cache.constEnd()) return *cached;
    }
    QString text = key;
    // A failed lookup or a missing text leaves the key as the text, and that result is cached as
    // well, until the culture changes or ClearResourceCache runs.
    try {
        if (const auto found = StringTables::Lookup(key)) text = *found;
    } catch (...) {
        text = key;
    }
    QMutexLocker lock(&resources.mutex);
    resources.cache.insert(key, text);
    return text;
}

// GetResource notices only a changed culture name, so this call is needed when the tables change
// under the same name.
void General::ClearResourceCache()
{
    ResourceCache &resources = Resources();
    QMutexLocker lock(&resources.mutex);
    resources.cache.clear();
    resources.currentCultureName.reset();
}

// --- Amounts and numbers -------------------------------------------------------------------

bool General::IsValidInt(const QString &str)
{
    // Eleven characters are a sign and ten digits, as in "-2147483648". The range is not tested
    // here: "9999999999" passes this form and fails only in the one with bounds.
    if (str.isEmpty() || str.size() > 11) return false;
    for (qsizetype i = 0; i < str.size(); ++i) {
        const QChar c = str.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
        if (i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-')) && str.size() > 1) continue;
        return false;
    }
    return true;
}

bool General::IsValidInt(const QString &str, int iMin, int iMax)
{
    // This check is stricter than ParseInt32, which accepts white space around the number; " 5" is
    // refused here.
    if (!IsValidInt(str)) return false;
    // Out-of-range text is simply not valid here, not an overflow to crash on.
    const auto value = ParseInt32(str, QLocale());
    return value && *value >= iMin && *value <= iMax;
}

void General::CheckMoneyString(const QString &str, bool bLimited, bool bOnlyPositive)
{
    QString message;
    // Null text is treated like unreadable text and gets the invalid characters message.
    const auto value = str.isNull() ? std::nullopt : NumberParser::ParseDecimal(str.trimmed(), QLocale());
    if (!value) {
        message = QStringLiteral("The amount contains invalid characters!");
    } else {
        if (bLimited && ExceedsMoneyLimit(*value))
            message = QStringLiteral("Maximum amount is '99,999,999.99'");
        if (bOnlyPositive && (value->Negative || value->IsZero()))
            message = QStringLiteral("Amount must be greater than 0!");
        // The checks run in order and a later message replaces an earlier one. With bOnlyPositive,
        // "-0.001" first gets the message about being greater than 0 and ends with the one about
        // decimal places.
        if (value->Scale() > 2) message = QStringLiteral("A maximum of 2 decimal places is allowed");
    }
    if (!message.isEmpty()) throw std::runtime_error(message.toStdString());
}

// Any exception counts as "not acceptable", so the rules stay in CheckMoneyString alone.
bool General::IsMoneyStringOK(const QString &str, bool bLimited, bool bOnlyPositive)
{
    try {
        CheckMoneyString(str, bLimited, bOnlyPositive);
        return true;
    } catch (...) {
        return false;
    }
}

double General::StringToMoneyDouble(const QString &str)
{
    // Null is a caller's error and throws before parsing; an empty text is left to the parser.
    if (str.isNull()) throw ArgumentNullException(QStringLiteral("str"));
    return NumberParser::ParseDouble(str.trimmed(), QLocale());
}

Money General::StringToMoney(const QString &str)
{
    return StringToMoney(str, QLocale());
}

Money General::StringToMoney(const QString &str, const QLocale &locale)
{
    if (str.isNull()) throw ArgumentNullException(QStringLiteral("str"));
    return NumberParser::ParseMoney(str.trimmed(), locale);
}

QString General::ToMoneyString(Money money, bool bShowSeparator, bool bShowPointComma)
{
    QString text =
        NumberFormatter::FormatFixed(NumberFormatter::ToDecimal(money), 2, QStringLiteral("."),
                                     bShowSeparator ? QStringLiteral(",") : QString(), QStringLiteral("-"));
    if (bShowPointComma) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString General::ToMoneyString(double dMoney, bool bShowSeparator, bool bShowPointComma)
{
    const auto decimal = NumberFormatter::ToDecimal(dMoney);
    // A double that has no decimal form is written as plain C-locale text, without separators or
    // fixed decimals.
    if (!decimal) return QLocale::c().toString(dMoney);
    QString text =
        NumberFormatter::FormatFixed(*decimal, 2, QStringLiteral("."),
                                     bShowSeparator ? QStringLiteral(",") : QString(), QStringLiteral("-"));
    if (bShowPointComma) text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString General::FormatMoney(Money money)
{
    return money.ToString(QLocale());
}

QString General::FormatMoney(Money money, const QLocale &locale)
{
    return money.ToString(locale);
}

double General::CalcPercent(double dValue, double dSum)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(dValue) || std::isnan(dSum) || dSum == 0) return nan;
    // One decimal, ties to even (the default rounding mode of nearbyint).
    const double result = std::nearbyint(dValue / dSum * 100 * 10) / 10;
    // The upper bound applies after rounding and only to positive results: 11 of 1 is 1100 and
    // gives NaN, -11 of 1 gives -1100, and exactly 1000 is kept.
    return result > 1000 ? nan : result;
}

Money General::GetMax(std::span<const Money> decArr)
{
    Money max = Money::MinValue();
    bool first = true;
    for (const Money &value : decArr) {
        if (first || value > max) max = value;
        first = false;
    }
    return max;
}

// --- Dates -----------------------------------------------------------------------------------

QString General::GetLocalizedDateFormat()
{
    // The language decides what stands between the day's name and the date: French puts no comma
    // after "ven.".
    QString format = GetResource(QStringLiteral("DateWithWeekdayFormat"));
    // GetResource returns the key itself when no table has the text. The key has no "{0}", so this
    // test also catches a missing entry, not just a malformed one.
    if (!format.contains(QLatin1String("{0}"))) format = QStringLiteral("ddd, {0}");
    return format.replace(QLatin1String("{0}"), GetLocalizedShortDateFormat());
}

QString General::GetLocalizedShortDateFormat()
{
    return GetLocalizedShortDateFormat(QLocale());
}

QString General::GetLocalizedShortDateFormat(const QLocale &locale)
{
    // Qt's short patterns of en-US and de-DE have two-digit years; dates here always show four.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // The pattern matches exactly two y's: "dd.MM.yy" becomes "dd.MM.yyyy", while an existing
    // "yyyy" stays as it is.
    pattern.replace(twoDigitYear, QStringLiteral("yyyy"));
    return pattern;
}

QDateTime General::ToDateTime(const QString &str)
{
    if (str.isNull()) throw ArgumentNullException(QStringLiteral("str"));
    // The year starts at index 6, so seven characters leave at least one for it.
    if (str.size() < 7)
        throw ArgumentOutOfRangeException(
            QStringLiteral("Index and length must refer to a location within the string."));
    // The characters at index 2 and 5 are skipped unread, so "01.02.2024" and "01/02/2024" give
    // the same date. The year is taken literally: "01.02.24" is the year 24.
    const int day = ParseInt32OrThrow(str.mid(0, 2));
    const int month = ParseInt32OrThrow(str.mid(3, 2));
    const int year = ParseInt32OrThrow(str.mid(6));
    // The month is tested before the day, so daysInMonth is asked only for a month that exists.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > QDate(year, month, 1).daysInMonth())
        throw ArgumentOutOfRangeException(
            QStringLiteral("Year, Month, and Day parameters describe an un-representable DateTime."));
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

// Zero padding keeps the width fixed, so the texts of valid four-digit years sort by date. The
// locale plays no part. An invalid QDate has zero for its parts and gives "0000-00-00", which
// ParseDbDate reads back as invalid.
QString General::ToDateStringForDB(const QDate &date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString General::ToDateStringForDB(const QDateTime &date)
{
    return ToDateStringForDB(date.date());
}

QDate General::ParseDbDate(const QString &text)
{
    // A time may follow the date after a blank or a T; what comes after that character is not
    // read. The length test also makes the fixed positions used below valid.
    if (text.size() < 10 ||
        (text.size() > 10 && text.at(10) != QLatin1Char(' ') && text.at(10) != QLatin1Char('T')))
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    if (text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')) return QDate();
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const QChar c = text.at(starts[p] + i);
            // Only ASCII digits count, and a sign or blank inside a part fails. The parts build up
            // digit by digit: "2024" goes 2, 20, 202, 2024.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QDate();
            parts[p] = parts[p] * 10 + (c.unicode() - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]); // invalid for day or month out of range
}

// --- Database cells and strings --------------------------------------------------------------

bool General::ParseDbBool(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return false;
    const QString text = value.toString();
    if (text.isEmpty()) return false;
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    // Any nonzero integer is true. A number beyond 32 bits gives no value here and ends up false
    // through the last line.
    if (const auto number = ParseInt32(text, QLocale())) return *number != 0;
    // This compares the untrimmed text, so " j" is false although " true " and " 1 " are true.
    return text == QLatin1String("j") || text == QLatin1String("J");
}

// Text without a match comes back unchanged. An empty oldValue is found at position 0, so newValue
// lands in front.
QString General::ReplaceFirst(const QString &str, const QString &oldValue, const QString &newValue)
{
    const qsizetype pos = str.indexOf(oldValue);
    if (pos < 0) return str;
    return str.left(pos) + newValue + str.mid(pos + oldValue.size());
}

bool General::IsStringInList(const std::optional<QString> &str, const std::optional<QStringList> &strList)
{
    // A missing string is in no list, but an empty one matches an element that is empty or blank,
    // since both sides are trimmed.
    if (!str || !strList) return false;
    const QString wanted = str->trimmed();
    for (const QString &element : *strList) {
        if (element.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void General::CheckString(const QString &str, bool bExp, const QString &strVarName)
{
    if (str.isNull()) return;
    const QString field = strVarName.isNull() ? QStringLiteral("Unknown") : strVarName;
    for (qsizetype i = 0; i < str.size();) {
        char32_t c = str.at(i).unicode();
        qsizetype length = 1;
        // A surrogate pair is joined into one code point, so letters beyond 16 bits are judged by
        // their real category and reported whole. A lone surrogate is judged by its own value: the
        // name rule refuses it, the text rule lets it pass.
        if (str.at(i).isHighSurrogate() && i + 1 < str.size() && str.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(str.at(i), str.at(i + 1));
            length = 2;
        }
        const bool allowed = bExp ? IsAllowedTextCharacter(c) : IsAllowedNameCharacter(c);
        if (!allowed) throw LocalizedExceptions::Account::InvalidCharacter(str.mid(i, length), field);
        i += length;
    }
}

bool General::StringFound(const QString &strOriginal, const QString &strComp, bool wholeWord, bool ignoreCase)
{
    if (strOriginal.isNull() && strComp.isNull()) return true;
    if (strOriginal.isNull() || strComp.isNull()) return false;
    QString original = strOriginal.trimmed();
    QString search = strComp.trimmed();
    // wholeWord compares the entire trimmed texts; it does not look for a word inside. "ab" is not
    // found in "ab cd" this way.
    if (wholeWord) return original.compare(search, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    if (ignoreCase) {
        const QLocale locale;
        original = locale.toUpper(original);
        search = locale.toUpper(search);
    }
    // A search text that is blank before trimming is found in any text that is not null.
    return original.contains(search);
}

// --- Application objects ---------------------------------------------------------------------

QIcon General::GetAppIcon()
{
    // The provider is copied under the lock and called after its release. QMutex is not recursive,
    // so a provider that used these accessors itself would otherwise deadlock.
    std::function<QIcon()> provider;
    {
        Providers &providers = GetProviders();
        QMutexLocker lock(&providers.mutex);
        provider = providers.appIcon;
    }
    if (!provider) return QIcon();
    try {
        return provider();
    } catch (...) {
        return QIcon();
    }
}

// Passing an empty function removes the registration, and GetAppIcon then returns an empty icon.
void General::SetAppIconProvider(std::function<QIcon()> provider)
{
    Providers &providers = GetProviders();
    QMutexLocker lock(&providers.mutex);
    providers.appIcon = std::move(provider);
}

SQLiteDatabaseInterface *General::GetDbInterface()
{
    std::function<SQLiteDatabaseInterface *()> provider;
    {
        Providers &providers = GetProviders();
        QMutexLocker lock(&providers.mutex);
        provider = providers.dbInterface;
    }
    // The provider is not called without an application object. Unlike in GetAppIcon, an exception
    // it throws reaches the caller.
    if (!provider || !QCoreApplication::instance()) return nullptr;
    return provider();
}

void General::SetDbInterfaceProvider(std::function<SQLiteDatabaseInterface *()> provider)
{
    Providers &providers = GetProviders();
    QMutexLocker lock(&providers.mutex);
    providers.dbInterface = std::move(provider);
}

// --- Start-up timer --------------------------------------------------------------------------

void General::StartStartupTimer()
{
    StartupTimer &timer = Startup();
    // Starting again while the timer runs replaces the stopwatch and counts from zero.
    timer.stopwatch.emplace();
    timer.stopwatch->start();
    timer.lastCheckpointMs = 0;
}

void General::LogStartupCheckpoint(const QString &checkpoint)
{
    StartupTimer &timer = Startup();
    // A checkpoint skipped because the Startup bit is off does not move lastCheckpointMs, so the
    // next one logged covers its time too.
    if (!timer.stopwatch || (_traceMask.load() & static_cast<std::uint32_t>(TraceMask::Startup)) == 0) return;
    const qint64 elapsed = timer.stopwatch->elapsed();
    // Checkpoints at 120 ms and 200 ms report deltas of 120 and 80.
    const qint64 delta = elapsed - timer.lastCheckpointMs;
    timer.lastCheckpointMs = elapsed;
    DoTrace(TraceMask::Startup,
            QStringLiteral("[Startup] %1ms (+%2ms): %3").arg(elapsed, 5).arg(delta, 4).arg(checkpoint),
            false);
}

void General::StopStartupTimer()
{
    StartupTimer &timer = Startup();
    if (!timer.stopwatch) return;
    const qint64 elapsed = timer.stopwatch->elapsed();
    if (_traceMask.load() & static_cast<std::uint32_t>(TraceMask::Startup))
        DoTrace(TraceMask::Startup, QStringLiteral("[Startup] Total startup time: %1ms").arg(elapsed), false);
    // The timer ends even when its total is not traced; later checkpoints do nothing until the
    // next start.
    timer.stopwatch.reset();
}

// --- Tracing ---------------------------------------------------------------------------------

void General::SetTraceMask(std::uint32_t mask)
{
    _traceMask.store(mask);
}

std::uint32_t General::GetTraceMask()
{
    return _traceMask.load();
}

void General::SetTraceOutputHandler(std::function<void(const QString &)> handler)
{
    TraceOutput &output = Output();
    QMutexLocker lock(&output.mutex);
    output.handler = std::move(handler);
}

bool General::IsTraceEnabled(TraceMask flag, bool inDebugBuildOnly)
{
    std::uint32_t mask = static_cast<std::uint32_t>(flag);
    if (inDebugBuildOnly) mask |= static_cast<std::uint32_t>(TraceMask::DebugTrace);
    // Every requested bit must be set, not just one of them. SqlQueries with inDebugBuildOnly asks
    // for 2 | 8 = 10, so a trace mask of 2 is not enough. The debug part is thus a run-time bit,
    // not a matter of the build. None without it is always enabled.
    return mask == 0 || (_traceMask.load() & mask) == mask;
}

void General::DoTrace(TraceMask flag, const QString &message, bool inDebugBuildOnly)
{
    if (!IsTraceEnabled(flag, inDebugBuildOnly)) return;
    // The lambda may hold the message by reference because the other overload calls it before
    // returning.
    DoTrace(
        flag, [&message] { return message; }, inDebugBuildOnly);
}

void General::DoTrace(TraceMask flag, const std::function<QString()> &messageFactory, bool inDebugBuildOnly)
{
    // This comes before the check for an empty factory, so an empty one goes unnoticed while the
    // flag is off.
    if (!IsTraceEnabled(flag, inDebugBuildOnly)) return;
    if (!messageFactory) throw ArgumentNullException(QStringLiteral("messageFactory"));
    const QString text = messageFactory();
    // A factory can drop the line by returning a null QString; an empty one still prints the
    // prefix.
    if (text.isNull()) return;
    const QString line = QStringLiteral("Trace: ") + text;
    // Copied under the lock and called outside it, so a handler may trace or replace itself
    // without deadlocking.
    std::function<void(const QString &)> handler;
    {
        TraceOutput &output = Output();
        QMutexLocker lock(&output.mutex);
        handler = output.handler;
    }
    if (handler) {
        handler(line);
        return;
    }
    // One write per line, so lines of several threads do not interleave.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Flushed per line so that output already traced is not lost in the buffer if the process ends
    // abruptly.
    std::fflush(stdout);
}
