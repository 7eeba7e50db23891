#pragma once

#include <functional>

// Entry points of the background update check and the desktop registration, called by the
// main window and by start-up. Each can be replaced as a whole.
class PlatformHooks
{
public:
    static std::function<void()> &CheckForUpdate();
    static std::function<void()> &RegisterDesktopIntegration();
};
