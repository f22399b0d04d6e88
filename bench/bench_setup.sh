# The set-up the whole-run benchmarks share, sourced after each sets NAME
# (for its messages): the build (the first argument, else ../build), the
# programs it runs, CPU pinning (the CPU environment variable), a work
# folder removed at the end, and the median of a column of numbers.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
taxweight=$build/taxweight
spawn=$build/bench/taxweight_spawn
table_bench=$build/bench/taxweight_table_bench
pin=()
[ -n "${CPU:-}" ] && pin=(taskset -c "$CPU")
for program in "$taxweight" "$spawn" "$table_bench"; do
  [ -x "$program" ] || { echo "$NAME: no $program: build with BUILD_TESTING on and Google Benchmark installed" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/taxweight-$NAME.XXXXXX")
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
