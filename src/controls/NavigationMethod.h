#pragma once

// How the keyboard focus reached an element: Qt's focus reasons folded into the four ways the
// focus rules and dialogs tell apart (Tab and Backtab are both Tab; a mouse press is Pointer).
enum class NavigationMethod {
    Unspecified = 0,
    Tab = 1,
    Directional = 2,
    Pointer = 3,
};
