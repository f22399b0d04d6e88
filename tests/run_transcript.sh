#!/usr/bin/env bash
# Runs one transcript: NAME.answers on standard input must give exactly
# NAME.expected on standard output (kept with LF line ends in the repository;
# the program ends every line with CR LF), the exit status in NAME.status
# (0 when absent) and, when NAME.stderr exists, exactly that on standard error.
set -u
exe=$1 dir=$2 name=$3
# On a cross build the program runs under the emulator in TAXWEIGHT_EMULATOR.
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"${emulator[@]}" "$exe" < "$dir/$name.answers" > "$work/stdout" 2> "$work/stderr"
status=$?

sed 's/$/\r/' "$dir/$name.expected" > "$work/expected"
expected_status=0
[ -f "$dir/$name.status" ] && expected_status=$(cat "$dir/$name.status")

failed=0
if ! cmp -s "$work/expected" "$work/stdout"; then
  echo "standard output differs from $name.expected (- expected, + actual; ^M is the carriage return):"
  diff <(cat -A "$work/expected") <(cat -A "$work/stdout") | head -40
  failed=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
if [ -f "$dir/$name.stderr" ]; then
  if ! cmp -s "$dir/$name.stderr" "$work/stderr"; then
    echo "standard error differs from $name.stderr:"
    diff "$dir/$name.stderr" "$work/stderr"
    failed=1
  fi
elif [ -s "$work/stderr" ]; then
  echo "unexpected standard error:"
  cat "$work/stderr"
  failed=1
fi
exit $failed
