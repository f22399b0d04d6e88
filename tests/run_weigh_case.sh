#!/usr/bin/env bash
# Runs one case of taxweight weigh: `taxweight weigh` with the arguments in
# NAME.args (one a line, data files named relative to DIR, where it runs;
# without NAME.args, the data file NAME.nex, NAME.csv or NAME.tsv alone)
# must give exactly NAME.expected on standard output, the exit status in
# NAME.status (0 when absent) and exactly NAME.stderr on standard error
# (nothing when absent).
set -u
exe=$1 dir=$2 name=$3
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$dir/$name.args" ]; then
  mapfile -t args < "$dir/$name.args"
else
  args=()
  for suffix in nex csv tsv; do
    [ -f "$dir/$name.$suffix" ] && args=("$name.$suffix")
  done
  [ ${#args[@]} -eq 1 ] || { echo "no $name.args and no data file $name.nex, .csv or .tsv"; exit 1; }
fi
(cd "$dir" && "${emulator[@]}" "$exe" weigh "${args[@]}" > "$work/stdout" 2> "$work/stderr")
status=$?
expected_status=0
[ -f "$dir/$name.status" ] && expected_status=$(cat "$dir/$name.status")
failed=0
expected=$dir/$name.expected
[ -f "$expected" ] || expected=/dev/null
if ! cmp -s "$expected" "$work/stdout"; then
  echo "standard output differs from $name.expected (- expected, + actual):"
  diff "$expected" "$work/stdout" | head -40
  failed=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
expected_err=$dir/$name.stderr
[ -f "$expected_err" ] || expected_err=/dev/null
if ! cmp -s "$expected_err" "$work/stderr"; then
  echo "standard error differs from $name.stderr:"
  diff "$expected_err" "$work/stderr"
  failed=1
fi
exit $failed
