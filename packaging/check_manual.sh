#!/usr/bin/env bash
# Checks a manual page: groff reads it without a single warning (-ww, any
# output on standard error fails), and man renders it with all its sections.
#   check_manual.sh PAGE SECTION...
# Exit status: 0 passed, 1 failed, 77 skipped (groff or man missing, outside
# CI).
set -u
source "$(dirname "$0")/../tests/optional_tool.sh"
page=$1
shift
sections=("$@")
require_tools groff man
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

if ! groff -man -ww -z "$page" 2> "$work/warnings" || [ -s "$work/warnings" ]; then
  echo "FAILED: groff -man -ww -z $page:"
  cat "$work/warnings"
  failed=1
fi

# Rendered in the C locale, one byte a column.
if ! LC_ALL=C MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man -l "$page" > "$work/page" 2> "$work/man.err" ||
   [ -s "$work/man.err" ]; then
  echo "FAILED: man -l $page:"
  cat "$work/man.err"
  failed=1
fi
for section in "${sections[@]}"; do
  grep -qx "$section" "$work/page" || { echo "FAILED: man -l shows no $section section"; failed=1; }
done
# Nothing wider than the 80 columns asked for.
awk 'length($0) > 80 { print "FAILED: line wider than 80 columns: " $0; bad = 1 } END { exit bad }' \
  "$work/page" || failed=1

[ "$failed" -eq 0 ] && echo "passed"
exit "$failed"
