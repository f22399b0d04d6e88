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
# NAME.close lists JSON keys whose values are statistics in double from the
# mathematical library (the studentized range's integrals), which may differ
# from processor to processor in their last bits: a line '"KEY": NUMBER'
# of one of them may differ from the expected one by 1e-13 of the number.
# Every other byte is compared exactly.
close_enough() {
  [ -f "$dir/$name.close" ] || return 1
  awk -v keys="$(tr '\n' ' ' < "$dir/$name.close")" '
    BEGIN { n = split(keys, k, " "); for (i = 1; i <= n; i++) loose[k[i]] = 1 }
    function parse(line, part) {
      if (!match(line, /^ *"[a-z_]+": /)) return 0
      part[1] = substr(line, 1, RLENGTH)
      part[2] = substr(line, RLENGTH + 1)
      part[3] = ""
      if (part[2] ~ /,$/) { part[2] = substr(part[2], 1, length(part[2]) - 1); part[3] = "," }
      key = part[1]; gsub(/^ *"|": $/, "", key)
      return (key in loose) && part[2] ~ /^-?[0-9][0-9.e+-]*$/
    }
    {
      if ((getline other < actual) <= 0) exit 1
      if ($0 == other) next
      if (!parse($0, a) || !parse(other, b) || a[1] != b[1] || a[3] != b[3]) exit 1
      x = a[2] + 0; y = b[2] + 0; d = x - y; if (d < 0) d = -d
      m = x < 0 ? -x : x; if (y > m || -y > m) m = y < 0 ? -y : y
      if (d > 1e-13 * m) exit 1
    }
    END { if ((getline other < actual) > 0) exit 1 }
  ' actual="$work/stdout" "$expected"
}
if ! cmp -s "$expected" "$work/stdout" && ! close_enough; then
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
