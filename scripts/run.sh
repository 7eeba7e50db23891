#!/usr/bin/env bash
# Builds Quorvell and starts it, optionally with a data file: scripts/run.sh [file.quorvell]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
"$root/scripts/configure.sh" "$build" Release -DQUORVELL_BUILD_TESTS=OFF
cmake --build "$build" --target quorvell
exec "$build/src/app/quorvell" "$@"
