#pragma once

#include <functional>

// Entry points of services that come with their own feature (update check, desktop
// registration). They do nothing until that feature installs its function.
class PlatformHooks
{
public:
    static std::function<void()> &CheckForUpdate();
    static std::function<void()> &RegisterDesktopIntegration();
};
