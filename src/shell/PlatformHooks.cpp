/*
 * Each hook lives in a function-local static returned by reference, so assigning to the result
 * replaces the default action for every later call.
 */
#include "shell/PlatformHooks.h"

#include "controls/AppIcon.h"
#include "core/AppUpdateManager.h"
#include "core/LinuxDesktopIntegration.h"

std::function<void()> &PlatformHooks::CheckForUpdate()
{
    static std::function<void()> hook = [] { AppUpdateManager::CheckForUpdateAsync(); };
    return hook;
}

std::function<void()> &PlatformHooks::RegisterDesktopIntegration()
{
    static std::function<void()> hook = [] {
        LinuxDesktopIntegration::RegisterFileAssociations(&AppIcon::RenderWindowImage);
    };
    return hook;
}
