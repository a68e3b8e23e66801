#!/usr/bin/env bash
# The speed and memory benchmarks of rondax (see bench/README.md).
#
#   bench/run.sh [WORK_DIR]        default WORK_DIR: ${TMPDIR:-/tmp}/rondax-bench
#
# Environment: REPS (repetitions per command, default 21; the median is
# reported), BUILD_DIR (default build-bench beside this folder), RONDAX (time
# this binary instead of building one), CASES (the cases to run, by name;
# default all of them: summary detail related small export sort sums).
#
# Every figure is the CPU time (user + system) of the measured process alone,
# as the kernel accounts it when the process ends (bench/cpu_time.c starts it
# with its redirections, so no shell is counted). The commands of a case run
# once to warm the page cache, then REPS times interleaved, so that a slow
# moment of the shared machine hits all of them alike; each round takes them
# in a shuffled order, so that none always runs right after another. The
# median of each is reported; a ratio is the median of the ratios of the two
# commands' times round by round (a round runs them close in time, so a ratio
# holds while the machine's speed drifts). The script exits 1 when a target
# is missed or a check fails.
#
# The cases (each a function case_NAME below; add one the same way):
#   summary  a 3-field summary report of 65,535 records against
#            `cat NAME.INX NAME.DTA >/dev/null` and against GNU awk
#   detail   detail reports of 8 fields, /W160, one and three across, to a
#            file, against bench/detail_floor.c writing the same lines
#   related  65,535 headings with and without related words
#   small    the summary report of 1,000 records against GNU datamash
#   export   the 65,535 records as CSV and JSON Lines against the detail
#            report of the same fields
#   sort     the summary report with --sort on a database sorted by another
#            field, against the same report without it
#   sums     the summary report with --sum of a 10-character field, against
#            the same report without it
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${BUILD_DIR:-$repo/build-bench}
work=${1:-${TMPDIR:-/tmp}/rondax-bench}
reps=${REPS:-21}
cases=${CASES:-summary detail related small export sort sums}

# The tools compared with are installed from the distribution when missing
# (before detaching below, so that sudo can still ask).
need_package() {  # need_package COMMAND PACKAGE
  command -v "$1" >/dev/null && return
  echo "== installing $2"
  local sudo=
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get install -y "$2" >/dev/null 2>&1 ||
    { $sudo apt-get update >/dev/null && $sudo apt-get install -y "$2" >/dev/null; } || true
  command -v "$1" >/dev/null || { echo "run.sh: $1 is needed and could not be installed" >&2; exit 1; }
}
need_package gawk gawk
need_package datamash datamash
need_package cc gcc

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

echo "== generating databases and building the floors in $work"
mkdir -p "$work/bin"
cd "$work"
for tool in cpu_time detail_floor; do
  if [[ ! -x bin/$tool || $here/$tool.c -nt bin/$tool ]]; then
    cc -O2 -Wall -Wextra -o "bin/$tool" "$here/$tool.c"
  fi
done
cpu_time=$work/bin/cpu_time
gen() { python3 "$here/gen_bench_db.py" "$@"; }
[[ -f SALES.DTA ]] || gen summary SALES
[[ -f x/SALES.DTA ]] || gen summary x/SALES --shuffle
[[ -f SALES1K.DTA && -f SALES1K.csv ]] || gen summary SALES1K --records 1000 --csv SALES1K.csv
[[ -f c/SALES.DTA ]] || gen summary c/SALES --by-custno
[[ -f SUMS.DTA ]] || gen summary SUMS --amount10
[[ -f ORDERS.DTA ]] || gen keyed ORDERS
[[ -f CUSTOMER.DTA ]] || gen related CUSTOMER
[[ -f ORDERN.DTA ]] || gen keyed ORDERN --keys numeric
[[ -f CUSTN.DTA ]] || gen related CUSTN --keys numeric

# --- timing. `add ID [cpu_time options] -- COMMAND ARG...` adds a command to
# the case being measured: -i/-o/-e redirect its standard input, output and
# error (truncated), -C runs it in a folder. `measure` runs the case's
# commands; then ms[ID] is the median CPU time in milliseconds and kib[ID]
# the largest peak resident set seen, in KiB; `ratio A B` gives the median
# of A's time over B's, round by round.
declare -A argv_of ms kib
order=()
add() {
  local id=$1
  shift
  order+=("$id")
  argv_of[$id]=$(printf '%q ' "$@")
}
run_once() {  # run_once ID: one run, its "microseconds KiB" line appended to t_ID.txt
  eval "\"$cpu_time\" -t \"$work/t_$1.txt\" ${argv_of[$1]}" || true
}
measure() {
  local id rep i n=${#order[@]}
  for id in "${order[@]}"; do
    run_once "$id"              # warms the page cache; not counted
    : >"$work/t_$id.txt"
  done
  # Each round takes the commands in an order of its own (shuffled, the same
  # from one run of the script to the next): a command that reads the files
  # the one before it has just read finds them in the processor's caches, so
  # none may always follow the same one.
  local round j t
  RANDOM=15
  for ((rep = 0; rep < reps; rep++)); do
    round=("${order[@]}")
    for ((i = n - 1; i > 0; i--)); do
      j=$((RANDOM % (i + 1)))
      t=${round[i]}; round[i]=${round[j]}; round[j]=$t
    done
    for id in "${round[@]}"; do run_once "$id"; done
  done
  for id in "${order[@]}"; do
    ms[$id]=$(sort -n "$work/t_$id.txt" |
              awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] / 1000 }')
    kib[$id]=$(awk '$2 > m { m = $2 } END { print m + 0 }' "$work/t_$id.txt")
  done
  order=()
}
ratio() {
  paste -d ' ' "$work/t_$1.txt" "$work/t_$2.txt" | awk '$3 > 0 { print $1 / $3 }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f", NR ? v[int((NR + 1) / 2)] : 0 }'
}
at_most() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t) ? 0 : 1 }'; }
row() { printf '  %-58s %9s\n' "$@"; }
fail=0
check() {  # check NAME OK(0/1)
  if [[ $2 == 0 ]]; then echo "  $1: met"; else echo "  $1: MISSED"; fail=1; fi
}
# A report's subtotal and total lines, without their indentation.
count_lines() { grep -E '^ *([0-9]+ records? +ha(s|ve) |There are a total)' "$1" | sed 's/^ *//'; }
# A detail report's detail lines: page breaks, title lines, blank lines and
# the grand total left out.
detail_lines() {
  tr -d '\f' <"$1" | grep -v -e 'Report for database' -e '^$' -e '^ *=' -e 'There are a total'
}

case_summary() {
  echo "== summary: report of 3 fields, 65,535 records ($reps runs, median CPU time)"
  local fields="REGION 0 10 STATE 10 2 CITY 12 16"
  add rondax -i /dev/null -o out.txt -e /dev/null -- "$rondax" SALES REGION STATE CITY
  add cat -o /dev/null -- cat SALES.INX SALES.DTA
  add gawk -o awk.txt -- gawk -v digits=5 -v fields="$fields" -f "$here/run_counts.awk" SALES.DTA
  # The same database with its data file in random order, in a folder of its
  # own so that the report (title included) must come out the same.
  add shuffled -C x -i /dev/null -o ../outx.txt -e /dev/null -- "$rondax" SALES REGION STATE CITY
  measure
  row "rondax SALES REGION STATE CITY >out.txt" "${ms[rondax]} ms"
  row "cat SALES.INX SALES.DTA >/dev/null (the floor)" "${ms[cat]} ms"
  row "gawk -f run_counts.awk SALES.DTA" "${ms[gawk]} ms"
  row "rondax, data file in random order" "${ms[shuffled]} ms"
  local r_cat r_awk same samex
  r_cat=$(ratio rondax cat)
  r_awk=$(ratio gawk rondax)
  echo "  rondax / cat = ${r_cat}x (target <= 1.5), gawk / rondax = ${r_awk}x (target >= 10)," \
       "peak RSS ${kib[rondax]} KiB (target < 16384)"
  # The report must hold the counts that awk found, and the shuffled copy of
  # the database (same records, data file in another order) the same report.
  count_lines out.txt >counts.txt
  sed 's/^ *//' awk.txt | cmp -s - counts.txt && same=0 || same=1
  cmp -s out.txt outx.txt && samex=0 || samex=1
  check "within 1.5x of cat" "$(at_most "$r_cat" 1.5)"
  check "10x faster than gawk" "$(at_most 10 "$r_awk")"
  check "peak RSS under 16 MiB" "$(( kib[rondax] < 16384 ? 0 : 1 ))"
  check "report counts equal gawk's ($(wc -l <counts.txt) lines)" "$same"
  check "shuffled data file gives the same report" "$samex"
}

case_detail() {
  echo "== detail: 8 fields of 65,535 records, /W160, to a file ($reps runs, median CPU time)"
  local words="REGION STATE CITY CUSTNO PRODUCT QTY AMOUNT NOTES"
  # The same fields for the floor, as INDENT:START:LENGTH, line groups parted
  # by "/"; three across they take three line groups (/N), of which the
  # widest, NOTES, makes slots of 53 columns with no gap at /W160.
  local one="2:0:10,2:10:2,2:12:16,2:28:6,2:34:20,2:54:5,2:59:9,2:68:51"
  local three="2:0:10,2:10:2,2:12:16/2:28:6,2:34:20,2:54:5,2:59:9/2:68:51"
  # shellcheck disable=SC2086  # the field words are separate arguments
  add across1 -i /dev/null -o detail1.txt -e /dev/null -- "$rondax" SALES /D /W160 $words
  add floor1 -o floor1.txt -- "$work/bin/detail_floor" SALES.INX SALES.DTA 18 120 1 0 "$one"
  add across3 -i /dev/null -o detail3.txt -e /dev/null -- \
    "$rondax" SALES /D /A3 /W160 REGION STATE CITY /N CUSTNO PRODUCT QTY AMOUNT /N NOTES
  add floor3 -o floor3.txt -- "$work/bin/detail_floor" SALES.INX SALES.DTA 18 120 3 53 "$three"
  measure
  row "rondax SALES /D /W160 (8 fields) >detail1.txt" "${ms[across1]} ms"
  row "detail_floor, one across" "${ms[floor1]} ms"
  row "rondax SALES /D /A3 /W160 (8 fields, 3 line groups)" "${ms[across3]} ms"
  row "detail_floor, three across" "${ms[floor3]} ms"
  local r1 r3 same1 same3
  r1=$(ratio across1 floor1)
  r3=$(ratio across3 floor3)
  echo "  rondax / floor: /A1 ${r1}x, /A3 ${r3}x (target <= 1.5 each)"
  # The floor must have written the report's detail lines, byte for byte.
  detail_lines detail1.txt | cmp -s - floor1.txt && same1=0 || same1=1
  detail_lines detail3.txt | cmp -s - floor3.txt && same3=0 || same3=1
  check "/A1 within 1.5x of the floor" "$(at_most "$r1" 1.5)"
  check "/A3 within 1.5x of the floor" "$(at_most "$r3" 1.5)"
  check "the floor writes the detail lines of /A1 ($(wc -l <floor1.txt) lines)" "$same1"
  check "the floor writes the detail lines of /A3 ($(wc -l <floor3.txt) lines)" "$same3"
}

case_related() {
  echo "== related: 65,535 headings (/L0) with and without related words ($reps runs, median CPU time)"
  # Twice: random keys of A-Z0-9, whose two leading characters spread over
  # some 1,300 pairs, and numeric keys 000001..065535, which share a handful
  # of leading pairs (the hard case for a lookup grouped by them).
  local related="@CUSTOMER @NAME @/N @CITY @/E, @PHONE"
  # shellcheck disable=SC2086  # the related words are separate arguments
  {
    add plain -i /dev/null -o rel0.txt -e /dev/null -- "$rondax" ORDERS CUSTNO /1 /L0
    add related -i /dev/null -o rel1.txt -e /dev/null -- "$rondax" ORDERS CUSTNO /1 /L0 $related
    add plain_n -i /dev/null -o reln0.txt -e /dev/null -- "$rondax" ORDERN CUSTNO /1 /L0
    add related_n -i /dev/null -o reln1.txt -e /dev/null -- \
      "$rondax" ORDERN CUSTNO /1 /L0 ${related/CUSTOMER/CUSTN}
  }
  measure
  local r_rel r_rel_n f headings missing
  r_rel=$(ratio related plain)
  r_rel_n=$(ratio related_n plain_n)
  printf '  %-48s %9s %9s\n' "keys:" "spread" "numeric"
  printf '  %-48s %9s %9s\n' "rondax ORDERS CUSTNO /1 /L0 (ms)" "${ms[plain]}" "${ms[plain_n]}"
  printf '  %-48s %9s %9s\n' "... $related (ms)" "${ms[related]}" "${ms[related_n]}"
  printf '  %-48s %8sx %8sx\n' "with / without (target <= 1.3)" "$r_rel" "$r_rel_n"
  echo "  peak RSS with related ${kib[related]} KiB"
  check "related lookup within 1.3x, spread keys" "$(at_most "$r_rel" 1.3)"
  check "related lookup within 1.3x, numeric keys" "$(at_most "$r_rel_n" 1.3)"
  for f in rel1.txt reln1.txt; do
    headings=$(grep -c 'CUSTNO = ' "$f" || true)
    missing=$(grep -c '^??????' "$f" || true)
    check "$f: 65,535 headings, every related record found ($headings, $missing missing)" \
          "$(( headings == 65535 && missing == 0 ? 0 : 1 ))"
  done
}

case_small() {
  echo "== small: summary report of 3 fields, 1,000 records ($reps runs, median CPU time)"
  add rondax1k -i /dev/null -o out1k.txt -e /dev/null -- "$rondax" SALES1K REGION STATE CITY
  add datamash -i SALES1K.csv -o datamash.txt -- datamash -t , -g 1,2,3 count 1
  measure
  row "rondax SALES1K REGION STATE CITY >out1k.txt" "${ms[rondax1k]} ms"
  row "datamash -t , -g 1,2,3 count 1 <SALES1K.csv" "${ms[datamash]} ms"
  local r same
  r=$(ratio rondax1k datamash)
  echo "  rondax / datamash = ${r}x (target < 1)"
  # The innermost subtotal lines, as REGION,STATE,CITY,COUNT, must be
  # datamash's groups and counts.
  awk '/ CITY=/ {
         n = $1; sub(/^.* CITY=/, ""); split($0, v, " & ")
         sub(/^STATE=/, "", v[2]); sub(/^REGION=/, "", v[3])
         for (i = 1; i <= 3; i++) sub(/ +$/, "", v[i])
         print v[3] "," v[2] "," v[1] "," n
       }' out1k.txt | cmp -s - datamash.txt && same=0 || same=1
  check "faster than datamash" "$(awk -v r="$r" 'BEGIN { print (r < 1) ? 0 : 1 }')"
  check "city counts equal datamash's ($(wc -l <datamash.txt) groups)" "$same"
}

case_export() {
  echo "== export: 65,535 records of 8 fields against the detail report ($reps runs, median CPU time)"
  local all_fields="REGION STATE CITY CUSTNO PRODUCT QTY AMOUNT NOTES" r_csv r_json
  # shellcheck disable=SC2086  # the field words are separate arguments
  {
    add detail -i /dev/null -o detail.txt -e /dev/null -- "$rondax" SALES /D /A1 /L0 /W200 $all_fields
    add csv -i /dev/null -o export.csv -e /dev/null -- "$rondax" SALES --csv $all_fields
    add json -i /dev/null -o export.json -e /dev/null -- "$rondax" SALES --json $all_fields
  }
  measure
  row "rondax SALES /D /A1 /L0 /W200 (8 fields)" "${ms[detail]} ms"
  row "rondax SALES --csv (8 fields)" "${ms[csv]} ms"
  row "rondax SALES --json (8 fields)" "${ms[json]} ms"
  r_csv=$(ratio csv detail)
  r_json=$(ratio json detail)
  echo "  csv / detail = ${r_csv}x (target <= 1.5), json / detail = ${r_json}x"
  check "export within 1.5x of the detail report" "$(at_most "$r_csv" 1.5)"
  check "export: a header and 65,535 rows ($(wc -l <export.csv) lines)" \
        "$(( $(wc -l <export.csv) == 65536 && $(wc -l <export.json) == 65535 ? 0 : 1 ))"
  echo "  export.csv: first lines:"
  sed -n '1,3p' export.csv | sed 's/^/    | /'
}

case_sort() {
  echo "== sort: summary report with --sort on a database sorted by another field ($reps runs, median CPU time)"
  # In the folder of the database, so that the title is the one of the
  # summary case, whose report (out.txt) the sorted one must be.
  add plain -C c -i /dev/null -o ../unsorted.txt -e /dev/null -- "$rondax" SALES REGION STATE CITY
  add sorted -C c -i /dev/null -o ../sorted.txt -e /dev/null -- \
    "$rondax" SALES REGION STATE CITY --sort
  measure
  row "rondax SALES REGION STATE CITY" "${ms[plain]} ms"
  row "rondax SALES REGION STATE CITY --sort" "${ms[sorted]} ms"
  local r_sort same_sort
  r_sort=$(ratio sorted plain)
  echo "  with / without --sort = ${r_sort}x (target <= 2.5), peak RSS with --sort ${kib[sorted]} KiB;" \
       "the unsorted report: $(wc -l <unsorted.txt) lines"
  check "--sort within 2.5x" "$(at_most "$r_sort" 2.5)"
  [[ -f out.txt ]] || "$rondax" SALES REGION STATE CITY </dev/null >out.txt 2>/dev/null
  cmp -s out.txt sorted.txt && same_sort=0 || same_sort=1
  check "the sorted report is the report of the database sorted by its fields" "$same_sort"
}

case_sums() {
  echo "== sums: the summary report with --sum of a 10-character field ($reps runs, median CPU time)"
  add nosum -i /dev/null -o sum0.txt -e /dev/null -- "$rondax" SUMS REGION STATE CITY
  add sum -i /dev/null -o sum1.txt -e /dev/null -- "$rondax" SUMS REGION STATE CITY --sum=AMOUNT
  measure
  row "rondax SUMS REGION STATE CITY" "${ms[nosum]} ms"
  row "... --sum=AMOUNT" "${ms[sum]} ms"
  local r_sum want got lines0 lines1
  r_sum=$(ratio sum nosum)
  echo "  with / without = ${r_sum}x (target <= 1.3)"
  check "--sum within 1.3x" "$(at_most "$r_sum" 1.3)"
  # The grand total of AMOUNT (2 decimals everywhere) in cents, from the data file.
  want=$(gawk 'BEGIN { RS = "\r" } length($0) == 119 { v = substr($0, 60, 10); gsub(/[ .]/, "", v); s += v }
               END { printf "AMOUNT=%d.%02d", int(s / 100), s % 100 }' SUMS.DTA)
  got=$(sed -n 's/^ *Sums: //p' sum1.txt)
  check "Sums: line is the total of the data file ($got)" "$([[ $got == "$want" ]] && echo 0 || echo 1)"
  lines0=$(grep -cE '^ *[0-9]+ records? +ha(s|ve) ' sum0.txt || true)
  lines1=$(grep -cE '^ *[0-9]+ records? +ha(s|ve) .*; sum AMOUNT=[0-9]+\.[0-9][0-9]$' sum1.txt || true)
  check "every subtotal line with its sum ($lines1 of $lines0)" "$(( lines0 == lines1 ? 0 : 1 ))"
}

for c in $cases; do
  if ! declare -F "case_$c" >/dev/null; then
    echo "run.sh: no case $c" >&2
    exit 2
  fi
  "case_$c"
done
echo "== $(nproc) cores; $(uname -sr); load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
exit "$fail"
