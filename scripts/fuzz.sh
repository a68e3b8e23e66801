#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS, all at once: first
# the saved findings of fuzz/regressions/TARGET, then fuzzing from the seeds
# of fuzz/corpus/TARGET with the dictionary fuzz/TARGET.dict. New inputs go to
# build-fuzz/corpus/TARGET (the checked-in seeds stay as they are), findings
# to build-fuzz/artifacts/TARGET, each target's log to build-fuzz/logs/TARGET.log.
# Exits non-zero on a finding.
#
# Usage: scripts/fuzz.sh SECONDS [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(definition_file_fuzz criteria_fuzz argument_file_fuzz command_line_fuzz report_fuzz keys_fuzz
           output_fuzz related_lookup_fuzz)
fi

build=$root/build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRONDAX_BUILD_TESTS=OFF \
    -DRONDAX_SANITIZE=ON -DRONDAX_FUZZ=ON >/dev/null || exit 1
fi
ninja -C "$build" "${targets[@]}" >/dev/null || { ninja -C "$build" "${targets[@]}"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/logs"

# One target: its regressions, then fuzzing. The targets change into a
# directory of their own while they run an input, so every path given to
# them is absolute.
run_target() {
  local t=$1 binary=$build/fuzz/$1
  local log=$build/logs/$t.log artifacts=$build/artifacts/$t/
  local flags=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts")
  mkdir -p "$build/corpus/$t" "$artifacts"
  : >"$log"
  local saved=("$root/fuzz/regressions/$t"/*)
  if [ -e "${saved[0]}" ]; then
    "$binary" "${flags[@]}" "${saved[@]}" >>"$log" 2>&1 || return 1
  fi
  [ -f "$root/fuzz/$t.dict" ] && flags+=(-dict="$root/fuzz/$t.dict")
  "$binary" "${flags[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "$build/corpus/$t" "$root/fuzz/corpus/$t" >>"$log" 2>&1
}

declare -A pids
for t in "${targets[@]}"; do
  run_target "$t" &
  pids[$t]=$!
done

status=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
    echo "$t: ok, ${runs:-?} executions"
  else
    status=1
    echo "$t: FINDING (log: build-fuzz/logs/$t.log, inputs: build-fuzz/artifacts/$t/)"
    grep -E -A25 '^==[0-9]+==ERROR|runtime error|^SUMMARY|deadly signal|out-of-memory|timeout' \
      "$build/logs/$t.log" | head -60
  fi
done
exit $status
