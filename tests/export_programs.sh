#!/usr/bin/env bash
# The exports for whole-number weights read by the programs they are for:
# Debian's PHYLIP pars and RAxML, and, since TNT is not in Debian, a small
# reader of its ccode commands here.
#
#   export_programs.sh GROUP TAXWEIGHT SOURCE_DIR
#
# GROUP:
#   pars     mites.nex (a real matrix, tests/data/nexus/README.md): pars reads
#            the matrix and the weights, and on a user tree its weighted
#            length is the sum of weight x steps of its unweighted run
#   raxml    mites.nex under the MK model: the weights are read (doubling
#            them doubles the log likelihood of a fixed tree)
#   tnt      every ccode of mites.nex and of a matrix with a continuous part
#            against the weights of the CSV table
#   example  examples/weighting_changes_the_tree.nex: pars finds the tree
#            that weighting favours best, and the other worse
#
# Exit status: 0 passed, 1 failed, 77 skipped (a program missing outside CI).
set -u
group=$1 exe=$2 source_dir=$3
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
. "$source_dir/tests/optional_tool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mites=$source_dir/tests/data/nexus/mites.nex

fail() {
  echo "FAILED: $*"
  exit 1
}

weigh() {
  "${emulator[@]}" "$exe" weigh "$@" 2>> "$work/stderr" || fail "taxweight weigh $*: $(cat "$work/stderr")"
}

# The weight of each character from the CSV table: round(5 WD), and 5 for a
# character without a WD; "A|B" when 5 WD is within a hair of a half, where
# the float of the table and the decimal of its text may round apart.
table_weights() {
  weigh "$1" --format csv | awk -F, 'NR > 1 {
    if ($9 == "") { print $2 " 5"; next }
    x = 5 * $9; f = int(x)
    if (x - f > 0.49999 && x - f < 0.50001) print $2 " " f "|" f + 1
    else print $2 " " int(x + 0.5)
  }'
}

# The steps of each site that pars prints after a tree ("steps in each
# site", 4 columns a site, ten sites a row, site 0 left blank), one a line.
site_steps() {
  awk '/steps in each site:/ { table = 1; skip = 2; next }
       table && skip > 0 { skip--; next }
       table && /\|/ {
         row = substr($0, 1, index($0, "|") - 1) + 0
         cells = substr($0, index($0, "|") + 1)
         for (c = 0; c < 10; c++) {
           cell = substr(cells, 4 * c + 1, 4)
           if (cell ~ /[0-9]/) print row * 10 + c, cell + 0
         }
         next
       }
       table { table = 0 }' "$1"
}

# pars in this folder, with its menu answers; infile, weights and intree here.
run_pars() {
  rm -f outfile outtree
  printf "$1" | timeout 120 phylip pars > pars.screen 2>&1 || fail "pars: $(tail -5 pars.screen)"
  [ -s outfile ] || fail "pars wrote no outfile: $(tail -5 pars.screen)"
}

# A weights file of pars decoded: the weight of each site, one a line.
decode_weights() {
  tr -d ' \n' < "$1" | fold -w1 | awk '{ print index("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", $1) - 1 }'
}

# A tree of the twelve mites, written by hand in the names of the matrix.
mites_tree='((S._alpinus,(S._ianus,(S._sculptu,(S._pannoni,(S._arenoco,(S._pileatu,S._minutus)))))),((E._hungari,P._kuehnel),(S._pictus,(C._cymba,L._caelatu))));'

case $group in
  pars)
    have_tools phylip || missing_tool phylip "pars reading the PHYLIP exports"
    weigh "$mites" --format phylip -o infile
    weigh "$mites" --format phylip-weights -o weights
    printf '1\n%s\n' "$mites_tree" > intree
    read -r species characters < infile
    [ "$species $characters" = "12 79" ] || fail "the matrix has $species species, $characters characters"
    run_pars 'U\n4\nY\n'
    site_steps outfile > steps
    [ "$(wc -l < steps)" -eq "$characters" ] || fail "pars gave steps for $(wc -l < steps) sites"
    length=$(awk '/requires a total of/ { print $NF + 0 }' outfile)
    [ "$(awk '{ s += $2 } END { print s }' steps)" = "$length" ] ||
      fail "unweighted: the steps do not add up to $length"
    # The weights of the file are those of the table, each lined up with its site.
    decode_weights weights > weight_of_site
    table_weights "$mites" | awk '{ print $2 }' > expected
    paste weight_of_site expected | awk '{ n = split($2, w, "|"); ok = 0
        for (i = 1; i <= n; i++) ok = ok || $1 == w[i]
        if (!ok) { print "site " NR ": weight " $1 ", the table gives " $2; bad = 1 } }
        END { exit bad }' || fail "the weights file is not that of the table"
    run_pars 'W\nU\n4\nY\n'
    grep -q 'weighted steps in each site' outfile || fail "pars did not weigh the sites"
    site_steps outfile > weighted_steps
    weighted_length=$(awk '/requires a total of/ { print $NF + 0 }' outfile)
    expected_length=$(paste weight_of_site steps | awk '{ s += $1 * $3 } END { print s }')
    [ "$weighted_length" = "$expected_length" ] ||
      fail "weighted length $weighted_length, the sum of weight x steps is $expected_length"
    paste weight_of_site steps weighted_steps | awk '$1 * $3 != $5 { print "site " $2; bad = 1 }
        END { exit bad }' || fail "a weighted site is not weight x steps"
    echo "passed: pars read 12 species and 79 weights; weighted length $weighted_length"
    ;;
  raxml)
    have_tools raxmlHPC || missing_tool raxmlHPC "RAxML reading the PHYLIP exports"
    weigh "$mites" --format phylip -o matrix
    weigh "$mites" --format raxml-weights -o weights
    awk '{ for (i = 1; i <= NF; i++) $i *= 2; print }' weights > doubled
    echo "$mites_tree" > tree
    # The log likelihood of the tree, its model and branches fitted: two
    # threads (the wrapper gives one a core, which stalls on a small matrix).
    likelihood() {
      rm -f RAxML_*."$1"
      timeout 300 raxmlHPC -T 2 -f e -t tree -s matrix -m MULTIGAMMA -K MK -n "$1" "${@:2}" \
        > "raxml.$1" 2>&1 || fail "raxmlHPC ${*:2}: $(tail -3 "raxml.$1")"
      grep -q 'Multi-State' "RAxML_info.$1" || fail "RAxML did not read multi-state characters"
      awk '/Final GAMMA  likelihood:/ { print $NF }' "RAxML_info.$1"
    }
    weighted=$(likelihood weighted -a weights)
    twice=$(likelihood twice -a doubled)
    unweighted=$(likelihood unweighted)
    awk -v w="$weighted" -v t="$twice" -v u="$unweighted" 'BEGIN {
      d = t - 2 * w; if (d < 0) d = -d
      exit !(w != "" && d < 1e-4 * -w && w != u) }' ||
      fail "log likelihoods: weighted $weighted, doubled $twice, unweighted $unweighted"
    echo "passed: RAxML read the weights (log likelihood $weighted, doubled $twice)"
    ;;
  tnt)
    # The reader: each "ccode /N chars;" gives those characters weight N,
    # "ccode ] chars;" deactivates them; the script ends with "proc/;".
    read_tnt() {
      tr '\n' ' ' < "$1" | tr ';' '\n' | awk '
        { sub(/^ +/, "") }
        $1 == "quote" || $0 == "" { next }
        $1 == "proc/" { ended = 1; next }
        $1 != "ccode" { print "bad " $0; next }
        { weight = ""; for (i = 2; i <= NF; i++) {
            if ($i ~ /^\/[0-9]+$/) { weight = substr($i, 2); active = 1 }
            else if ($i == "]") { weight = ""; active = 0 }
            else if ($i ~ /^[0-9]+$/) { print (active ? "weight " $i " " weight : "inactive " $i) }
            else print "bad " $i } }
        END { if (!ended) print "bad no proc/" }'
    }
    for matrix in "$mites" "$source_dir/tests/data/nexus/mixed_continuous_part.nex"; do
      weigh "$matrix" --format tnt -o script.run
      read_tnt script.run > read
      ! grep '^bad' read || fail "$(basename "$matrix"): the script does not read"
      table_weights "$matrix" | awk '{ print NR - 1, $1, $2 }' > table
      awk 'NR == FNR { if ($1 == "weight") { n[$2]++; w[$2] = $3 } next }
           { k = split($3, ok, "|"); good = 0
             for (i = 1; i <= k; i++) good = good || w[$1] == ok[i]
             if ($2 == "continuous" && n[$1] > 0) { print "continuous " $1 " weighed"; bad = 1 }
             if ($2 == "discrete" && (n[$1] != 1 || !good)) {
               print "character " $1 ": " n[$1] " ccode, weight " w[$1] ", the table " $3; bad = 1 } }
           END { exit bad }' read table || fail "$(basename "$matrix"): a ccode is not that of the table"
    done
    grep -q '^quote continuous characters left out' script.run || fail "no quote for the continuous characters"
    echo "passed: every ccode is the weight of the table"
    ;;
  example)
    have_tools phylip || missing_tool phylip "pars on the worked example"
    example=$source_dir/examples/weighting_changes_the_tree.nex
    weigh "$example" --format phylip -o infile
    weigh "$example" --format phylip-weights -o weights
    # Three characters of D = 0 (WD 1, weight 5), two of
    # D = 5 (6 - 2 sqrt 2) / 4 = 3.9645 (WD 4.9645, weight 24.82 -> 25, P).
    [ "$(cat weights)" = 555PP ] || fail "weights $(cat weights), not 555PP"
    # The tree that the unweighted search finds, the three and three together,
    # and the one that weighting favours, quinquefasciata with bicolor.
    printf '2\n%s\n%s\n' '((Melipona_r,Melipona_b,Melipona_m),Melipona_q,Melipona_2,Melipona_s);' \
      '((Melipona_q,(Melipona_2,Melipona_b),Melipona_s),Melipona_r,Melipona_m);' > intree
    # By hand: the first tree takes 1 step in each of the three and 4 in each
    # pair (11; 3 x 5 + 2 x 25 x 4 = 215 weighted), the second 2 and 3 (12;
    # 3 x 5 x 2 + 2 x 25 x 3 = 180).
    run_pars 'Y\n'
    grep -q 'One most parsimonious tree found' outfile || fail "the unweighted search"
    [ "$(awk '/requires a total of/ { print $NF + 0 }' outfile)" = 11 ] || fail "unweighted length"
    run_pars 'U\nY\n'
    [ "$(awk '/requires a total of/ { printf "%s ", $NF + 0 }' outfile)" = "11 12 " ] ||
      fail "unweighted lengths of the two trees"
    awk '$1 == 1 && /<------ best/ { found = 1 } END { exit !found }' outfile || fail "unweighted: tree 1 not best"
    run_pars 'W\nU\nY\n'
    [ "$(awk '/requires a total of/ { printf "%s ", $NF + 0 }' outfile)" = "215 180 " ] ||
      fail "weighted lengths of the two trees"
    awk '$1 == 2 && /<------ best/ { found = 1 } END { exit !found }' outfile || fail "weighted: tree 2 not best"
    echo "passed: weighting makes the second tree the best, 180 against 215"
    ;;
  *)
    fail "unknown group $group"
    ;;
esac
