#pragma once

#include <functional>

// Runs `work` where an error must not travel on (a slot, a message-bus handler): what it throws
// is shown in the error display under the title "ErrorDialogTitle".
void Guarded(const std::function<void()> &work);
