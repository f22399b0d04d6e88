#!/usr/bin/env bash
# Peak memory of --pairs on 5,000 species, beside its floor: the same run
# without --pairs.
#
#   bench/pairs_memory.sh [BUILD_DIR]        (default: build)
#
# A specimen table of SPECIES (5,000) species x 5 specimens x 5 continuous
# characters (taxweight_table_bench write), weighed with --q 5 (beyond the
# 1,000 means of the studentized range) into a file, -o beside the table:
#   floor   taxweight weigh --q 5 --format json -o OUT TABLE
#   pairs   taxweight weigh --q 5 --pairs --format json -o OUT TABLE
# (and the same for the text table), PAIRS (3) pairs of runs alternating,
# each run's peak resident memory its ru_maxrss (bench/taxweight_spawn, as
# GNU time -v shows it), medians. Nearly every pair of species differs, so
# the JSON is about 4.7 GB: the target is a peak bounded by the study, not
# by the output: at most 2 x the floor's + 64 MiB. Exits 1 when a run fails
# or the target is missed.
#
# Environment: SPECIES (5000), PAIRS (3), CPU (a processor to run on),
# TMPDIR (where the table and the outputs go: room for twice the largest
# output, since the old output stays until the new one replaces it).
set -euo pipefail
export LC_ALL=C

NAME=pairs_memory
source "$(dirname "${BASH_SOURCE[0]}")/bench_setup.sh"
species=${SPECIES:-5000}
pairs=${PAIRS:-3}

"$table_bench" write "$work/species.csv" "$species" 5 5 > /dev/null
echo "# --pairs peak memory, $(date -u '+%Y-%m-%d %H:%M UTC'), $species species x 5 specimens x 5 characters, $pairs pairs, medians"
echo
echo "| format | floor: without --pairs | --pairs | output of --pairs | target: 2 x floor + 64 MiB | |"
echo "|---|---:|---:|---:|---:|---|"
missed=0
for format in json text; do
  "${pin[@]}" "$spawn" "$pairs" \
    /dev/null /dev/null "$taxweight" weigh --q 5 --format "$format" -o "$work/floor.out" "$work/species.csv" \
    :: /dev/null /dev/null "$taxweight" weigh --q 5 --pairs --format "$format" -o "$work/pairs.out" "$work/species.csv" \
    > "$work/runs"
  awk '$3 != 0 || $6 != 0 { exit 1 }' "$work/runs" || { echo "pairs_memory.sh: a run failed" >&2; cat "$work/runs" >&2; exit 1; }
  floor_kib=$(cut -d' ' -f2 "$work/runs" | median)
  pairs_kib=$(cut -d' ' -f5 "$work/runs" | median)
  pairs_s=$(cut -d' ' -f4 "$work/runs" | median)
  bytes=$(stat -c %s "$work/pairs.out")
  limit_kib=$((2 * floor_kib + 65536))
  verdict=met
  [ "$pairs_kib" -le "$limit_kib" ] || { verdict=missed; missed=1; }
  awk -v f="$format" -v a="$floor_kib" -v b="$pairs_kib" -v o="$bytes" -v l="$limit_kib" -v s="$pairs_s" -v v="$verdict" 'BEGIN {
    printf "| %s | %.1f MiB | %.1f MiB (%.1f s) | %.2f GB | %.1f MiB | %s |\n", f, a / 1024, b / 1024, s, o / 1e9, l / 1024, v }'
  rm -f "$work/floor.out" "$work/pairs.out"
done
exit $missed
