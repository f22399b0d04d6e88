#!/usr/bin/env bash
# The picture of weigh --plot in each of its formats, chosen by the file's
# extension.
#
#   check_formats.sh drawn TAXWEIGHT PNG_PROBE DATA_FILE [DATA_FILE ...]
#   check_formats.sh svg-only TAXWEIGHT DATA_FILE
#
# drawn     for each data file, the PDF rendered by pdftoppm at 96 dpi and
#           the PNG as it is must have the size of the SVG, and show every
#           bar of the SVG in its colour up to its end and not past it; the
#           extension in capitals chooses the same format; another extension
#           is refused, and so is a PDF or PNG to standard output
#           (which is SVG); a PDF and a PNG replace an old file whole, and
#           a run that fails keeps the old one and leaves no temporary file;
#           so does a run whose taxweight-picture is missing, fails, draws
#           nothing or is killed, saying why (a copy of taxweight alone in a
#           folder, PATH without the build folder).
# svg-only  a build without librsvg refuses a PDF or PNG, saying so, and
#           writes nothing.
# Exit status: 0 passed, 1 failed, 77 skipped (pdftoppm missing; never
# under CI=true).
set -u
mode=$1 taxweight=$2
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
run=("${emulator[@]}" "$taxweight")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../optional_tool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The run just made ended with STATUS and said exactly LINE on standard error.
expect() {  # description STATUS LINE
  if [ "$status" != "$2" ] || [ "$(cat "$work/err")" != "$3" ]; then
    fail "$1: status $status, standard error: $(cat "$work/err") (expected $2: $3)"
  fi
}

if [ "$mode" = svg-only ]; then
  data=$3
  for name in chart.png chart.pdf; do
    "${run[@]}" weigh -o "$work/table.txt" --plot "$work/$name" "$data" > /dev/null 2> "$work/err"
    status=$?
    expect "--plot $name" 2 "taxweight: $work/$name: this build of taxweight has no PDF or PNG pictures (it was built without librsvg): name the picture .svg"
    [ -e "$work/$name" ] || [ -e "$work/table.txt" ] && fail "--plot $name: a file was written"
  done
  exit "$failed"
fi

probe=$3
shift 3
require_tools pdftoppm
[ $# -gt 0 ] || { echo "FAILED: no data file to draw"; exit 1; }

rgb() { printf '%d %d %d\n' "0x${1:1:2}" "0x${1:3:2}" "0x${1:5:2}"; }
near() {  # "r g b" "r g b": each channel within 12
  local -a a=($1) b=($2)
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ "${d#-}" -le 12 ] || return 1
  done
}

# The PNG must be the SVG's size and draw each bar of the SVG (the file
# "bars": x y width height colour) in its colour inside its two ends and
# not just past its end.
check_png() {  # description PNG WIDTH HEIGHT
  local what=$1 png=$2 probes=() x y w h colour mid
  while read -r x y w h colour; do
    mid=$(awk -v y="$y" -v h="$h" 'BEGIN { printf "%d", y + h / 2 }')
    for at in "$x + 2" "$x + $w - 2" "$x + $w + 2"; do
      probes+=("$(awk "BEGIN { printf \"%d\", $at }")" "$mid")
    done
  done < "$work/bars"
  "${emulator[@]}" "$probe" "$png" "${probes[@]}" > "$work/pixels" ||
    { fail "$what: cannot read the PNG"; return; }
  [ "$(head -1 "$work/pixels")" = "$3 $4" ] ||
    fail "$what: the picture is $(head -1 "$work/pixels"), the SVG $3 $4"
  local n=0 start end past want
  while read -r x y w h colour; do
    want=$(rgb "$colour")
    start=$(sed -n "$((3 * n + 2))p" "$work/pixels")
    end=$(sed -n "$((3 * n + 3))p" "$work/pixels")
    past=$(sed -n "$((3 * n + 4))p" "$work/pixels")
    n=$((n + 1))
    if awk -v w="$w" 'BEGIN { exit !(w >= 4) }'; then
      near "$start" "$want" || fail "$what: bar $n does not start in $colour: $start"
      near "$end" "$want" || fail "$what: bar $n does not reach its end in $colour: $end"
    fi
    near "$past" "$want" && fail "$what: bar $n goes on past its end: $past"
  done < "$work/bars"
}

for data in "$@"; do
  name=$(basename "$data")
  "${run[@]}" weigh -o /dev/null --plot "$work/$name.svg" "$data" 2> /dev/null
  status=$?
  [ "$status" -le 1 ] || { fail "$name: the SVG: status $status"; continue; }
  grep -o '<rect class="bar"[^>]*>' "$work/$name.svg" |
    sed -E 's/.* x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)" fill="([^"]*)".*/\1 \2 \3 \4 \5/' \
    > "$work/bars"
  [ -s "$work/bars" ] || { fail "$name: no bar in the SVG"; continue; }
  read -r width height < <(grep -o '<svg [^>]*' "$work/$name.svg" |
    sed -E 's/.* width="([0-9.]+)" height="([0-9.]+)".*/\1 \2/' |
    awk '{ printf "%d %d\n", $1 == int($1) ? $1 : int($1) + 1, $2 == int($2) ? $2 : int($2) + 1 }')
  for picture in chart.png chart.PNG; do
    rm -f "$work/$picture"
    "${run[@]}" weigh -o /dev/null --plot "$work/$picture" "$data" 2> "$work/err"
    status=$?
    [ "$status" -le 1 ] || { fail "$name: --plot $picture: status $status: $(cat "$work/err")"; continue; }
    check_png "$name, $picture" "$work/$picture" "$width" "$height"
  done
  for picture in chart.pdf chart.Pdf; do
    rm -f "$work/$picture" "$work/page.png"
    "${run[@]}" weigh -o /dev/null --plot "$work/$picture" "$data" 2> "$work/err"
    status=$?
    [ "$status" -le 1 ] || { fail "$name: --plot $picture: status $status: $(cat "$work/err")"; continue; }
    pdftoppm -r 96 -singlefile -png "$work/$picture" "$work/page" ||
      { fail "$name: pdftoppm cannot read $picture"; continue; }
    check_png "$name, $picture rendered by pdftoppm" "$work/page.png" "$width" "$height"
  done
  # Vectors: the text of the picture is text in the PDF, not pixels.
  have_tools pdftotext && { pdftotext "$work/chart.pdf" - | grep -qF "$name" ||
    fail "$name: the PDF has no text with the title $name"; }
  [ "$failed" -eq 0 ] && echo "ok: $name: the PNG and the PDF draw the $(wc -l < "$work/bars") bars of the SVG"
done

data=$1
cd "$work" || exit 1
for picture in chart.txt chart.svgz chart; do
  "${run[@]}" weigh -o table.txt --plot "$picture" "$data" > /dev/null 2> err
  status=$?
  expect "--plot $picture" 2 "taxweight: --plot $picture: the picture's name ends in .svg, .pdf or .png, which choose its format; see taxweight --help"
  [ -e "$picture" ] || [ -e table.txt ] && fail "--plot $picture: a file was written"
done
# Standard output is SVG, whatever the table's name.
"${run[@]}" weigh -o table.png --plot - "$data" > out.svg 2> err
status=$?
[ "$status" -le 1 ] && [ "$(head -c 5 out.svg)" = "<?xml" ] ||
  fail "--plot -: standard output is not the SVG"

# Replaced whole: an old file (kept as a link's target) becomes the new
# picture; a run that fails keeps it, and no temporary file is left.
printf 'old picture\n' > old
printf 'species,colour\nApis,red\nBombus\n' > bad.csv  # a row of one field under two
for picture in chart.png chart.pdf; do
  cp old "$picture"
  ln -sf "$picture" "link-$picture"
  "${run[@]}" weigh -o /dev/null --plot "link-$picture" "$data" 2> err
  status=$?
  [ "$status" -le 1 ] || fail "--plot link-$picture: status $status: $(cat err)"
  [ -L "link-$picture" ] || fail "--plot link-$picture: the link was replaced"
  case $picture in
    *.png) magic=$'\x89PNG' ;;
    *.pdf) magic=%PDF ;;
  esac
  [ "$(head -c 4 "$picture")" = "$magic" ] || fail "--plot $picture: the old file is not replaced by the picture"
  grep -q 'old picture' "$picture" && fail "--plot $picture: the old content is still there"
  cp old "$picture"
  "${run[@]}" weigh -o /dev/null --plot "$picture" bad.csv 2> err
  status=$?
  [ "$status" = 2 ] || fail "--plot $picture with a data file that cannot be used: status $status"
  cmp -s old "$picture" || fail "--plot $picture: a run that fails changed the old picture"
  (ulimit -f 1; "${run[@]}" weigh -o /dev/null --plot "$picture" "$data" 2> err)
  status=$?
  expect "--plot $picture under ulimit -f 1" 2 "taxweight: $picture: cannot write the picture: File too large"
  cmp -s old "$picture" || fail "--plot $picture: a picture too large for the disk changed the old one"
  left=$(find . -maxdepth 1 -name '.*.taxweight-*' | head -3)
  [ -z "$left" ] || fail "--plot $picture: temporary files left: $left"
done

# taxweight-picture missing, failing (without reading the SVG), drawing
# nothing, or killed midway: status 2 and why, the old picture kept.
mkdir alone
cp "$taxweight" alone/taxweight
cp old chart.pdf
while IFS='|' read -r fake said; do
  rm -f alone/taxweight-picture
  if [ "$fake" != missing ]; then
    printf '#!/bin/sh\n%s\n' "$fake" > alone/taxweight-picture
    chmod +x alone/taxweight-picture
  fi
  PATH=/usr/bin:/bin "${emulator[@]}" alone/taxweight weigh -o /dev/null --plot chart.pdf "$data" 2> err
  status=$?
  expect "--plot chart.pdf, taxweight-picture $fake" 2 "taxweight: chart.pdf: $said"
  cmp -s old chart.pdf || fail "--plot chart.pdf, taxweight-picture $fake: the old picture changed"
  left=$(find . -maxdepth 1 -name '.*.taxweight-*' | head -3)
  [ -z "$left" ] || fail "--plot chart.pdf, taxweight-picture $fake: temporary files left: $left"
done <<'CASES'
missing|this installation of taxweight has no PDF or PNG pictures (taxweight-picture is missing): name the picture .svg
echo 'taxweight-picture: cannot draw this' >&2; exit 2|cannot draw the picture: taxweight-picture: cannot draw this
exit 3|cannot draw the picture: taxweight-picture ended with status 3
cat > /dev/null|cannot draw the picture: taxweight-picture wrote nothing
printf %%PDF-1.5; kill -9 $$|cannot draw the picture: taxweight-picture was ended by signal 9 (Killed)
CASES
exit "$failed"
