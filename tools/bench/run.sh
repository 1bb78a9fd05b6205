#!/usr/bin/env bash
# make bench: vardo against cat of the same files, warm cache, and vardo's
# peak memory, at 10,000 and at 1,000,000 users with 10,000 call records.
# The data goes to a temporary directory under $TMPDIR (default /tmp) and is
# removed afterwards. BENCH_RUNS sets the runs per program (default 15).
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/build/bin"
runs=${BENCH_RUNS:-15}
calls=10000

for program in vardo vdbenchdata vdbenchrun; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing; run make first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Prints "vardo_ms vardo_peak_kib cat_ms cat_peak_kib" for a BBS of that many users.
measure() {
  local users=$1 dir="$work/users-$1"
  "$bin/vdbenchdata" "$dir" "$users" "$calls"
  local ezy="$dir/drive_c/EZY"
  local -a files=(VARDO.CFG "$ezy/USERBASE/USERS.BBS" "$ezy/USERBASE/USERSEXT.BBS"
                  "$ezy/TODAY.BBS" "$ezy/YESTER.BBS" "$ezy/SYSINFO.BBS")
  local results
  results=$(VARDO_DRIVE_C="$dir/drive_c" "$bin/vdbenchrun" "$runs" "$dir" "$bin/vardo" -- cat "${files[@]}")
  for bulletin in LASTCALL.ASC LASTCALL.ANS LASTCALL.AVT; do
    [ -s "$ezy/TXT/$bulletin" ] || { echo "bench: vardo wrote no $bulletin" >&2; exit 1; }
  done
  # Nothing of a million users should stay on the disk longer than needed.
  rm -rf "$dir"
  echo $results
}

echo "Benchmark: vardo against cat of the same six files, $calls call records,"
echo "warm cache, median of $runs runs each, data in ${work%/*} ($(stat -f -c %T "$work"))"
small=$(measure 10000)
large=$(measure 1000000)

awk -v small="$small" -v large="$large" 'BEGIN {
  split(small, s, " "); split(large, l, " ")
  printf "\n%-11s %10s %10s %7s %14s\n", "users", "vardo", "cat", "ratio", "vardo memory"
  printf "%-11s %7.1f ms %7.1f ms %6.2fx %10.1f MB\n", "10,000", s[1], s[3], s[1] / s[3], s[2] * 1024 / 1e6
  printf "%-11s %7.1f ms %7.1f ms %6.2fx %10.1f MB\n", "1,000,000", l[1], l[3], l[1] / l[3], l[2] * 1024 / 1e6
  ratio = l[1] / l[3]
  peak = (l[2] > s[2] ? l[2] : s[2]) * 1024 / 1e6
  growth = (l[2] - s[2]) * 1024 / 1e6
  printf "\ntime at 1,000,000 users: %.2fx cat (target 1.5x): %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED"
  printf "peak memory: %.1f MB at most, %+.1f MB from 10,000 to 1,000,000 users (target flat, under 10 MB): %s\n",
         peak, growth, (peak < 10 && growth < 1) ? "met" : "MISSED"
}'
