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
bad=()
for f in "${files[@]}"; do
    "$tool" --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -ne 0 ]; then
    echo "Not formatted (run scripts/check_format.sh . --fix):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "${#files[@]} files formatted"
