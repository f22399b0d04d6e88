#!/usr/bin/env bash
# Whole-process benchmark of `taxweight weigh`.
#
#   bench/weigh_run.sh [BUILD_DIR]        (default: build)
#
# 1. A specimen table of 100 species x 1,000 specimens x 20 continuous
#    characters (2 million measurements, about 14 MB of CSV), weighed by
#    `taxweight weigh --format csv TABLE > /dev/null`, against the floor: one
#    pass on one thread that only splits the same CSV on its delimiter,
#    converts its numbers with std::from_chars and adds them to a sum per
#    column (`taxweight_table_bench bare TABLE`). Alternating pair by pair
#    (bench/taxweight_spawn), medians, and the peak memory against 2 x 4
#    bytes a measurement + 4 MiB.
#    The same for a table of one character, 100 species x 100,000 specimens
#    (10^7 rows, about 250 MB), where the work of each line is not shared by
#    20 cells (target at most 1.5).
# 2. The table reader alone against the same floor, in one process
#    (`taxweight_table_bench compare`), on 100 species x 5,000 specimens x 20
#    characters (10^7 measurements; target at most 1.3) and on 5,000 species
#    x 10 specimens x 20 characters (target at most 2), and on the same two
#    designs of one character (100 x 100,000 and 5,000 x 10), on one thread
#    and on JOBS threads.
# 3. 100,000 species named by 16 bytes that all collide under libstdc++'s
#    std::hash, against 100,000 ordinary names of 16 bytes (target at most
#    2).
# 4. A NEXUS matrix of 500 taxa x 1,000 characters: time and peak memory.
# 5. The whole weigh of the 10^7 measurements of section 2 on 8 threads
#    (--jobs 8) against one (--jobs 1), pair by pair (target at most 0.5),
#    the same table from both.
# 6. --pairs and --plot of 2,000 species x 5 specimens x 5 characters (with
#    --q, beyond the 1,000 means of the studentized range): time and the
#    bytes written (target: a few seconds at most).
#
# Environment: PAIRS (default 11) pairs of runs; CPU, a processor to run on
# (taskset); JOBS (default 4) threads of the second reading of section 2,
# on as many processors from CPU on.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
taxweight=$build/taxweight
spawn=$build/bench/taxweight_spawn
table_bench=$build/bench/taxweight_table_bench
matrix=$build/bench/taxweight_nexus_matrix
pairs=${PAIRS:-11}
pin=()
[ -n "${CPU:-}" ] && pin=(taskset -c "$CPU")
for program in "$taxweight" "$spawn" "$table_bench" "$matrix"; do
  [ -x "$program" ] || { echo "weigh_run.sh: no $program: build with BUILD_TESTING on and Google Benchmark installed" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/taxweight-weigh-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$table_bench" write "$work/specimens.csv" > /dev/null
"$matrix" "$work/matrix.nex"
measurements=$((100 * 1000 * 20))
"${pin[@]}" "$spawn" "$pairs" /dev/null /dev/null "$taxweight" weigh --format csv "$work/specimens.csv" \
  :: /dev/null /dev/null "$table_bench" bare "$work/specimens.csv" > "$work/pairs"
awk '$3 != 0 || $6 != 0 { exit 1 }' "$work/pairs" || { echo "weigh_run.sh: a run failed" >&2; cat "$work/pairs" >&2; exit 1; }
weigh_s=$(cut -d' ' -f1 "$work/pairs" | median)
floor_s=$(cut -d' ' -f4 "$work/pairs" | median)
ratio=$(awk '{ print $1 / $4 }' "$work/pairs" | median)
weigh_kib=$(cut -d' ' -f2 "$work/pairs" | median)
floor_kib=$(cut -d' ' -f5 "$work/pairs" | median)
limit_kib=$((2 * 4 * measurements / 1024 + 4096))
printf 'specimen table: %s bytes, %d measurements\n' "$(stat -c %s "$work/specimens.csv")" "$measurements"
printf '  weigh %.1f ms, floor %.1f ms, ratio %.2f\n' \
  "$(awk -v s="$weigh_s" 'BEGIN { print s * 1000 }')" "$(awk -v s="$floor_s" 'BEGIN { print s * 1000 }')" "$ratio"
printf '  peak memory: weigh %d KiB, floor %d KiB, target at most %d KiB\n' "$weigh_kib" "$floor_kib" "$limit_kib"

"$table_bench" write "$work/one.csv" 100 100000 1
"${pin[@]}" "$spawn" "$pairs" /dev/null /dev/null "$taxweight" weigh --format csv "$work/one.csv" \
  :: /dev/null /dev/null "$table_bench" bare "$work/one.csv" > "$work/pairs"
awk '$3 != 0 || $6 != 0 { exit 1 }' "$work/pairs" || { echo "weigh_run.sh: a run of one character failed" >&2; exit 1; }
printf 'specimen table of one character: %s bytes, 10^7 rows (target at most 1.5)\n' "$(stat -c %s "$work/one.csv")"
printf '  weigh %.1f ms, floor %.1f ms, ratio %.2f\n' \
  "$(cut -d' ' -f1 "$work/pairs" | median | awk '{ print $1 * 1000 }')" \
  "$(cut -d' ' -f4 "$work/pairs" | median | awk '{ print $1 * 1000 }')" \
  "$(awk '{ print $1 / $4 }' "$work/pairs" | median)"
rm -f "$work/one.csv"

jobs=${JOBS:-4}
many=()
[ -n "${CPU:-}" ] && many=(taskset -c "$CPU-$((CPU + jobs - 1))")
for shape in "100 5000 20 1.3" "5000 10 20 2" "100 100000 1 -" "5000 10 1 -"; do
  read -r species specimens characters target <<< "$shape"
  "$table_bench" write "$work/shape.csv" "$species" "$specimens" "$characters"
  printf 'table reader, %d species x %d specimens x %d character%s%s\n' "$species" "$specimens" \
    "$characters" "$([ "$characters" = 1 ] || echo s)" \
    "$([ "$target" = - ] || echo " (target at most $target on one thread)")"
  printf '  '; "${pin[@]}" "$table_bench" compare "$work/shape.csv" "$((2 * pairs - 1))" 1
  printf '  '; "${many[@]}" "$table_bench" compare "$work/shape.csv" "$((2 * pairs - 1))" "$jobs"
done
"$table_bench" names "$work/crafted.csv" crafted
"$table_bench" names "$work/ordinary.csv" ordinary
printf 'names crafted to collide under std::hash (target at most 2)\n  '
"${pin[@]}" "$table_bench" compare-names "$work/crafted.csv" "$work/ordinary.csv" "$((2 * pairs - 1))"

"${pin[@]}" "$spawn" "$pairs" /dev/null /dev/null "$taxweight" weigh --format csv "$work/matrix.nex" > "$work/nexus"
awk '$3 > 1 { exit 1 }' "$work/nexus" || { echo "weigh_run.sh: the NEXUS run failed" >&2; exit 1; }
printf 'NEXUS matrix: %s bytes, 500 taxa x 1000 characters\n' "$(stat -c %s "$work/matrix.nex")"
printf '  weigh %.1f ms, peak memory %d KiB\n' \
  "$(cut -d' ' -f1 "$work/nexus" | median | awk '{ print $1 * 1000 }')" "$(cut -d' ' -f2 "$work/nexus" | median)"

"$table_bench" write "$work/large.csv" 100 5000 20
"$spawn" "$pairs" /dev/null "$work/eight.out" "$taxweight" weigh --jobs 8 "$work/large.csv" \
  :: /dev/null "$work/one.out" "$taxweight" weigh --jobs 1 "$work/large.csv" > "$work/jobs"
awk '$3 != 0 || $6 != 0 { exit 1 }' "$work/jobs" || { echo "weigh_run.sh: a threaded run failed" >&2; exit 1; }
cmp -s "$work/eight.out" "$work/one.out" || { echo "weigh_run.sh: --jobs 8 and --jobs 1 differ" >&2; exit 1; }
printf 'whole weigh of 10^7 measurements (target at most 0.5)\n'
printf '  --jobs 8 %.1f ms, --jobs 1 %.1f ms, ratio %.2f\n' \
  "$(cut -d' ' -f1 "$work/jobs" | median | awk '{ print $1 * 1000 }')" \
  "$(cut -d' ' -f4 "$work/jobs" | median | awk '{ print $1 * 1000 }')" \
  "$(awk '{ print $1 / $4 }' "$work/jobs" | median)"

"$table_bench" write "$work/species.csv" 2000 5 5
printf '2,000 species x 5 specimens x 5 characters (target: a few seconds)\n'
for options in "--pairs" "--pairs --format json" "--plot -"; do
  read -ra words <<< "$options"
  [ "$options" = "--plot -" ] && words+=(-o /dev/null)  # the picture to standard output
  "$spawn" 3 /dev/null "$work/written" "$taxweight" weigh --q 5 "${words[@]}" "$work/species.csv" \
    > "$work/large_output"
  printf '  %-22s %.2f s, %d bytes written, peak memory %d KiB\n' "$options" \
    "$(cut -d' ' -f1 "$work/large_output" | median)" \
    "$(stat -c %s "$work/written")" "$(cut -d' ' -f2 "$work/large_output" | median)"
done
