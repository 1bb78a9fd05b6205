#!/usr/bin/env bash
# make bench: vardo against cat of the same files, warm cache, and vardo's
# peak memory, at 10,000 and at 1,000,000 users with 10,000 call records,
# in the files of host release 1.02 and again in those of release 1.48.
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

# Prints "vardo_ms vardo_peak_kib cat_ms cat_peak_kib" for a BBS of that many
# users in the files of that release, and keeps its bulletins in
# $work/bulletins-USERS-RELEASE.
measure() {
  local users=$1 release=$2 dir="$work/users-$1-$2"
  "$bin/vdbenchdata" "$dir" "$users" "$calls" "$release"
  local ezy="$dir/drive_c/EZY"
  local -a files=(VARDO.CFG "$ezy/USERBASE/USERS.BBS" "$ezy/USERBASE/USERSEXT.BBS"
                  "$ezy/TODAY.BBS" "$ezy/YESTER.BBS" "$ezy/SYSINFO.BBS")
  local results
  results=$(VARDO_DRIVE_C="$dir/drive_c" "$bin/vdbenchrun" "$runs" "$dir" "$bin/vardo" -- cat "${files[@]}")
  mkdir "$work/bulletins-$users-$release"
  for bulletin in LASTCALL.ASC LASTCALL.ANS LASTCALL.AVT; do
    [ -s "$ezy/TXT/$bulletin" ] || { echo "bench: vardo wrote no $bulletin" >&2; exit 1; }
    cp "$ezy/TXT/$bulletin" "$work/bulletins-$users-$release/"
  done
  # Nothing of a million users should stay on the disk longer than needed.
  rm -rf "$dir"
  echo $results
}

echo "Benchmark: vardo against cat of the same six files, $calls call records,"
echo "warm cache, median of $runs runs each, data in ${work%/*} ($(stat -f -c %T "$work"))"
small102=$(measure 10000 1.02)
large102=$(measure 1000000 1.02)
small148=$(measure 10000 1.48)
large148=$(measure 1000000 1.48)

# The same users and calls in either release's files make the same bulletins.
for users in 10000 1000000; do
  diff -r "$work/bulletins-$users-1.02" "$work/bulletins-$users-1.48" >/dev/null ||
    { echo "bench: the bulletins of release 1.02 and 1.48 differ at $users users" >&2; exit 1; }
done

awk -v s102="$small102" -v l102="$large102" -v s148="$small148" -v l148="$large148" 'BEGIN {
  n = split("10,000|1,000,000|10,000|1,000,000", users, "|")
  split("1.02|1.02|1.48|1.48", release, "|")
  rows[1] = s102; rows[2] = l102; rows[3] = s148; rows[4] = l148
  printf "\n%-11s %-8s %10s %10s %7s %14s\n", "users", "release", "vardo", "cat", "ratio", "vardo memory"
  met = 1; peak = 0
  for (i = 1; i <= 4; i++) {
    split(rows[i], r, " ")
    printf "%-11s %-8s %7.1f ms %7.1f ms %6.2fx %10.1f MB\n", users[i], release[i], r[1], r[3], r[1] / r[3], r[2] * 1024 / 1e6
    time[i] = r[1] / r[3]; mem[i] = r[2] * 1024 / 1e6
    if (mem[i] > peak) peak = mem[i]
  }
  for (i = 2; i <= 4; i += 2) {
    printf "\nrelease %s, time at 1,000,000 users: %.2fx cat (target 1.5x): %s", release[i], time[i], time[i] <= 1.5 ? "met" : "MISSED"
    growth[i] = mem[i] - mem[i - 1]
  }
  printf "\npeak memory: %.1f MB at most, %+.1f MB (1.02) and %+.1f MB (1.48) from 10,000 to 1,000,000 users (target flat, under 10 MB): %s\n",
         peak, growth[2], growth[4], (peak < 10 && growth[2] < 1 && growth[4] < 1) ? "met" : "MISSED"
  print "the bulletins of both releases are the same, byte for byte"
}'
