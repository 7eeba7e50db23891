#include "shell/PlatformHooks.h"

std::function<void()> &PlatformHooks::CheckForUpdate()
{
    static std::function<void()> hook = [] {};
    return hook;
}

std::function<void()> &PlatformHooks::RegisterDesktopIntegration()
{
    static std::function<void()> hook = [] {};
    return hook;
}
