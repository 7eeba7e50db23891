#!/usr/bin/env bash
# Builds the benchmarks and runs each of them: scripts/bench.sh [benchmark args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/bench"
"$root/scripts/configure.sh" "$build" Release -DQUORVELL_BUILD_TESTS=OFF -DQUORVELL_BUILD_BENCH=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" "$@"
done
