#!/usr/bin/env bash
# Faults of the byte streams, on the real executable: standard output closed,
# full, or abandoned by its reader must not stop the run, which reads all its
# answers and ends with status 0; a closed or unreadable standard input is the
# end of input (status 2, "End of file").
set -u
exe=$1
# On a cross build the program runs under the emulator in TAXWEIGHT_EMULATOR.
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # description, actual status, expected status
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: exit status $2, expected $3"
    failed=1
  else
    echo "ok: $1"
  fi
}

# One species measured 999 times: about 190 KB of output, far more than a pipe holds.
{
  printf '2\n1\nsolitaria\nlength\n999\n2.5\n'
  for ((i = 0; i < 999; i++)); do printf '1.5\n'; done
  printf '0\n0\n'
} > "$work/answers"

"${emulator[@]}" "$exe" < "$work/answers" > "$work/out" 2> "$work/err"
check "a file" $? 0
tail -c 17 "$work/out" | cmp -s - <(printf ' End of Program\r\n') || { echo "FAIL: no End of Program"; failed=1; }

"${emulator[@]}" "$exe" < "$work/answers" >&- 2> "$work/err"
check "standard output closed" $? 0

"${emulator[@]}" "$exe" < "$work/answers" > /dev/full 2> "$work/err"
check "standard output full (/dev/full)" $? 0

"${emulator[@]}" "$exe" < "$work/answers" 2> "$work/err" | head -c 100 > /dev/null
check "a reader that goes away (| head -c 100)" "${PIPESTATUS[0]}" 0
[ -s "$work/err" ] && { echo "FAIL: standard error not empty:"; cat "$work/err"; failed=1; }

"${emulator[@]}" "$exe" <&- > /dev/null 2> "$work/err"
check "standard input closed" $? 2
grep -qx 'Run-time error: End of file' "$work/err" || { echo "FAIL: no End of file:"; cat "$work/err"; failed=1; }

"${emulator[@]}" "$exe" < /  > /dev/null 2> "$work/err"
check "standard input a directory" $? 2
grep -qx 'Run-time error: End of file' "$work/err" || { echo "FAIL: no End of file:"; cat "$work/err"; failed=1; }

exit $failed
