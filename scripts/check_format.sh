#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted by the repository's .clang-format.
# Usage: check_format.sh [ROOT] [--fix]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
fix=0
[ "${2:-}" = "--fix" ] && fix=1
tool=""
for candidate in clang-format clang-format-14 clang-format-15 clang-format-16; do
    if command -v "$candidate" >/dev/null; then tool=$candidate; break; fi
done
if [ -z "$tool" ]; then
    echo "clang-format is not installed (scripts/deps.sh installs it)" >&2
    exit 1
fi
cd "$root"
mapfile -d '' files < <(find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ $fix -eq 1 ]; then
    "$tool" -i "${files[@]}"
    exit 0
fi
# A few clang-format processes over many files each (one per core): starting one per file costs
# far more than the formatting. Each prints "<file>:<line>:<col>: error: ..." for what it would change.
jobs=$(nproc)
per=$(( (${#files[@]} + jobs - 1) / jobs ))
status=0
report=$(printf '%s\0' "${files[@]}" | xargs -0 -n "$per" -P "$jobs" "$tool" --dry-run -Werror 2>&1 >/dev/null) ||
    status=$?
bad=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$bad" ]; then
    echo "Not formatted (run scripts/check_format.sh . --fix):" >&2
    printf '  %s\n' $bad >&2
    exit 1
fi
if [ $status -ne 0 ]; then
    # clang-format failed without naming a file (an unreadable .clang-format, for example).
    printf '%s\n' "$report" >&2
    exit 1
fi
echo "${#files[@]} files formatted"
