#!/usr/bin/env bash
# make bench: vardo against cat of the same six files and against true, warm
# cache, and vardo's peak memory: a typical board (200 users, 50 calls),
# 10,000 users and 1,000,000 users with 10,000 call records, in the files of
# host release 1.02 and again in those of release 1.48. The programs take
# turns, so a machine busy with other work slows all of them alike: the
# ratios carry over from one machine to another, the times do not. vardo is
# timed twice: after a new call (its bulletins hold other text, so all three
# are written anew) and without one (the timer's runs: the bulletins hold
# their text already and are left alone, which is checked).
# The data goes to a temporary directory under $TMPDIR (default /tmp) and is
# removed afterwards. BENCH_RUNS sets the runs per program (default 21).
# A last row keeps the typical board's history (--history) of 400,000
# calls: vardo --history against vardo, each run after a call it has never
# seen, and a run with nothing new, which must write nothing at all; and,
# for the record, the same with the page, the JSON and the history
# bulletin, which count the history.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/build/bin"
runs=${BENCH_RUNS:-21}

for program in vardo vdbenchdata vdbenchhistory vdbenchrun; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing; run make first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Prints "new_ms new_peak_kib same_ms same_peak_kib cat_ms cat_peak_kib
# true_ms true_peak_kib" for a BBS of that many users and calls in the files
# of that release (vardo after a new call, vardo without one, cat, true), and
# keeps its bulletins in $work/bulletins-USERS-RELEASE.
measure() {
  local users=$1 calls=$2 release=$3 dir="$work/users-$1-$3"
  "$bin/vdbenchdata" "$dir" "$users" "$calls" "$release"
  local ezy="$dir/drive_c/EZY"
  local -a files=(VARDO.CFG "$ezy/USERBASE/USERS.BBS" "$ezy/USERBASE/USERSEXT.BBS"
                  "$ezy/TODAY.BBS" "$ezy/YESTER.BBS" "$ezy/SYSINFO.BBS")
  local -a spoil=()
  local bulletin results before after
  (cd "$dir" && VARDO_DRIVE_C="$dir/drive_c" "$bin/vardo" >/dev/null)
  for bulletin in "$ezy"/TXT/LASTCALL.{ASC,ANS,AVT}; do spoil+=(--spoil "$bulletin"); done
  results=$(VARDO_DRIVE_C="$dir/drive_c" "$bin/vdbenchrun" "${spoil[@]}" "$runs" "$dir" "$bin/vardo" \
            -- "$bin/vardo" -- cat "${files[@]}" -- true)
  before=$(stat -c '%i %y' "$ezy"/TXT/LASTCALL.*)
  (cd "$dir" && VARDO_DRIVE_C="$dir/drive_c" "$bin/vardo" >/dev/null)
  after=$(stat -c '%i %y' "$ezy"/TXT/LASTCALL.*)
  [ "$before" = "$after" ] || { echo "bench: a run without a new call rewrote the bulletins at $users users" >&2; exit 1; }
  mkdir "$work/bulletins-$users-$release"
  for bulletin in LASTCALL.ASC LASTCALL.ANS LASTCALL.AVT; do
    [ -s "$ezy/TXT/$bulletin" ] || { echo "bench: vardo wrote no $bulletin" >&2; exit 1; }
    cp "$ezy/TXT/$bulletin" "$work/bulletins-$users-$release/"
  done
  # Nothing of a million users should stay on the disk longer than needed.
  rm -rf "$dir"
  echo $results
}

echo "Benchmark: vardo against cat of the same six files and against true, warm cache,"
echo "median of $runs runs each, taking turns, data in ${work%/*} ($(stat -f -c %T "$work"))"
rows=()
for release in 1.02 1.48; do
  rows+=("$(measure 200 50 "$release")" "$(measure 10000 10000 "$release")" "$(measure 1000000 10000 "$release")")
done

# The same users and calls in either release's files make the same bulletins.
for users in 200 10000 1000000; do
  diff -r "$work/bulletins-$users-1.02" "$work/bulletins-$users-1.48" >/dev/null ||
    { echo "bench: the bulletins of release 1.02 and 1.48 differ at $users users" >&2; exit 1; }
done

printf '%s\n' "${rows[@]}" | awk '
  { for (i = 1; i <= 8; i++) r[NR, i] = $i }
  END {
    split("200|10,000|1,000,000|200|10,000|1,000,000", users, "|")
    split("50|10,000|10,000|50|10,000|10,000", calls, "|")
    split("1.02|1.02|1.02|1.48|1.48|1.48", release, "|")
    # The targets as a share of cat: the typical board without a new call,
    # the large ones after one.
    split("1.3|1.3|0.9|1.3|1.3|0.9", target, "|")
    split("same|new|new|same|new|new", judged, "|")
    printf "\n%-10s %-7s %-8s %10s %10s %9s %9s %7s %7s %14s %8s\n", "users", "calls", "release", "vardo new", "unchanged", "cat", "true", "new", "same", "target", "memory"
    met = 1; peak = 0
    for (i = 1; i <= 6; i++) {
      newRatio = r[i, 1] / r[i, 5]; sameRatio = r[i, 3] / r[i, 5]
      ratio = judged[i] == "new" ? newRatio : sameRatio
      mem[i] = (r[i, 2] > r[i, 4] ? r[i, 2] : r[i, 4]) * 1024 / 1e6
      if (mem[i] > peak) peak = mem[i]
      mark = sprintf("%s %.1fx %s", judged[i], target[i], ratio <= target[i] ? "met" : "MISSED")
      if (ratio > target[i]) met = 0
      printf "%-10s %-7s %-8s %7.1f ms %7.1f ms %6.1f ms %6.1f ms %6.2fx %6.2fx %14s %5.1f MB\n", users[i], calls[i], release[i], r[i, 1], r[i, 3], r[i, 5], r[i, 7], newRatio, sameRatio, mark, mem[i]
    }
    growth102 = mem[3] - mem[2]; growth148 = mem[6] - mem[5]
    memOk = peak < 4 && growth102 < 0.5 && growth148 < 0.5
    printf "\npeak memory: %.1f MB at most, %+.1f MB (1.02) and %+.1f MB (1.48) from 10,000 to 1,000,000 users (target flat, under 4 MB): %s\n",
           peak, growth102, growth148, memOk ? "met" : "MISSED"
    printf "time targets: %s\n", met ? "all met" : "not all met"
    print "the bulletins of both releases are the same, byte for byte"
    print "a run without a new call left the bulletins alone (inode and time kept)"
  }'

# The history: the typical board keeping a history of 400,000 calls (five
# and a half years of 200 calls a day). Before every run of either program
# the baud of today's last call changes (vdbenchrun --stamp), so each finds
# a call it has never seen, and vardo --history stores it.
history_row() {
  local dir="$work/history" ezy before after
  "$bin/vdbenchdata" "$dir" 200 50 1.02
  ezy="$dir/drive_c/EZY"
  "$bin/vdbenchhistory" "$dir/VARDO.DB" 400000
  export VARDO_DRIVE_C="$dir/drive_c"
  (cd "$dir" && "$bin/vardo" --history >/dev/null)
  local calls
  calls=$(VARDO_DRIVE_C="$dir/drive_c" "$bin/vdbenchrun" --stamp "$ezy/TODAY.BBS" -7 "$runs" "$dir" "$bin/vardo" --history \
          -- "$bin/vardo")
  local same
  same=$("$bin/vdbenchrun" "$runs" "$dir" "$bin/vardo" --history -- "$bin/vardo")
  # With the outputs that show the history, which count a year of it
  # (73,000 calls) in every run: for the record, against the same outputs
  # without the history.
  local shown
  shown=$(VARDO_DRIVE_C="$dir/drive_c" "$bin/vdbenchrun" --stamp "$ezy/TODAY.BBS" -7 "$runs" "$dir" \
          "$bin/vardo" --history --history-bulletin --html page.html --json calls.json \
          -- "$bin/vardo" --html page.html --json calls.json)
  # Nothing new: the database and its directory as they were.
  (cd "$dir" && "$bin/vardo" --history >/dev/null)
  before=$(stat -c '%n %i %s %y %z' "$dir" "$dir/VARDO.DB"; ls -a "$dir")
  (cd "$dir" && "$bin/vardo" --history >/dev/null)
  after=$(stat -c '%n %i %s %y %z' "$dir" "$dir/VARDO.DB"; ls -a "$dir")
  [ "$before" = "$after" ] || { echo "bench: a run with nothing new wrote to the history" >&2; exit 1; }
  unset VARDO_DRIVE_C
  rm -rf "$dir"
  echo $calls $same $shown
}

echo
printf '%s\n' "$(history_row)" | awk '{
  ratio = $1 / $3; target = 1.5
  printf "history of 400,000 calls, 200 users, 50 calls: vardo --history %.1f ms, vardo %.1f ms after a call: %.2fx (target %.1fx: %s)\n", $1, $3, ratio, target, ratio <= target ? "met" : "MISSED"
  printf "  nothing new: vardo --history %.1f ms, vardo %.1f ms (%.2fx); peak memory %.1f MB with the history, %.1f MB without\n", $5, $7, $5 / $7, ($2 > $6 ? $2 : $6) * 1024 / 1e6, ($4 > $8 ? $4 : $8) * 1024 / 1e6
  print "  a run with nothing new wrote nothing: the database and its directory kept their inodes, sizes and times, no journal"
  printf "  with the page, the JSON and the history bulletin after a call: vardo --history %.1f ms, without the history %.1f ms (%.2fx, no target: each run counts a year of calls); peak memory %.1f MB\n", $9, $11, $9 / $11, $10 * 1024 / 1e6
}'
