#pragma once

#include <QLocale>
#include <QString>

// The interface language of the running application. The application object and the
// settings dialog switch it here; every view follows through CultureChangedEvent.
class AppLanguage
{
public:
    AppLanguage() = delete;

    // "de", "en" and "fr" select their culture (compared exactly); anything else, or a null
    // code, selects `fallback`.
    static QLocale CultureForCode(const QString &code, const QLocale &fallback);

    // Sets the UI thread's culture, reloads the string tables and sends CultureChangedEvent.
    // Does not store the code: callers keep the user setting themselves.
    static void SetLanguage(const QString &language);

    // Applies a culture without announcing it (start-up, before any view exists).
    static void ApplyCulture(const QLocale &culture);

    // Qt's own texts (file dialogs, text-field menus, standard buttons) in the language the
    // program shows for the culture (one with a string table), from the system's Qt translations;
    // any other culture keeps Qt's built-in English, as the program does. Needs the application
    // object. Returns whether a translation is installed.
    static bool LoadQtTranslations(const QLocale &culture);
};
