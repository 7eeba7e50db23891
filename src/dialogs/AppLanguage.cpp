#include "dialogs/AppLanguage.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "core/MessageBus.h"
#include "core/StringTables.h"

namespace {
// The platform's trace listeners: silent unless enabled through QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(languageTrace, "quorvell.language", QtWarningMsg)
} // namespace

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
}

void AppLanguage::SetLanguage(const QString &language)
{
    qCDebug(languageTrace).noquote() << QStringLiteral("SetLanguage called with: ") + language;
    const QLocale culture = CultureForCode(language, QLocale::system());
    QLocale::setDefault(culture);
    if (!QCoreApplication::instance()) return;
    StringTables::LoadForCulture(culture);
    MessageBus::Current().SendMessage(CultureChangedEvent(culture));
}
