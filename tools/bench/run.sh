#!/usr/bin/env bash
# make bench: the targets of vardo's speed, each measured against cat of the
# same six files (the configuration, the user base, both logs and the
# system record) in the same runs, with the floor under it beside: a
# process start (true), and what any program doing the work would at least
# take (vdbenchfloor: the same files read by a bare reader with as many
# readers, and after a new call as many files of the same sizes written
# anew, flushed and renamed). Boards of release 1.02 as vdbenchdata writes
# them: 200 users and 50 calls, 10,000 users and 10,000 calls, 1,000,000
# users and 10,000 calls; each also in the files of release 1.48, which
# must give the same bulletins. vardo is timed after a new call (vdbenchrun
# --spoil changes a byte of each bulletin before every such run, untimed,
# so all three are written, flushed and renamed anew) and with nothing new
# (the bulletins hold their text already and are left alone, which is
# checked: inode and time of change kept).
#
# The rows run pinned to two cores (the two least busy of those the process
# may use, or BENCH_CPUS2), the last one to eight where the machine has them
# (BENCH_CPUS8, as taskset takes them): other work on the machine
# slows every program alike, so the ratios, medians of each round's ratio,
# carry over from one machine to another; the load average is printed at
# the start and at the end. The data goes to a temporary directory under
# $TMPDIR (default /tmp) and is removed afterwards. BENCH_RUNS sets the runs
# per program (default 21).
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

for program in vardo vdbenchdata vdbenchfloor vdbenchhistory vdbenchrun; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing; run make first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vardo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# The processors this process may use, one number a line ("0-3,8" expanded).
allowed_cpus() {
  local list part
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  for part in ${list//,/ }; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
mapfile -t cpus < <(allowed_cpus)
# The n least busy of them over a second (others' work that is tied to a
# CPU stays there), as a list for taskset.
idlest() {
  local n=$1 before after
  before=$(grep '^cpu[0-9]' /proc/stat); sleep 1; after=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$before") <(echo "$after") | awk -v allowed=" ${cpus[*]} " '{
      cpu = substr($1, 4); if (index(allowed, " " cpu " ") == 0) next
      n = NF / 2; total = 0; idle = 0
      for (i = 2; i <= n; i++) { d = $(i + n) - $i; total += d; if (i == 5 || i == 6) idle += d }
      print (total > 0 ? 1 - idle / total : 0), cpu }' |
    sort -n -k1,1 -k2,2 | head -n "$n" | awk '{ print $2 }' | sort -n | paste -sd,
}
two=${BENCH_CPUS2:-$(idlest 2)}
eight=${BENCH_CPUS8:-}
[ -z "$eight" ] && [ "${#cpus[@]}" -ge 8 ] && eight=$(idlest 8)

# One board's measurements, printed as "name value" lines: with --spoil the
# runs after a new call, without it those with nothing new. Each program's
# line from vdbenchrun: median ms, peak KiB, median ratio to cat.
measure() {
  local users=$1 calls=$2 cpuset=$3 readers=$4 dir="$work/users-$1-1.02"
  local ezy="$dir/drive_c/EZY"
  local -a files=(VARDO.CFG "$ezy/USERBASE/USERS.BBS" "$ezy/USERBASE/USERSEXT.BBS"
                  "$ezy/TODAY.BBS" "$ezy/YESTER.BBS" "$ezy/SYSINFO.BBS")
  local -a spoil=() replace=()
  local bulletin results before after
  for bulletin in "$ezy"/TXT/LASTCALL.{ASC,ANS,AVT}; do
    spoil+=(--spoil "$bulletin")
    # Files of the bulletins' sizes beside them, for the floor to replace.
    cp "$bulletin" "$bulletin.floor"
    replace+=(--replace "$bulletin.floor" "$(stat -c %s "$bulletin")")
  done
  # After a new call: vardo, cat, true, the bare reader and its replacements.
  results=$(VARDO_DRIVE_C="$dir/drive_c" taskset -c "$cpuset" "$bin/vdbenchrun" "${spoil[@]}" --ratio-to 2 "$runs" "$dir" \
            "$bin/vardo" -- cat "${files[@]}" -- true -- "$bin/vdbenchfloor" --readers "$readers" "${replace[@]}" "${files[@]}")
  echo "$results" | awk '{ split("new cat true floornew", n); print n[NR], $1, $2, $3 }'
  # Nothing new: vardo, cat, true, the bare reader alone.
  before=$(stat -c '%i %z' "$ezy"/TXT/LASTCALL.{ASC,ANS,AVT})
  results=$(VARDO_DRIVE_C="$dir/drive_c" taskset -c "$cpuset" "$bin/vdbenchrun" --ratio-to 2 "$runs" "$dir" \
            "$bin/vardo" -- cat "${files[@]}" -- true -- "$bin/vdbenchfloor" --readers "$readers" "${files[@]}")
  after=$(stat -c '%i %z' "$ezy"/TXT/LASTCALL.{ASC,ANS,AVT})
  [ "$before" = "$after" ] || { echo "bench: a run without a new call rewrote the bulletins at $users users" >&2; exit 1; }
  echo "$results" | awk '{ split("same cat2 true2 floorsame", n); print n[NR], $1, $2, $3 }'
}

# A board in the files of a release, its bulletins written once and kept in
# $work/bulletins-USERS-RELEASE.
board() {
  local users=$1 calls=$2 release=$3 dir="$work/users-$1-$3" bulletin
  "$bin/vdbenchdata" "$dir" "$users" "$calls" "$release"
  (cd "$dir" && VARDO_DRIVE_C="$dir/drive_c" "$bin/vardo" >/dev/null)
  mkdir "$work/bulletins-$users-$release"
  for bulletin in LASTCALL.ASC LASTCALL.ANS LASTCALL.AVT; do
    [ -s "$dir/drive_c/EZY/TXT/$bulletin" ] || { echo "bench: vardo wrote no $bulletin" >&2; exit 1; }
    cp "$dir/drive_c/EZY/TXT/$bulletin" "$work/bulletins-$users-$release/"
  done
}

echo "Benchmark: vardo against cat of the same six files, the floor beside, warm cache,"
echo "median of $runs runs each, the programs taking turns, data in ${work%/*} ($(stat -f -c %T "$work"))"
echo "machine: $(nproc --all) cores, $(nproc) of them for this run (CPUs ${cpus[*]}); 2-core rows on CPUs $two," \
     "the 8-core row on ${eight:-no 8 CPUs: not measured}"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A m
record() {  # prefix, then "name value..." lines on standard input
  local prefix=$1 name ms peak ratio
  while read -r name ms peak ratio; do
    m[$prefix.$name.ms]=$ms; m[$prefix.$name.peak]=$peak; m[$prefix.$name.ratio]=${ratio:-}
  done
}
for users in 200 10000 1000000; do
  calls=$([ "$users" = 200 ] && echo 50 || echo 10000)
  board "$users" "$calls" 1.02
  board "$users" "$calls" 1.48
  # The same users and calls in either release's files make the same bulletins.
  diff -r "$work/bulletins-$users-1.02" "$work/bulletins-$users-1.48" >/dev/null ||
    { echo "bench: the bulletins of release 1.02 and 1.48 differ at $users users" >&2; exit 1; }
  rm -rf "$work/users-$users-1.48"
  measured=$(measure "$users" "$calls" "$two" 2)
  record "$users.2" <<<"$measured"
  if [ "$users" = 1000000 ] && [ -n "$eight" ]; then
    measured=$(measure "$users" "$calls" "$eight" 8)
    record "$users.8" <<<"$measured"
  fi
  # Nothing of a million users should stay on the disk longer than needed.
  rm -rf "$work/users-$users-1.02"
done

# board | cores | which runs | key | target
rows=(
  "200 users, nothing new|2|same|200.2|1.10"
  "200 users, after a call|2|new|200.2|2.3"
  "10,000 users, nothing new|2|same|10000.2|1.0"
  "10,000 users, after a call|2|new|10000.2|1.6"
  "1,000,000 users, after a call|2|new|1000000.2|0.75"
  "1,000,000 users, after a call|8|new|1000000.8|0.4"
)
printf '\n%-30s %5s %9s %9s %7s %7s %-7s | %-22s %-14s | %s\n' "board" "cores" "vardo" "cat" "ratio" "target" "result" \
       "floor: bare reader" "process start" "peak memory"
met=1
peak=0
for row in "${rows[@]}"; do
  IFS='|' read -r name cores runs key target <<<"$row"
  if [ -z "${m[$key.$runs.ms]:-}" ]; then
    printf '%-30s %5s  not measured: this machine gives the run fewer than 8 CPUs\n' "$name" "$cores"
    continue
  fi
  if [ "$runs" = new ]; then cat=cat; start=true; floor=floornew; else cat=cat2; start=true2; floor=floorsame; fi
  ratio=${m[$key.$runs.ratio]}
  result=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t ? "met" : "MISSED") }')
  [ "$result" = met ] || met=0
  printf '%-30s %5s %6.2f ms %6.2f ms %6.3fx %6.2fx %-7s | %5.2fx (%6.2f ms)     %5.2fx         | %.1f MB\n' \
    "$name" "$cores" "${m[$key.$runs.ms]}" "${m[$key.$cat.ms]}" "$ratio" "$target" "$result" \
    "${m[$key.$floor.ratio]}" "${m[$key.$floor.ms]}" "${m[$key.$start.ratio]}" \
    "$(awk -v k="${m[$key.$runs.peak]}" 'BEGIN { print k * 1024 / 1e6 }')"
  for kib in "${m[$key.new.peak]}" "${m[$key.same.peak]}"; do [ "$kib" -gt "$peak" ] && peak=$kib; done
done
growth=$(( ${m[1000000.2.new.peak]} - ${m[10000.2.new.peak]} ))
awk -v peak="$peak" -v growth="$growth" 'BEGIN {
  mb = peak * 1024 / 1e6; grown = growth * 1024 / 1e6
  printf "\npeak memory: %.1f MB at most, %+.1f MB from 10,000 to 1,000,000 users (2 cores) (target flat, under 4 MB): %s\n",
         mb, grown, (mb < 4 && grown < 0.5) ? "met" : "MISSED"
}'
echo "time targets: $([ "$met" = 1 ] && echo "all met" || echo "not all met")"
echo "the bulletins of both releases are the same, byte for byte"
echo "a run without a new call left the bulletins alone (inode and time of change kept)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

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
