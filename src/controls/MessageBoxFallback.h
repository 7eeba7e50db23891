#pragma once

// The last way an error reaches the user when the main window cannot show it: a message box.
// Registered with LocalizedException::SetFallbackDisplay by the application at start-up.
class MessageBoxFallback
{
public:
    MessageBoxFallback() = delete;

    static void Register();
    static void Unregister();
};
