#pragma once

// How the running program was installed, told by the variables its package format sets.
// Each call reads the environment afresh; a variable counts when it is set, even empty.
class PackageSource
{
public:
    PackageSource() = delete;

    static bool IsFlatpak();
    static bool IsSnap();
    static bool IsAppImage();
    // Flatpak and Snap bring their own updates and desktop registration.
    static bool UsesExternalUpdateManager();
};
