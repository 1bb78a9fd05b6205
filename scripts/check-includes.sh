#!/usr/bin/env bash
# Checks that every block of #include lines is sorted by path, as the
# committed .clang-format says; the rest of each file is left alone.
#   scripts/check-includes.sh [--fix] [BASE]
# Without BASE every C++ file in git is checked; with BASE only the files
# changed since BASE. --fix sorts the blocks in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [[ ${1:-} == --fix ]]; then fix=1; shift; fi
base=${1:-}

if [[ -n $base ]]; then
    mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
else
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi

# One --lines=FIRST:LAST per run of consecutive #include lines.
include_ranges() {
    awk '/^#include[ \t]/ { if (!start) start = NR; last = NR; next }
         { if (start) print "--lines=" start ":" last; start = 0 }
         END { if (start) print "--lines=" start ":" last }' "$1"
}

bad=0
for file in "${files[@]}"; do
    mapfile -t ranges < <(include_ranges "$file")
    ((${#ranges[@]})) || continue
    if ((fix)); then
        clang-format -i --style=file "${ranges[@]}" "$file"
    elif ! clang-format --dry-run --Werror --style=file "${ranges[@]}" "$file" 2>/dev/null; then
        echo "includes out of order: $file (scripts/check-includes.sh --fix)" >&2
        bad=1
    fi
done
exit "$bad"
