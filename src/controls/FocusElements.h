#pragma once

#include <QLatin1String>
#include <QString>

class QWidget;

// The shell's widgets the focus rules steer between. The controls layer cannot see the shell's
// classes, so the shell registers each of them here under the name the rules know it by. A
// registration lasts as long as its widget; several main windows may be registered at once.
// UI thread only.
class FocusElements
{
public:
    FocusElements() = delete;

    static constexpr QLatin1String MainWindow{"MainWindow"};
    static constexpr QLatin1String Tabs{"Tabs"};
    static constexpr QLatin1String MainIconToolbar{"MainIconToolbar"};
    static constexpr QLatin1String SettingsButton{"SettingsButton"};
    static constexpr QLatin1String StartTabOpenFileButton{"StartTabOpenFileButton"};

    static void Register(QLatin1String name, QWidget *widget);
    // The widget registered under `name` that is `root` or lies inside it, else nullptr.
    static QWidget *Find(const QWidget *root, QLatin1String name);
    static bool Is(const QWidget *widget, QLatin1String name);
    // The widget or one of its ancestors is registered under `name`.
    static bool IsWithin(const QWidget *widget, QLatin1String name);
};
