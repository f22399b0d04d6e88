#!/usr/bin/env bash
# The sweep on two builds, compared chunk by chunk: a reference build run
# here (x86-64) and a target build run under the emulator in
# TAXWEIGHT_EMULATOR. For every chunk whose digest differs, both list its
# cases and the differing ones are counted and shown (the first ten).
#
#   compare.sh REFERENCE_SWEEP TARGET_SWEEP WORK_DIR
#
# WORK_DIR receives the digests and lists. TAXWEIGHT_SWEEP_JOBS processes
# run at a time (default: every core).
# Exit status: 0 the same bits everywhere, 1 a difference or a failed run.
set -u
reference=$1 target=$2 work=$3
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
jobs=${TAXWEIGHT_SWEEP_JOBS:-$(nproc)}
# Partitions of 1 to 100 into at most 7 parts (the sum of p(n, 7), worked
# out with the recurrence p(n, k) = p(n, k - 1) + p(n - k, k)).
all_groupings=9967046

# Digests of one build into DIR: one file per number of species for the
# groupings (largest first: they take longest), one for the designs.
digests() {  # DIR COMMAND...
  local dir=$1
  shift
  mkdir -p "$dir"
  seq 100 -1 1 | xargs -P "$jobs" -I{} sh -c '"$@" digest discrete {} {} > "$0/discrete.{}" || echo failed > "$0/failed"' \
    "$dir" "$@"
  "$@" digest continuous > "$dir/continuous" || echo failed > "$dir/failed"
  [ ! -e "$dir/failed" ]
}

rm -rf "$work/reference" "$work/target"
digests "$work/reference" "$reference" || { echo "FAIL: the reference sweep did not run"; exit 1; }
start=$SECONDS
digests "$work/target" "${emulator[@]}" "$target" || { echo "FAIL: the target sweep did not run"; exit 1; }
echo "target sweep: $((SECONDS - start)) s with $jobs processes"

cat "$work"/reference/discrete.* > "$work/reference.discrete"
total() {  # FIELD FILE: the sum of FIELD=N over the lines
  awk -v field="$1" '{ for (i = 1; i <= NF; ++i) if (index($i, field "=") == 1) s += substr($i, length(field) + 2) }
                     END { print s + 0 }' "$2"
}
groupings=$(total groupings "$work/reference.discrete")
designs=$(total designs "$work/reference/continuous")
failed=0
[ "$groupings" = "$all_groupings" ] ||
  { echo "FAIL: the sweep visits $groupings groupings, not $all_groupings"; failed=1; }

# Lists one chunk on both builds and shows the cases that differ.
differing_cases() {  # KIND SPECIES
  diff <("$reference" list "$1" "$2" | grep -v ' digest=') \
       <("${emulator[@]}" "$target" list "$1" "$2" | grep -v ' digest=') > "$work/cases"
  local only_reference only_target count
  only_reference=$(grep -c '^<' "$work/cases")
  only_target=$(grep -c '^>' "$work/cases")
  count=$((only_reference > only_target ? only_reference : only_target))
  echo "$1, $2 species: $count cases differ (< reference, > target):"
  grep -E '^[<>]' "$work/cases" | head -20 | sed 's/^/  /'
  differing=$((differing + count))
}

differing=0
for kind in discrete continuous; do
  for file in "$work"/reference/"$kind"*; do
    other=$work/target/$(basename "$file")
    cmp -s "$file" "$other" && continue
    failed=1  # even where no listed value differs: the digest covers the inputs too
    species=$(sed -E 's/.* species=([0-9]+) .*/\1/' "$file")
    if [ "$kind" = continuous ]; then
      while read -r line; do
        species=$(sed -E 's/.* species=([0-9]+) .*/\1/' <<< "$line")
        differing_cases continuous "$species"
      done < <(diff "$file" "$other" | grep '^<' | cut -c3-)
    else
      differing_cases discrete "$species"
    fi
  done
done
echo "sweep: $groupings groupings and $designs designs; $differing cases differ"
exit $failed
