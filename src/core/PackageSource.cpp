/*
 * Tells the package format from environment variables; AppImage, unlike Flatpak and Snap, does not
 * count as externally updated.
 */
#include "core/PackageSource.h"

#include <QtGlobal>

bool PackageSource::IsFlatpak()
{
    return qEnvironmentVariableIsSet("FLATPAK_ID");
}

bool PackageSource::IsSnap()
{
    return qEnvironmentVariableIsSet("SNAP");
}

bool PackageSource::IsAppImage()
{
    return qEnvironmentVariableIsSet("APPIMAGE");
}

bool PackageSource::UsesExternalUpdateManager()
{
    return IsFlatpak() || IsSnap();
}
