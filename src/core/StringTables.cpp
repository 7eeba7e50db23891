/*
 * Turns JSON string resources into hash tables and answers key lookups from an ordered stack of
 * them. A load fetches each table through a per-language cache, builds a new stack privately and
 * swaps it in whole; a lookup walks that stack from the back, so later languages override earlier
 * ones. Stack, cache and loaded flag sit in one process-wide state behind a single non-recursive
 * mutex, which is why reading resources and the load on first lookup run with it released.
 */
#include "core/StringTables.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <stdexcept>
#include <vector>

namespace {

// tables[i] belongs to languages[i], so both must change together under the mutex. loaded records
// that a load ran, even one that found no table.
struct State
{
    QMutex mutex;
    bool loaded = false;
    QStringList languages;
    std::vector<QHash<QString, QString>> tables;
    // The tables are built into the program: each is read once, a language switch reuses it.
    QHash<QString, QHash<QString, QString>> read;
};

State &GetState()
{
    static State state;
    return state;
}

QStringList LanguagesFor(const QLocale &culture)
{
    const QString language = QLocale::languageToCode(culture.language());
    QStringList result{QStringLiteral("en")};
    // A de_AT culture gives en, de; a Japanese one gives en alone. English stays in front so that
    // it fills the gaps of the other table.
    if (language == QLatin1String("de") || language == QLatin1String("fr")) result << language;
    return result;
}

// Keys of the outermost object, in order and with repeats, as written in the file.
QStringList TopLevelKeys(const QByteArray &data)
{
    QStringList keys;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (i < n) {
        const char c = data.at(i);
        if (c == '"') {
            const qsizetype start = i;
            ++i;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. In an unterminated string i can pass n, which the bounds checks below allow
            // for.
            while (i < n && data.at(i) != '"')
                i += data.at(i) == '\\' ? 2 : 1;
            const qsizetype end = i++;
            qsizetype j = i;
            while (j < n &&
                   (data.at(j) == ' ' || data.at(j) == '\t' || data.at(j) == '\n' || data.at(j) == '\r'))
                ++j;
            // Only a string directly inside the outermost object and before a colon is a key:
            // {"a":"x","b":{"a":1}} yields a and b, since x precedes a comma and the inner a sits
            // at depth 2.
            if (depth == 1 && j < n && data.at(j) == ':') {
                const QByteArray quoted = data.mid(start, end - start + 1);
                keys << QJsonDocument::fromJson("[" + quoted + "]").array().at(0).toString();
            }
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        ++i;
    }
    return keys;
}

} // namespace

QHash<QString, QString> StringTables::ReadTable(const QString &language)
{
    QHash<QString, QString> table;
    QFile file(QStringLiteral(":/strings/%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly)) return table;
    const QByteArray data = file.readAll();
    // QJsonObject keeps the last of two equal keys silently; a duplicate is an error here.
    QSet<QString> seen;
    for (const QString &key : TopLevelKeys(data)) {
        if (seen.contains(key))
            throw std::runtime_error(
                (QStringLiteral("Duplicate key in string table ") + language + QStringLiteral(": ") + key)
                    .toStdString());
        seen.insert(key);
    }
    // Malformed JSON gives an empty object and so an empty table, which callers treat like a
    // missing one.
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) table.insert(it.key(), it.value().toString());
    }
    return table;
}

void StringTables::LoadForCulture(const QLocale &culture)
{
    LoadLanguages(LanguagesFor(culture));
}

namespace {

// The table of `language`, read on first use.
QHash<QString, QString> CachedTable(const QString &language)
{
    State &state = GetState();
    {
        QMutexLocker lock(&state.mutex);
        const auto found = state.read.constFind(language);
        if (found != state.read.constEnd()) return *found;
    }
    // Two threads may both get here and read the same resource; the second insert then just stores
    // equal content again.
    QHash<QString, QString> table = StringTables::ReadTable(language);
    QMutexLocker lock(&state.mutex);
    // An empty result is not cached, so a language without a table is tried again on the next
    // call.
    if (!table.isEmpty()) state.read.insert(language, table);
    return table;
}

} // namespace

bool StringTables::HasTable(const QString &language)
{
    return !CachedTable(language).isEmpty();
}

void StringTables::LoadLanguages(const QStringList &languages)
{
    State &state = GetState();
    std::vector<QHash<QString, QString>> tables;
    QStringList loaded;
    for (const QString &language : languages) {
        QHash<QString, QString> table = CachedTable(language);
        if (table.isEmpty()) continue;
        tables.push_back(std::move(table));
        loaded << language;
    }
    // Everything that can throw on a duplicate key has run by now, so a failed load leaves the
    // previous stack in place, and readers see either the old stack or the new one.
    QMutexLocker lock(&state.mutex);
    state.tables = std::move(tables);
    state.languages = loaded;
    state.loaded = true;
}

void StringTables::Unload()
{
    State &state = GetState();
    QMutexLocker lock(&state.mutex);
    state.tables.clear();
    state.languages.clear();
    state.loaded = false;
}

bool StringTables::IsLoaded()
{
    State &state = GetState();
    QMutexLocker lock(&state.mutex);
    return state.loaded;
}

QStringList StringTables::LoadedLanguages()
{
    State &state = GetState();
    QMutexLocker lock(&state.mutex);
    return state.languages;
}

std::optional<QString> StringTables::Lookup(const QString &key)
{
    State &state = GetState();
    {
        QMutexLocker lock(&state.mutex);
        if (!state.loaded) {
            // LoadForCulture ends up locking this same mutex and would deadlock if it were still
            // held.
            lock.unlock();
            if (!QCoreApplication::instance()) return std::nullopt;
            LoadForCulture(QLocale());
        }
    }
    QMutexLocker lock(&state.mutex);
    // With en, fr loaded, fr is searched first and en answers only for keys fr lacks.
    for (auto it = state.tables.rbegin(); it != state.tables.rend(); ++it) {
        const auto found = it->constFind(key);
        if (found != it->constEnd()) return *found;
    }
    return std::nullopt;
}
