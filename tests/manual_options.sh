#!/usr/bin/env bash
# The options of taxweight weigh that --help prints are those that the
# manual page lists under Options, no more and no fewer, so that the two
# cannot drift apart. Reads the source of the page: no groff needed.
#
#   manual_options.sh TAXWEIGHT PAGE
#
# Exit status: 0 passed, 1 failed.
set -u
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
exe=$1 page=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --help: the lines of the Options part that begin with an option, their
# names up to the first blank ("-o,--output FILE"); --help itself left out.
"${emulator[@]}" "$exe" weigh --help > "$work/help" || { echo "FAILED: taxweight weigh --help"; exit 1; }
sed -n '/^Options:/,/^$/p' "$work/help" | grep -E '^ +-' | sed -E 's/^ +//; s/ .*//' | tr ',' '\n' |
  grep -vx -e -h -e --help | sort -u > "$work/from_help"

# The page: the tag line after each .TP of the Options subsection, its
# escaped hyphens and font changes undone.
sed -n '/^\.SS Options$/,/^\.S[HS] /p' "$page" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
  sed -E 's/\\-/-/g; s/\\f[RBIP]/ /g' | grep -oE '(^|[ "])--?[a-z][a-z-]*' | tr -d ' "' |
  sort -u > "$work/from_page"

[ -s "$work/from_help" ] || { echo "FAILED: no option found in --help"; exit 1; }
if ! diff "$work/from_help" "$work/from_page" > "$work/diff"; then
  echo "FAILED: the options of --help (<) and of the manual (>) differ:"
  grep -E '^[<>]' "$work/diff"
  exit 1
fi
echo "passed: $(wc -l < "$work/from_help") options in both"
