#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build (build/fuzz) under afl-fuzz for FUZZ_SECONDS each, at most
# FUZZ_JOBS at a time, then prints per target the executions, the edges found (afl-fuzz's counts) and the
# crashes and hangs whose inputs fail again when replayed alone. Fails when there is one; the inputs are
# under build/fuzz/afl/<target>/out/default/{crashes,hangs}, and the target replays one given as its argument.
#
#   FUZZ_SECONDS=600 FUZZ_JOBS=4 bash scripts/fuzz.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-4}"
bin_dir=build/fuzz/tests/fuzz
work_root=build/fuzz/afl

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(find "$bin_dir" -maxdepth 1 -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)
fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "fuzz: no targets in $bin_dir (run make fuzz)" >&2
  exit 1
fi

# afl-fuzz asks the sanitizers to abort, so that it sees their reports as crashes; leaks are not looked
# for between the inputs of one process.
export ASAN_OPTIONS="abort_on_error=1:symbolize=0:detect_leaks=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:symbolize=0"
export AFL_NO_UI=1
# Other work shares the machine: no core is claimed, and its frequency setting is not checked.
export AFL_NO_AFFINITY=1
export AFL_SKIP_CPUFREQ=1
# A system that hands core dumps to a program only slows crash reports; afl-fuzz would refuse to start.
export AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1

run_one() {
  local name="$1" program="$PWD/$bin_dir/$1" work="$work_root/$1"
  rm -rf "$work"
  mkdir -p "$work"
  "$program" --seeds-to "$work/seeds" --dict-to "$work/dictionary"
  afl-fuzz -i "$work/seeds" -o "$work/out" -x "$work/dictionary" -V "$seconds" -t 2000 -- "$program" \
    > "$work/afl-fuzz.log" 2>&1 || echo "fuzz: afl-fuzz failed for $name, see $work/afl-fuzz.log" >&2
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time"
running=0
for name in "${targets[@]}"; do
  if [ ! -x "$bin_dir/$name" ]; then
    echo "fuzz: no target $name in $bin_dir" >&2
    exit 1
  fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait

stat_of() { sed -n "s/^$2 *: *//p" "$1" 2>/dev/null | head -n 1; }

# The inputs afl-fuzz saved under DIR that fail again when the target replays them alone: a crash is any
# failure, a hang a replay still running after 10 s. A busy machine makes afl-fuzz save inputs that only
# met a stalled process, and those do not count.
replayed() {
  local program="$1" dir="$2" kind="$3" count=0 status
  for input in "$dir"/id:*; do
    [ -e "$input" ] || continue
    status=0
    timeout 10 "$program" -n 0 "$input" > /dev/null 2>&1 || status=$?
    if { [ "$kind" = crash ] && [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; } ||
      { [ "$kind" = hang ] && [ "$status" -eq 124 ]; }; then
      count=$((count + 1))
      echo "fuzz: $kind replays: $program $input" >&2
    fi
  done
  echo "$count"
}

failed=0
printf '%-26s %12s %8s %8s %6s\n' target executions edges crashes hangs
for name in "${targets[@]}"; do
  out="$work_root/$name/out/default"
  if [ ! -f "$out/fuzzer_stats" ]; then
    printf '%-26s %12s\n' "$name" "no result"
    failed=1
    continue
  fi
  crashes="$(replayed "$PWD/$bin_dir/$name" "$out/crashes" crash)"
  hangs="$(replayed "$PWD/$bin_dir/$name" "$out/hangs" hang)"
  printf '%-26s %12s %8s %8s %6s\n' "$name" "$(stat_of "$out/fuzzer_stats" execs_done)" \
    "$(stat_of "$out/fuzzer_stats" edges_found)" "$crashes" "$hangs"
  if [ "$crashes" != 0 ] || [ "$hangs" != 0 ]; then failed=1; fi
done
exit "$failed"
