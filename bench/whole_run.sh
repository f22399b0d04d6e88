#!/usr/bin/env bash
# Whole-process benchmark of taxweight on generated surveys.
#
#   bench/whole_run.sh [BUILD_DIR]        (default: build)
#
# For each mode and size: generates the answers, runs taxweight once to get
# its report (the script stops unless the status is 0 and "End of Program" is
# the last line), then times `taxweight < answers > /dev/null` against
# `dd bs=8192 if=report of=/dev/null`, the copy of its own output, alternating
# pair by pair, and takes taxweight's peak resident memory. Then the peak
# memory for a 1 GiB answer line, and time and memory of the README example
# (a short run) against a minimal C++ program that prints one line.
#
# Each run is timed by bench/taxweight_spawn (from fork to wait4, no shell in
# between) which also gives its peak memory (ru_maxrss, as GNU time -v shows
# it). When hyperfine is installed, it times each size once more, both
# commands in one call, as a cross-check.
#
# Environment: TAXWEIGHT (default BUILD_DIR/taxweight) the program timed,
# for instance one linked otherwise; CPU, a processor number to run every
# timed program on (taskset), which steadies the figures on a busy machine;
# PAIRS (default 21) pairs for each size; SHORT_PAIRS (default
# 301) for the short run; SIZES_DISCRETE (default "50 500 5000") and
# SIZES_CONTINUOUS (default "1 10 100"), in characters; GIB_LINE=0 skips the
# 1 GiB line; SEED (default 1). Paths must not contain blanks.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
taxweight=${TAXWEIGHT:-$build/taxweight}
generator=$build/bench/taxweight_answers
spawn=$build/bench/taxweight_spawn
pairs=${PAIRS:-21}
short_pairs=${SHORT_PAIRS:-301}
sizes_discrete=${SIZES_DISCRETE:-50 500 5000}
sizes_continuous=${SIZES_CONTINUOUS:-1 10 100}
seed=${SEED:-1}

die() { echo "whole_run.sh: $*" >&2; exit 1; }
for program in "$taxweight" "$generator" "$spawn"; do
  [ -x "$program" ] || die "no $program: configure with BUILD_TESTING on and build"
done
have_hyperfine=0
command -v hyperfine > /dev/null && have_hyperfine=1
pin=()
[ -n "${CPU:-}" ] && pin=(taskset -c "$CPU")

work=$(mktemp -d "${TMPDIR:-/tmp}/taxweight-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the pairs given to taxweight_spawn and prints "a_seconds b_seconds
# ratio a_peak_kib b_peak_kib": medians over the pairs, the ratio the median
# of the pair ratios. Every run must end with status 0.
compare() {
  "${pin[@]}" "$spawn" "$@" > "$work/pairs"
  awk '$3 != 0 || $6 != 0 { exit 1 }' "$work/pairs" || die "a run ended with a nonzero status: $*"
  echo "$(cut -d' ' -f1 "$work/pairs" | median) $(cut -d' ' -f4 "$work/pairs" | median)" \
       "$(awk '{ print $1 / $4 }' "$work/pairs" | median)" \
       "$(cut -d' ' -f2 "$work/pairs" | median) $(cut -d' ' -f5 "$work/pairs" | median)"
}

# Mean seconds of the shell commands $2 and $3 by hyperfine, as their ratio.
hyperfine_ratio() {
  "${pin[@]}" hyperfine --style none --warmup 1 --runs "$1" --export-csv "$work/hyperfine.csv" "$2" "$3" \
      > /dev/null 2>&1
  # Below a few ms its correction for the shell's start can leave nothing.
  awk -F, 'NR == 2 { a = $2 } NR == 3 { b = $2 }
           END { if (a > 0 && b > 0) printf "%.2f", a / b; else printf "n/a" }' "$work/hyperfine.csv"
}

check_report() {  # $1 report, $2 status
  [ "$2" = 0 ] || die "taxweight ended with status $2"
  [ "$(tail -n 1 "$1")" = $' End of Program\r' ] || die "$1 does not end with End of Program"
}

# ---- Whole runs -------------------------------------------------------------

echo "# taxweight whole runs, $(date -u '+%Y-%m-%d %H:%M UTC'), $build"
echo "# $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores," \
     "load $(cut -d' ' -f1-3 /proc/loadavg)${CPU:+, on CPU $CPU}; $pairs pairs a size, medians$([ "$have_hyperfine" = 1 ] && echo "; cross-check $(hyperfine --version)")"
echo
echo "| mode | characters | answers | input MB | output MB | taxweight ms | dd ms | ratio |$([ "$have_hyperfine" = 1 ] && echo " hyperfine ratio |") input MB/s | output MB/s | ns/answer | peak RSS KiB |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|$([ "$have_hyperfine" = 1 ] && echo "---:|")---:|---:|---:|---:|"

: > "$work/rss_all"
: > "$work/ratios"
: > "$work/linear"
for mode in 1 2; do
  if [ "$mode" = 1 ]; then sizes=$sizes_discrete; label=discrete; else sizes=$sizes_continuous; label=continuous; fi
  for characters in $sizes; do
    answers=$work/answers.$mode.$characters
    report=$work/report.$mode.$characters
    "$generator" "$mode" "$characters" "$seed" > "$answers"
    status=0
    "$taxweight" < "$answers" > "$report" || status=$?
    check_report "$report" "$status"
    read -r t_tax t_dd ratio rss _ <<< "$(compare "$pairs" "$answers" /dev/null "$taxweight" \
        :: /dev/null /dev/null dd bs=8192 "if=$report" of=/dev/null status=none)"
    cross=""
    if [ "$have_hyperfine" = 1 ]; then
      runs=$(awk -v t="$t_tax" 'BEGIN { n = int(0.5 / t); print n < 3 ? 3 : (n > 50 ? 50 : n) }')
      cross=" $(hyperfine_ratio "$runs" "$taxweight < $answers > /dev/null" \
                                "dd bs=8192 if=$report of=/dev/null status=none") |"
    fi
    count=$(wc -l < "$answers")
    in_bytes=$(stat -c %s "$answers")
    out_bytes=$(stat -c %s "$report")
    echo "$rss $label-$characters" >> "$work/rss_all"
    echo "$ratio" >> "$work/ratios"
    echo "$label $count $t_tax" >> "$work/linear"
    awk -v m="$label" -v c="$characters" -v n="$count" -v i="$in_bytes" -v o="$out_bytes" \
        -v t="$t_tax" -v d="$t_dd" -v r="$ratio" -v x="$cross" -v k="$rss" 'BEGIN {
      printf "| %s | %d | %d | %.2f | %.1f | %.2f | %.2f | %.2f |%s %.1f | %.0f | %.1f | %d |\n",
             m, c, n, i / 1e6, o / 1e6, t * 1e3, d * 1e3, r, x, i / 1e6 / t, o / 1e6 / t,
             t * 1e9 / n, k }'
    rm -f "$report"
  done
done

echo
echo "Cost of each further answer between consecutive sizes (ns):"
awk '{ if ($1 == m) printf "%s %d %d %.1f\n", $1, n, $2, ($3 - t) * 1e9 / ($2 - n);
       m = $1; n = $2; t = $3 }' "$work/linear" > "$work/marginal"
awk '{ printf "  %s, %d to %d answers: %s\n", $1, $2, $3, $4 }' "$work/marginal"

# ---- Memory of a 1 GiB answer line --------------------------------------------

# The README example with a species name of 2^30 bytes instead of "A",
# generated as it is read.
gib_answers() {
  printf '1\n4\n'
  head -c 1073741824 /dev/zero | tr '\0' A
  printf '\nB\nC\nD\ncolour\n2\nred\nblue\n1\n1\n1\n1\n2\n1\n2\n1\n0\n0\n'
}
if [ "${GIB_LINE:-1}" != 0 ]; then
  gib_answers | "${pin[@]}" "$spawn" 1 - "$work/gib_report" "$taxweight" > "$work/gib"
  read -r t_gib gib_rss status < "$work/gib"
  check_report "$work/gib_report" "$status"
  echo "$gib_rss 1GiB-line" >> "$work/rss_all"
  echo
  awk -v k="$gib_rss" -v t="$t_gib" 'BEGIN {
    printf "A 1 GiB species name: peak RSS %d KiB, %.0f ms (%.0f MB/s through the pipe)\n", k, t * 1e3, 1073.741824 / t }'
fi

# ---- Short run against a minimal program ---------------------------------------

printf '1\n4\nA\nB\nC\nD\ncolour\n2\nred\nblue\n1\n1\n1\n1\n2\n1\n2\n1\n0\n0\n' > "$work/readme.answers"
# The reference is the same for every build: the minimal program built by
# the build's compiler with its default (dynamic) linking.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
"${compiler:-c++}" -std=c++20 -O2 -o "$work/one_line" "$here/one_line.cpp"
status=0
"$taxweight" < "$work/readme.answers" > "$work/readme.report" || status=$?
check_report "$work/readme.report" "$status"
read -r t_short t_min short_ratio rss_short rss_min <<< "$(compare "$short_pairs" \
    "$work/readme.answers" /dev/null "$taxweight" :: /dev/null /dev/null "$work/one_line")"
echo "$rss_short README-example" >> "$work/rss_all"
echo
echo "| run ($short_pairs pairs, medians) | time ms | peak RSS KiB |"
echo "|---|---:|---:|"
awk -v t="$t_short" -v k="$rss_short" 'BEGIN { printf "| README example (4 species) | %.3f | %d |\n", t * 1e3, k }'
awk -v t="$t_min" -v k="$rss_min" 'BEGIN { printf "| minimal C++ program, one line | %.3f | %d |\n", t * 1e3, k }'

# ---- Targets ---------------------------------------------------------------------

verdict() { if [ "$1" = 1 ]; then echo met; else echo "NOT met"; fi; }
echo
echo "Targets:"
worst=$(sort -g "$work/ratios" | tail -n 1)
echo "  whole run at most 1.5 x dd of its output, every size: worst ratio $worst:" \
     "$(verdict "$(awk -v w="$worst" 'BEGIN { print w <= 1.5 }')")"
# Per mode, how much dearer a further answer gets from one size to the next
# (below 1: cheaper, as the fixed costs of a run fade); the worst step counts.
growth=$(awk '{ if ($1 == m) { g = $4 / c; if (n++ == 0 || g > w) w = g } m = $1; c = $4 }
              END { if (n) printf "%.2f", w; else print "-" }' "$work/marginal")
if [ "$growth" = - ]; then
  echo "  cost linear in the answers: not measured (it takes three sizes of a mode)"
else
  echo "  cost linear in the answers: a further answer at most 1.25 x dearer at the next size (worst $growth x):" \
       "$(verdict "$(awk -v g="$growth" 'BEGIN { print g <= 1.25 }')")"
fi
lo=$(sort -n "$work/rss_all" | head -n 1 | cut -d' ' -f1)
hi=$(sort -n "$work/rss_all" | tail -n 1 | cut -d' ' -f1)
echo "  peak RSS the same within 64 KiB (every size, 1 GiB line, short run): $lo to $hi KiB:" \
     "$(verdict "$(awk -v a="$lo" -v b="$hi" 'BEGIN { print b - a <= 64 }')")"
echo "  peak RSS at most 1.25 x the minimal program's ($rss_min KiB): highest $hi KiB," \
     "$(awk -v a="$hi" -v b="$rss_min" 'BEGIN { printf "%.2f x", a / b }'):" \
     "$(verdict "$(awk -v a="$hi" -v b="$rss_min" 'BEGIN { print a <= 1.25 * b }')")"
echo "  short run at most 1.2 x the minimal program's time: $short_ratio x:" \
     "$(verdict "$(awk -v r="$short_ratio" 'BEGIN { print r <= 1.2 }')")"
