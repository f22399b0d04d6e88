#!/usr/bin/env bash
# The sweep visits every grouping: its counts for 1 to 12 species are the
# numbers given (partitions into at most 7 parts), and listing one number of
# species gives as many distinct lines as the digest counts.
#   check_groupings.sh TAXWEIGHT_SWEEP "COUNT_FOR_1 COUNT_FOR_2 ..."
set -u
sweep=$1 expected=$2
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
counts=$("${emulator[@]}" "$sweep" digest discrete 1 12 | sed -E 's/.* groupings=([0-9]+) .*/\1/' | xargs)
[ "$counts" = "$expected" ] || { echo "FAIL: groupings for 1 to 12 species: $counts, expected $expected"; exit 1; }
listed=$("${emulator[@]}" "$sweep" list discrete 12 | grep -c ' prod=' )
distinct=$("${emulator[@]}" "$sweep" list discrete 12 | grep ' prod=' | cut -d' ' -f1 | sort -u | wc -l)
[ "$listed" = 65 ] && [ "$distinct" = 65 ] || { echo "FAIL: 12 species listed $listed groupings, $distinct distinct"; exit 1; }
echo "passed: $counts"
