#pragma once

#include <optional>

// The key-derivation round count of this process: the library's default for keys it derives from
// a password, and the count RawKey derives with. It is set once per process, before the first key;
// tests lower it before that. Kept apart from the connections so that the key and the connection
// can both ask for it without depending on each other.
namespace KdfIterations {
constexpr int Production = 256000;

// Sets cipher_default_kdf_iter once per process (tried once, even when it fails).
void ConfigureDefaultIfNeeded();
// Test-only: the count to use instead of Production. Must be set before the first key of the
// process; returns false when the default was already applied.
bool SetForTests(std::optional<int> iterations);
std::optional<int> ForTests();
// The count this process applies (or applied).
int Effective();
} // namespace KdfIterations
