#!/usr/bin/env bash
# tsan.sh: builds the core, database and transactions tests with ThreadSanitizer
# (GCC, a build tree of its own) and runs them. Qt is not instrumented: what happens inside it is
# invisible, so the program's own hand-offs between threads go through a std::mutex or an atomic
# that ThreadSanitizer sees, and only Qt's own internals are suppressed (tsan.supp). Any report
# fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
# GCC's runtime: clang 14's stops with an internal check failure once a test starts a process
# through QProcess after other threads ran.
flags="-fsanitize=thread -fno-omit-frame-pointer"
"$root/scripts/configure.sh" "$build" RelWithDebInfo -DQUORVELL_BUILD_TESTS=ON -DQUORVELL_BUILD_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
tests=(core database transactions)
cmake --build "$build" --target "${tests[@]/#/test_}"

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp halt_on_error=0 second_deadlock_stack=1 \
history_size=4 die_after_fork=0 exitcode=66"
logs="$build/logs"
mkdir -p "$logs"
# Each suite in a process of its own: a test that starts a process (QProcess, whose child shares
# the parent's memory until it runs the program) leaves the runtime's state of the calling thread
# with its synchronisation ignored, and every later test of that process would report races that
# are none.
run_suites() {
    local exe=$1 rc=0 suite
    cd "$(dirname "$exe")"
    for suite in $("$exe" --gtest_list_tests 2>/dev/null | awk '/^[^ ]/ {sub(/\.$/, "", $1); print $1}'); do
        "$exe" --gtest_filter="$suite.*" || rc=$?
    done
    return $rc
}
pids=()
for t in "${tests[@]}"; do
    exe="$build/tests/$t/test_$t"
    run_suites "$exe" >"$logs/$t.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!tests[@]}"; do
    t=${tests[$i]}
    rc=0
    wait "${pids[$i]}" || rc=$?
    reports=$(grep -c '^WARNING: ThreadSanitizer' "$logs/$t.log" || true)
    passed=$(grep -E '^\[  PASSED  \]' "$logs/$t.log" | grep -oE '[0-9]+' | paste -sd+ | bc || true)
    failures=$(grep -cE '^\[  FAILED  \] [A-Za-z_0-9]+\.[A-Za-z_0-9]+ \(' "$logs/$t.log" || true)
    summary="${passed:-0} tests passed, $failures failed"
    echo "test_$t: exit $rc, ThreadSanitizer reports: $reports; ${summary:-no summary}"
    if [ "$rc" -ne 0 ] || [ "$reports" -ne 0 ]; then
        failed=1
        grep -E -A30 '^WARNING: ThreadSanitizer' "$logs/$t.log" | head -200 || true
        echo "(whole output: $logs/$t.log)"
    fi
done
exit $failed
