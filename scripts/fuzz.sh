#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the CSV import fuzz target with clang (libFuzzer and AddressSanitizer)
# and runs it for a limited time (60 s unless given), starting from the sample bank files of the tests.
# A crash, leak or sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"
"$root/scripts/configure.sh" "$build" RelWithDebInfo -DQUORVELL_BUILD_TESTS=OFF -DQUORVELL_BUILD_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" --target fuzz_csv_import
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/services/fixtures/*.csv "$corpus/"
cd "$build"
"$build/fuzz/fuzz_csv_import" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus"
