#!/usr/bin/env bash
# Runs every libFuzzer target for a while over its checked-in seeds.
#   scripts/fuzz.sh [SECONDS]   (default 5; `make fuzz FUZZ_SECONDS=600` for a long run)
# New inputs go to build-fuzz/corpus/<target>/, crashes and hangs to
# build-fuzz/artifacts/; the seeds in fuzz/corpus/ are never changed. A
# crash stops the script with a non-zero exit.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
bin=build-fuzz/fuzz/bin
work=build-fuzz/corpus
artifacts=build-fuzz/artifacts
mkdir -p "$work" "$artifacts"

passed=0
failed=0
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  mkdir -p "$work/$target"
  printf 'fuzz %-14s %ss: ' "$target" "$seconds"
  log="$artifacts/$target.log"
  # -timeout: an input that takes this long is a hang; -rss_limit_mb: a
  # runaway allocation is a failure, not a slow machine.
  if "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
       -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$work/$target" "$seeds" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "ok, ${runs:-?} runs"
    passed=$((passed + 1))
  else
    echo "FAILED (see $log)"
    tail -n 30 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
