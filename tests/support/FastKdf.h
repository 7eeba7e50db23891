#pragma once

#include <QtGlobal>

#include "database/SQLiteDatabaseConnector.h"
#include "support/TestEnvironment.h"

// Include in a test file of any executable that opens encrypted data files: it lowers the
// key-derivation rounds for the whole process, so each open costs microseconds instead of a
// good part of a second. Files written this way only open with the same low count; a test
// that needs the real format runs a child process with QUORVELL_TEST_PRODUCTION_KDF=1 set.
namespace FastKdf {
constexpr int Iterations = 64;

inline const bool Registered = TestEnvironment::AddProcessHook([] {
    if (qEnvironmentVariableIsEmpty("QUORVELL_TEST_PRODUCTION_KDF"))
        SQLiteDatabaseConnector::SetTestKdfIterations(Iterations);
});
} // namespace FastKdf
