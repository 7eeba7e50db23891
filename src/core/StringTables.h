#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The application's merged string tables: English first, then at most one of German or
// French. A key resolves in the last table that holds it. The tables are the resources
// ":/strings/<language>.json" (flat objects key -> text).
//
// The language switch calls LoadForCulture; until something is loaded, the first lookup
// loads the tables for the current culture (once an application object exists).
class StringTables
{
public:
    StringTables() = delete;

    // English, plus German for "de" or French for "fr" as the culture's language.
    static void LoadForCulture(const QLocale &culture);
    // Explicit list, first to last (for example {"en", "fr"}). Unknown languages are skipped.
    static void LoadLanguages(const QStringList &languages);
    // Drops every table: lookups return their key until the next load.
    static void Unload();
    static bool IsLoaded();
    static QStringList LoadedLanguages();
    // Whether a table for `language` exists and has texts; read once, like a load.
    static bool HasTable(const QString &language);

    // Text of `key`, searching from the last merged table to the first.
    static std::optional<QString> Lookup(const QString &key);

    // One table as stored; empty when the resource is missing or unreadable.
    // Throws std::runtime_error when a key occurs twice.
    static QHash<QString, QString> ReadTable(const QString &language);
};
