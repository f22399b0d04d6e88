#!/usr/bin/env bash
# Whole-process benchmark of `taxweight weigh` on many species, against the
# one-pass floor (`taxweight_table_bench bare`: split on the delimiter,
# from_chars, one sum per column), one thread.
#
#   bench/species_run.sh [BUILD_DIR]        (default: build)
#
# Tables of 20 characters from taxweight_table_bench: 5,000 and 50,000
# species of 10 specimens and 200,000 of 2 (equal counts), and 5,000 and
# 50,000 species of 2 to 12 specimens and 200,000 of 2 to 3 (unequal
# counts, the Tukey-Kramer form), weighed by
# `taxweight weigh --jobs 1 --q 5 --format csv` (--q: no table value q is
# computed beyond 1,000 species), alternating with the floor pair by pair
# (bench/taxweight_spawn). Prints the medians of each and of the ratios.
# The targets: at most 2 x the floor at 50,000 and 200,000 species, and
# growth linear in the species from 5,000 on.
#
# Environment: PAIRS (default 7) pairs of runs; CPU, a processor to run on.
set -euo pipefail
export LC_ALL=C

NAME=species_run
source "$(dirname "${BASH_SOURCE[0]}")/bench_setup.sh"
pairs=${PAIRS:-7}

printf '%-9s %8s %10s %10s %10s %7s\n' counts species specimens weigh_ms floor_ms ratio
for shape in "equal 5000 10" "equal 50000 10" "equal 200000 2" \
             "unequal 5000 12 2" "unequal 50000 12 2" "unequal 200000 3 2"; do
  read -r kind species specimens fewest <<< "$shape"
  "$table_bench" write "$work/table.csv" "$species" "$specimens" 20 ${fewest:+"$fewest"}
  "${pin[@]}" "$spawn" "$pairs" /dev/null /dev/null \
    "$taxweight" weigh --jobs 1 --q 5 --format csv "$work/table.csv" \
    :: /dev/null /dev/null "$table_bench" bare "$work/table.csv" > "$work/pairs"
  awk '$3 != 0 || $6 != 0 { exit 1 }' "$work/pairs" || { echo "species_run.sh: a run failed" >&2; exit 1; }
  printf '%-9s %8d %10s %10.1f %10.1f %7.2f\n' "$kind" "$species" \
    "${fewest:+$fewest-}$specimens" \
    "$(cut -d' ' -f1 "$work/pairs" | median | awk '{ print $1 * 1000 }')" \
    "$(cut -d' ' -f4 "$work/pairs" | median | awk '{ print $1 * 1000 }')" \
    "$(awk '{ print $1 / $4 }' "$work/pairs" | median)"
done
