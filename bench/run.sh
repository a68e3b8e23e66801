#!/usr/bin/env bash
# The speed and memory benchmarks of rondax (see bench/README.md).
#
#   bench/run.sh [WORK_DIR]        default WORK_DIR: ${TMPDIR:-/tmp}/rondax-bench
#
# Environment: REPS (repetitions per command, default 11; the median is
# reported), BUILD_DIR (default build-bench beside this folder), RONDAX (time
# this binary instead of building one).
#
# Case 1, summary report: a 65,535-record database of 8 fields and 120-byte
# records, about 3,000 groups, sorted by its 3 report fields. Timed side by
# side, interleaved: rondax writing the summary report to a file, `cat` of
# the index and data file to /dev/null (the floor), and GNU awk printing the
# same run counts from the data file. Targets: rondax <= 3x cat, gawk >= 10x
# rondax, peak resident memory of rondax < 16 MiB.
#
# Case 2, related lookup: 65,535 primary records each with its own key (so
# 65,535 headings, /L0) against a related database of 65,535 customers; the
# report with and without the related words. Target: with <= 2x without.
# Twice: with random keys of A-Z0-9, whose two leading characters spread
# over some 1,300 pairs, and with numeric keys 000001..065535, which share
# a handful of leading pairs (the hard case for a lookup grouped by them).
#
# Case 3, export: the 65,535 records of case 1, all 8 fields, as CSV (and as
# JSON Lines) against the detail report of the same fields (/D /A1 /L0, wide
# enough for one line a record). CPU time of the process (cpu_times.py).
# Target: CSV <= 1.5x the detail report.
#
# Case 4, sorted report: the records of case 1 in a database sorted by
# CUSTNO; the summary report of REGION STATE CITY with --sort against the
# same report without it (CPU time). Target: with <= 2.5x without. The sorted
# report must be the report of case 1, byte for byte.
#
# Case 5, sums: the report of case 1 on a copy whose AMOUNT is 10 characters
# long, with and without --sum=AMOUNT (CPU time). Target: with <= 1.3x
# without. The "Sums: " line must be the total of the data file's AMOUNT.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${BUILD_DIR:-$repo/build-bench}
work=${1:-${TMPDIR:-/tmp}/rondax-bench}
reps=${REPS:-11}

# gawk is the comparison of case 1; install it from the distribution when it
# is missing (before detaching below, so that sudo can still ask).
if ! command -v gawk >/dev/null; then
  echo "== installing gawk"
  sudo=
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get install -y gawk >/dev/null 2>&1 ||
    { $sudo apt-get update >/dev/null && $sudo apt-get install -y gawk >/dev/null; } || true
  command -v gawk >/dev/null || { echo "run.sh: gawk is needed and could not be installed" >&2; exit 1; }
fi

# When its standard error is not a terminal, rondax reopens the controlling
# terminal (/dev/tty) for its messages; without one it keeps standard error
# as it is. Timed runs send standard error to /dev/null, so the measurement
# runs detached from any controlling terminal, as under cron or CI: the
# messages then go to /dev/null and no terminal output is timed.
if [[ -z ${RONDAX_BENCH_DETACHED:-} ]] && { : </dev/tty; } 2>/dev/null; then
  export RONDAX_BENCH_DETACHED=1
  setsid -w bash "$0" "$@" &
  child=$!
  trap 'kill -TERM -- "-$child" 2>/dev/null || kill -TERM "$child" 2>/dev/null' INT TERM HUP
  status=0
  wait "$child" || status=$?
  exit "$status"
fi

if [[ -z ${RONDAX:-} ]]; then
  echo "== building rondax (Release) in $build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRONDAX_BUILD_TESTS=OFF >/dev/null
  ninja -C "$build" rondax >/dev/null
  RONDAX=$build/src/rondax
fi
rondax=$(cd "$(dirname "$RONDAX")" && pwd)/$(basename "$RONDAX")

echo "== generating databases in $work"
mkdir -p "$work"
cd "$work"
gen() { python3 "$here/gen_bench_db.py" "$@"; }
[[ -f SALES.DTA ]] || gen summary SALES
[[ -f x/SALES.DTA ]] || gen summary x/SALES --shuffle
[[ -f c/SALES.DTA ]] || gen summary c/SALES --by-custno
[[ -f ORDERS.DTA ]] || gen keyed ORDERS
[[ -f CUSTOMER.DTA ]] || gen related CUSTOMER
[[ -f ORDERN.DTA ]] || gen keyed ORDERN --keys numeric
[[ -f CUSTN.DTA ]] || gen related CUSTN --keys numeric
[[ -f SUMS.DTA ]] || gen summary SUMS --amount10

# --- timing: each command runs once to warm the page cache, then `reps`
# times, the commands interleaved so that a slow moment of the machine hits
# all of them alike; the median of each is reported. EPOCHREALTIME costs no
# process, so the figures hold only the command itself.
declare -A cmd times first
order=()
add() { order+=("$1"); cmd[$1]=$2; times[$1]=; }
to_us() { local s=${1%.*} f=${1#*.}000000; REPLY=$((10#$s * 1000000 + 10#${f:0:6})); }
# Runs command `$1` of cmd once; REPLY is its wall time in microseconds.
run_timed() {
  local t0 t1 a
  t0=$EPOCHREALTIME
  eval "${cmd[$1]}"
  t1=$EPOCHREALTIME
  to_us "$t0"; a=$REPLY
  to_us "$t1"; REPLY=$((REPLY - a))
}

measure() {
  local id rep n=$reps
  # The first run of each command warms the page cache; its time stands in
  # for the median when it took so long (over 10 s) that repeating it would
  # only make the run longer.
  for id in "${order[@]}"; do
    run_timed "$id"
    if ((REPLY > 10000000)); then n=0; fi
    first[$id]=$REPLY
  done
  if ((n == 0)); then
    for id in "${order[@]}"; do times[$id]=${first[$id]}; done
    echo "  (a command took over 10 s: one run each, no repetitions)"
    return
  fi
  for ((rep = 0; rep < n; rep++)); do
    for id in "${order[@]}"; do
      run_timed "$id"
      times[$id]+="$REPLY "
    done
  done
}
declare -A ms
median() {
  local id
  for id in "${order[@]}"; do
    # shellcheck disable=SC2086
    ms[$id]=$(printf '%s\n' ${times[$id]} | sort -n |
              awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }')
  done
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
# Peak resident set of one run of a command, in KiB.
peak_kib() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o "$work/rss.txt" "$@" >/dev/null 2>&1 </dev/null
    tail -n 1 "$work/rss.txt"
  else
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
  fi
}
fail=0
check() {  # check NAME OK(0/1)
  if [[ $2 == 0 ]]; then echo "  $1: met"; else echo "  $1: MISSED"; fail=1; fi
}

echo "== case 1: summary report of 3 fields, 65,535 records ($reps runs, median)"
fields="REGION 0 10 STATE 10 2 CITY 12 16"
add rondax "\"$rondax\" SALES REGION STATE CITY </dev/null >out.txt 2>/dev/null"
add cat "cat SALES.INX SALES.DTA >/dev/null"
add gawk "gawk -v digits=5 -v fields=\"$fields\" -f \"$here/run_counts.awk\" SALES.DTA >awk.txt"
# The same database with its data file in random order, in a folder of its
# own so that the report (title included) must come out the same.
add shuffled "cd x; \"$rondax\" SALES REGION STATE CITY </dev/null >../outx.txt 2>/dev/null; cd .."
measure
median
rss=$(peak_kib "$rondax" SALES REGION STATE CITY)

# The report must hold the counts that awk found, and the shuffled copy of
# the database (same records, data file in another order) the same report.
grep -E '^ *([0-9]+ records? +ha(s|ve) |There are a total)' out.txt | sed 's/^ *//' >counts.txt
sed 's/^ *//' awk.txt | cmp -s - counts.txt && same=0 || same=1
cmp -s out.txt outx.txt && samex=0 || samex=1

printf '  %-44s %9s\n' "command" "ms"
printf '  %-44s %9s\n' "rondax SALES REGION STATE CITY >out.txt" "${ms[rondax]}"
printf '  %-44s %9s\n' "cat SALES.INX SALES.DTA >/dev/null" "${ms[cat]}"
printf '  %-44s %9s\n' "gawk -f run_counts.awk SALES.DTA" "${ms[gawk]}"
printf '  %-44s %9s\n' "rondax, data file in random order" "${ms[shuffled]}"
r_cat=$(ratio "${ms[rondax]}" "${ms[cat]}")
r_awk=$(ratio "${ms[gawk]}" "${ms[rondax]}")
echo "  rondax / cat = ${r_cat}x (target <= 3), gawk / rondax = ${r_awk}x (target >= 10)," \
     "peak RSS $rss KiB (target < 16384)"
check "within 3x of cat" "$(awk -v r="$r_cat" 'BEGIN { print (r <= 3) ? 0 : 1 }')"
check "10x faster than gawk" "$(awk -v r="$r_awk" 'BEGIN { print (r >= 10) ? 0 : 1 }')"
check "peak RSS under 16 MiB" "$(( rss < 16384 ? 0 : 1 ))"
check "report counts equal gawk's ($(wc -l <counts.txt) lines)" "$same"
check "shuffled data file gives the same report" "$samex"
echo "  out.txt: $(wc -l <out.txt) lines; first lines:"
sed -n '1,5p' out.txt | sed 's/^/    | /'

echo "== case 2: 65,535 headings (/L0) with and without the related words ($reps runs, median)"
related="@CUSTOMER @NAME @/N @CITY @/E, @PHONE"
order=()
add plain "\"$rondax\" ORDERS CUSTNO /1 /L0 </dev/null >rel0.txt 2>/dev/null"
add related "\"$rondax\" ORDERS CUSTNO /1 /L0 $related </dev/null >rel1.txt 2>/dev/null"
add plain_n "\"$rondax\" ORDERN CUSTNO /1 /L0 </dev/null >reln0.txt 2>/dev/null"
add related_n "\"$rondax\" ORDERN CUSTNO /1 /L0 ${related/CUSTOMER/CUSTN} </dev/null >reln1.txt 2>/dev/null"
measure
median
# shellcheck disable=SC2086  # the related words are separate arguments
rss_rel=$(peak_kib "$rondax" ORDERS CUSTNO /1 /L0 $related)
r_rel=$(ratio "${ms[related]}" "${ms[plain]}")
r_rel_n=$(ratio "${ms[related_n]}" "${ms[plain_n]}")
printf '  %-44s %9s %9s\n' "keys:" "spread" "numeric"
printf '  %-44s %9s %9s\n' "rondax ORDERS CUSTNO /1 /L0" "${ms[plain]}" "${ms[plain_n]}"
printf '  %-44s %9s %9s\n' "... $related" "${ms[related]}" "${ms[related_n]}"
printf '  %-44s %8sx %8sx\n' "with / without (target <= 2)" "$r_rel" "$r_rel_n"
echo "  peak RSS with related $rss_rel KiB"
check "related lookup within 2x, spread keys" "$(awk -v r="$r_rel" 'BEGIN { print (r <= 2) ? 0 : 1 }')"
check "related lookup within 2x, numeric keys" "$(awk -v r="$r_rel_n" 'BEGIN { print (r <= 2) ? 0 : 1 }')"
for f in rel1.txt reln1.txt; do
  headings=$(grep -c 'CUSTNO = ' "$f" || true)
  missing=$(grep -c '^??????' "$f" || true)
  check "$f: 65,535 headings, every related record found ($headings, $missing missing)" \
        "$(( headings == 65535 && missing == 0 ? 0 : 1 ))"
done
echo "  rel1.txt: first lines:"
sed -n '1,8p' rel1.txt | sed 's/^/    | /'

# CPU time of commands run in folder $1 (cpu_times.py): its "NAME CPU_MS
# WALL_MS STATUS" lines into the arrays cpu, wall and rc.
declare -A cpu wall rc
cpu_times() {
  local dir=$1 name c w s
  shift
  while read -r name c w s; do
    cpu[$name]=$c; wall[$name]=$w; rc[$name]=$s
  done < <(cd "$dir" && python3 "$here/cpu_times.py" "$reps" "$@")
}

echo "== case 3: export of 65,535 records of 8 fields against the detail report ($reps runs, median CPU time)"
all_fields="REGION STATE CITY CUSTNO PRODUCT QTY AMOUNT NOTES"
cpu_times . detail detail.txt "$rondax SALES /D /A1 /L0 /W200 $all_fields" \
          csv export.csv "$rondax SALES --csv $all_fields" \
          json export.json "$rondax SALES --json $all_fields"
printf '  %-44s %9s %9s\n' "command" "CPU ms" "wall ms"
printf '  %-44s %9s %9s\n' "rondax SALES /D /A1 /L0 /W200 (8 fields)" "${cpu[detail]}" "${wall[detail]}"
printf '  %-44s %9s %9s\n' "rondax SALES --csv (8 fields)" "${cpu[csv]}" "${wall[csv]}"
printf '  %-44s %9s %9s\n' "rondax SALES --json (8 fields)" "${cpu[json]}" "${wall[json]}"
r_csv=$(ratio "${cpu[csv]}" "${cpu[detail]}")
r_json=$(ratio "${cpu[json]}" "${cpu[detail]}")
echo "  csv / detail = ${r_csv}x (target <= 1.5), json / detail = ${r_json}x"
check "export within 1.5x of the detail report" \
      "$(awk -v a="${cpu[csv]}" -v b="${cpu[detail]}" 'BEGIN { print (a <= 1.5 * b) ? 0 : 1 }')"
check "export: a header and 65,535 rows, status 0 ($(wc -l <export.csv) lines)" \
      "$(( $(wc -l <export.csv) == 65536 && rc[csv] == 0 && rc[json] == 0 ? 0 : 1 ))"
echo "  export.csv: first lines:"
sed -n '1,3p' export.csv | sed 's/^/    | /'

echo "== case 4: summary report with --sort on a database sorted by another field ($reps runs, median CPU time)"
# In the folder of the database, so that the title is the same as in case 1.
cpu_times c plain ../unsorted.txt "$rondax SALES REGION STATE CITY" \
            sorted ../sorted.txt "$rondax SALES REGION STATE CITY --sort"
rss_sort=$(cd c && peak_kib "$rondax" SALES REGION STATE CITY --sort)
printf '  %-44s %9s %9s\n' "command" "CPU ms" "wall ms"
printf '  %-44s %9s %9s\n' "rondax SALES REGION STATE CITY" "${cpu[plain]}" "${wall[plain]}"
printf '  %-44s %9s %9s\n' "rondax SALES REGION STATE CITY --sort" "${cpu[sorted]}" "${wall[sorted]}"
r_sort=$(ratio "${cpu[sorted]}" "${cpu[plain]}")
echo "  with / without --sort = ${r_sort}x (target <= 2.5), peak RSS with --sort $rss_sort KiB;" \
     "the unsorted report: $(wc -l <unsorted.txt) lines"
check "--sort within 2.5x" \
      "$(awk -v a="${cpu[sorted]}" -v b="${cpu[plain]}" 'BEGIN { print (a <= 2.5 * b) ? 0 : 1 }')"
cmp -s out.txt sorted.txt && same_sort=0 || same_sort=1
check "the sorted report is the report of the database sorted by its fields" "$same_sort"

echo "== case 5: the summary report of case 1 with --sum of a 10-character field ($reps runs, median CPU time)"
cpu_times . nosum sum0.txt "$rondax SUMS REGION STATE CITY" \
          sum sum1.txt "$rondax SUMS REGION STATE CITY --sum=AMOUNT"
printf '  %-44s %9s %9s\n' "command" "CPU ms" "wall ms"
printf '  %-44s %9s %9s\n' "rondax SUMS REGION STATE CITY" "${cpu[nosum]}" "${wall[nosum]}"
printf '  %-44s %9s %9s\n' "... --sum=AMOUNT" "${cpu[sum]}" "${wall[sum]}"
r_sum=$(ratio "${cpu[sum]}" "${cpu[nosum]}")
echo "  with / without = ${r_sum}x (target <= 1.3)"
check "--sum within 1.3x" \
      "$(awk -v a="${cpu[sum]}" -v b="${cpu[nosum]}" 'BEGIN { print (a <= 1.3 * b) ? 0 : 1 }')"
# The grand total of AMOUNT (2 decimals everywhere) in cents, from the data file.
want=$(gawk 'BEGIN { RS = "\r" } length($0) == 119 { v = substr($0, 60, 10); gsub(/[ .]/, "", v); s += v }
             END { printf "AMOUNT=%d.%02d", int(s / 100), s % 100 }' SUMS.DTA)
got=$(sed -n 's/^ *Sums: //p' sum1.txt)
check "Sums: line is the total of the data file ($got)" "$([[ $got == "$want" ]] && echo 0 || echo 1)"
lines0=$(grep -cE '^ *[0-9]+ records? +ha(s|ve) ' sum0.txt || true)
lines1=$(grep -cE '^ *[0-9]+ records? +ha(s|ve) .*; sum AMOUNT=[0-9]+\.[0-9][0-9]$' sum1.txt || true)
check "every subtotal line with its sum ($lines1 of $lines0)" "$(( lines0 == lines1 ? 0 : 1 ))"

echo "== $(nproc) cores; $(uname -sr)"
exit "$fail"
