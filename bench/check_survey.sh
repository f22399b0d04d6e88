#!/usr/bin/env bash
# A generated survey through taxweight: exit status 0 and "End of Program" as
# the last line of standard output; then the same survey in memory through
# taxweight_survey_check, which checks the blocks and lines it writes.
#   check_survey.sh GENERATOR TAXWEIGHT SURVEY_CHECK MODE CHARACTERS
set -u
generator=$1 taxweight=$2 survey_check=$3 mode=$4 characters=$5
# On a cross build the programs run under the emulator in TAXWEIGHT_EMULATOR.
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"${emulator[@]}" "$generator" "$mode" "$characters" 1 > "$work/answers" || { echo "generator failed"; exit 1; }
"${emulator[@]}" "$taxweight" < "$work/answers" > "$work/output" 2> "$work/errors"
status=$?
failed=0
if [ "$status" != 0 ]; then
  echo "taxweight exit status $status, expected 0"; cat "$work/errors"; failed=1
fi
last=$(tail -n 1 "$work/output")
if [ "$last" != $' End of Program\r' ]; then
  echo "last line is '$last', expected ' End of Program'"; failed=1
fi
"${emulator[@]}" "$survey_check" "$work/answers" || failed=1
exit $failed
