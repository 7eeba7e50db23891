#pragma once

// What the screenshot tools share: waiting with the event loop running, the languages asked for,
// a fresh home per language, and saving a picture of the window.
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "core/UserSettings.h"
#include "dialogs/AppLanguage.h"

namespace ShotSupport {

// Runs the event loop for `ms`, or until `until` holds.
inline void Wait(int ms, const std::function<bool()> &until = {})
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !(until && until()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The language codes from argv[first] on, or `fallback` when there are none.
inline QStringList Languages(int argc, char **argv, int first, const QStringList &fallback)
{
    QStringList languages;
    for (int i = first; i < argc; ++i)
        languages << QString::fromLocal8Bit(argv[i]);
    return languages.isEmpty() ? fallback : languages;
}

// Points HOME and the XDG folders into `home` and starts the user settings there in `language`.
inline void UseHome(const QString &home, const QString &language)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    UserSettings::Initialize();
    UserSettings::SetLanguage(language);
    AppLanguage::SetLanguage(language);
}

// Lets the window settle for `settleMs`, then saves it as OUT/NAME_LANGUAGE.png.
inline void Save(QWidget &window, const QString &out, const QString &name, const QString &language,
                 int settleMs)
{
    Wait(settleMs);
    window.grab().save(out + QLatin1Char('/') + name + QLatin1Char('_') + language + QStringLiteral(".png"));
}

} // namespace ShotSupport
