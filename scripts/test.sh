#!/usr/bin/env bash
# Builds Quorvell with its tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/test"
# A debug build, so that Qt's own checks (the asserts in its headers) run with the tests. The
# benchmarks are built (not run) so that they keep compiling.
"$root/scripts/configure.sh" "$build" Debug -DQUORVELL_BUILD_TESTS=ON -DQUORVELL_BUILD_BENCH=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
