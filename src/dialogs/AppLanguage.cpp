#include "dialogs/AppLanguage.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

#include <exception>

#include "core/MessageBus.h"
#include "core/StringTables.h"

namespace {
// The platform's trace listeners: silent unless enabled through QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(languageTrace, "quorvell.language", QtWarningMsg)

// Qt's translations, one per language once loaded, owned by the application object.
QHash<QString, QPointer<QTranslator>> &QtTranslators()
{
    static QHash<QString, QPointer<QTranslator>> translators;
    return translators;
}

QPointer<QTranslator> &InstalledQtTranslator()
{
    static QPointer<QTranslator> installed;
    return installed;
}

// Whether the program itself speaks `language`; a culture without a table of its own shows English.
bool HasStringTable(const QString &language)
{
    try {
        return StringTables::HasTable(language);
    } catch (const std::exception &) {
        return false;
    }
}
} // namespace

bool AppLanguage::LoadQtTranslations(const QLocale &culture)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return false;
    QPointer<QTranslator> &current = InstalledQtTranslator();
    if (current) QCoreApplication::removeTranslator(current);
    current = nullptr;
    // Qt's own texts (standard buttons, the file dialog, context menus) follow the language the
    // program shows: a Spanish desktop gets an English program, and English buttons with it.
    const QString language = QLocale::languageToCode(culture.language());
    if (language == QLatin1String("en") || !HasStringTable(language)) return false;
    QPointer<QTranslator> &translator = QtTranslators()[language];
    if (!translator) {
        auto *loaded = new QTranslator(app);
        if (!loaded->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // Packages must ship Qt's translations; without them Qt's texts stay English.
            qCWarning(languageTrace).noquote() << QStringLiteral("No Qt translation for ") + language;
            delete loaded;
            return false;
        }
        translator = loaded;
    }
    QCoreApplication::installTranslator(translator);
    current = translator;
    return true;
}

QLocale AppLanguage::CultureForCode(const QString &code, const QLocale &fallback)
{
    if (code == QLatin1String("de")) return QLocale(QLocale::German, QLocale::Germany);
    if (code == QLatin1String("en")) return QLocale(QLocale::English, QLocale::UnitedStates);
    if (code == QLatin1String("fr")) return QLocale(QLocale::French, QLocale::France);
    return fallback;
}

void AppLanguage::ApplyCulture(const QLocale &culture)
{
    QLocale::setDefault(culture);
    StringTables::LoadForCulture(culture);
    LoadQtTranslations(culture);
}

void AppLanguage::SetLanguage(const QString &language)
{
    qCDebug(languageTrace).noquote() << QStringLiteral("SetLanguage called with: ") + language;
    const QLocale culture = CultureForCode(language, QLocale::system());
    QLocale::setDefault(culture);
    if (!QCoreApplication::instance()) return;
    StringTables::LoadForCulture(culture);
    LoadQtTranslations(culture);
    MessageBus::Current().SendMessage(CultureChangedEvent(culture));
}
