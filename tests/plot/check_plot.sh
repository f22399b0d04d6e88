#!/usr/bin/env bash
# The picture of a data file's weights, as a browser shows it.
#
#   check_plot.sh TAXWEIGHT PNG_PROBE DATA_FILE [DATA_FILE ...]
#
# For each data file: `taxweight weigh --plot` writes the SVG; it must be
# well-formed XML (xmllint) and self-contained (no script, no link to another
# file or font). Each bar's length must be D times the scale of the chart,
# D as the JSON table gives it. Then headless Chromium renders the SVG to a
# PNG at its own size, and at every bar the picture must show the bar's
# colour inside its end and another colour just past it. The legend must
# name exactly the colours of the bars, each swatch shown in its colour, and
# nothing may be drawn at the right and bottom edges (a text cut there by the
# size of the picture).
# Exit status: 0 passed, 1 failed, 77 skipped (xmllint or Chromium missing;
# never under CI=true).
set -u
taxweight=$1 probe=$2
shift 2
# On a cross build the programs run under the emulator in TAXWEIGHT_EMULATOR.
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../optional_tool.sh"
require_tools xmllint
# The browser: TAXWEIGHT_BROWSER, or Chromium found on the PATH.
browser=${TAXWEIGHT_BROWSER:-}
for name in chromium chromium-browser google-chrome; do
  [ -n "$browser" ] && break
  have_tools "$name" && browser=$name
done
[ -n "$browser" ] || missing_tool chromium "the picture test"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
[ $# -gt 0 ] || { echo "FAILED: no data file to draw"; exit 1; }
fail() { echo "FAILED: $*"; failed=1; }

# The colour "#rrggbb" as "r g b".
rgb() { printf '%d %d %d\n' "0x${1:1:2}" "0x${1:3:2}" "0x${1:5:2}"; }
near() {  # "r g b" "r g b": each channel within 12
  local -a a=($1) b=($2)
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ "${d#-}" -le 12 ] || return 1
  done
}

for data in "$@"; do
  name=$(basename "$data")
  svg=$work/$name.svg
  "${emulator[@]}" "$taxweight" weigh --format json --plot "$svg" "$data" > "$work/$name.json"
  status=$?
  [ "$status" -le 1 ] || { fail "$name: taxweight weigh ended with status $status"; continue; }
  xmllint --noout "$svg" || { fail "$name: the SVG is not well-formed XML"; continue; }
  grep -qiE '<script|href=|@font-face|url\(' "$svg" && fail "$name: the SVG refers to something outside it"

  # The bars, in file order, and the D of each weighed character with a finite D.
  grep -o '<rect class="bar"[^>]*>' "$svg" |
    sed -E 's/.*data-d="([^"]*)" x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)" fill="([^"]*)".*/\1 \2 \3 \4 \5 \6/' \
    > "$work/bars"
  # One key a line in the JSON records: "D": followed by a number or null.
  sed -n 's/^    "D": \([^,]*\),$/\1/p' "$work/$name.json" | grep -v '^null$' > "$work/degrees"
  [ -s "$work/bars" ] || { fail "$name: no bar in the picture"; continue; }
  if [ "$(wc -l < "$work/bars")" != "$(wc -l < "$work/degrees")" ]; then
    fail "$name: $(wc -l < "$work/bars") bars for $(wc -l < "$work/degrees") weighed characters"
    continue
  fi
  paste -d' ' "$work/bars" "$work/degrees" |
    awk '{ if ($4 - $7 * 100 > 0.06 || $7 * 100 - $4 > 0.06) { print "bar " NR ": width " $4 " for D " $7; bad = 1 } } END { exit bad }' ||
    fail "$name: a bar's length is not D times 100 pixels"

  size=$(grep -o '<svg [^>]*' "$svg" | sed -E 's/.* width="([0-9.]+)" height="([0-9.]+)".*/\1 \2/')
  read -r width height <<< "$size"
  width=${width%.*} height=${height%.*}
  sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)  # Chromium will not start as root otherwise
  timeout 60 "$browser" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync "${sandbox[@]}" \
    --user-data-dir="$work/profile" --hide-scrollbars --force-device-scale-factor=1 \
    --window-size="$width,$height" --screenshot="$work/$name.png" "file://$svg" > "$work/browser.log" 2>&1
  [ -s "$work/$name.png" ] || { fail "$name: $browser made no screenshot"; tail -5 "$work/browser.log"; continue; }

  # Three points a bar: just inside its start and its end, and just past its end.
  probes=()
  while read -r d x y w h colour; do
    mid=$(awk -v y="$y" -v h="$h" 'BEGIN { printf "%d", y + h / 2 }')
    for at in "$x + 2" "$x + $w - 2" "$x + $w + 2"; do
      probes+=("$(awk "BEGIN { printf \"%d\", $at }")" "$mid")
    done
  done < "$work/bars"
  "${emulator[@]}" "$probe" "$work/$name.png" "${probes[@]}" > "$work/pixels" || { fail "$name: cannot read the PNG"; continue; }
  read -r png_width png_height < <(head -1 "$work/pixels")
  [ "$png_width" = "$width" ] && [ "$png_height" = "$height" ] ||
    fail "$name: the screenshot is ${png_width}x$png_height, the SVG ${width}x$height"
  tail -n +2 "$work/pixels" > "$work/colours"
  n=0
  while read -r d x y w h colour; do
    want=$(rgb "$colour")
    start=$(sed -n "$((3 * n + 1))p" "$work/colours")
    end=$(sed -n "$((3 * n + 2))p" "$work/colours")
    past=$(sed -n "$((3 * n + 3))p" "$work/colours")
    n=$((n + 1))
    # A bar shorter than 4 pixels has no inside to probe.
    if awk -v w="$w" 'BEGIN { exit !(w >= 4) }'; then
      near "$start" "$want" || fail "$name: bar $n (D $d) does not start in $colour: $start"
      near "$end" "$want" || fail "$name: bar $n (D $d) does not reach its end in $colour: $end"
    fi
    near "$past" "$want" && fail "$name: bar $n (D $d) goes on past its end: $past"
  done < "$work/bars"

  # The legend: one swatch for each colour of the bars, shown in that colour.
  grep -o '<rect class="legend"[^>]*>' "$svg" |
    sed -E 's/.* x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)" fill="([^"]*)".*/\1 \2 \3 \4 \5/' \
    > "$work/legend"
  [ "$(cut -d' ' -f5 "$work/legend" | sort)" = "$(cut -d' ' -f6 "$work/bars" | sort -u)" ] ||
    fail "$name: the legend shows $(cut -d' ' -f5 "$work/legend" | tr '\n' ' ')for bars in $(cut -d' ' -f6 "$work/bars" | sort -u | tr '\n' ' ')"
  probes=()
  while read -r x y w h colour; do
    probes+=("$(awk -v x="$x" -v w="$w" 'BEGIN { printf "%d", x + w / 2 }')"
             "$(awk -v y="$y" -v h="$h" 'BEGIN { printf "%d", y + h / 2 }')")
  done < "$work/legend"
  "${emulator[@]}" "$probe" "$work/$name.png" "${probes[@]}" | tail -n +2 > "$work/swatches"
  n_legend=0
  while read -r x y w h colour; do
    n_legend=$((n_legend + 1))
    near "$(sed -n "${n_legend}p" "$work/swatches")" "$(rgb "$colour")" ||
      fail "$name: legend swatch $n_legend is not drawn in $colour"
  done < "$work/legend"

  # The two outermost columns and rows of pixels stay the white of the background.
  probes=()
  for ((y = 0; y < height; y++)); do probes+=($((width - 1)) "$y" $((width - 2)) "$y"); done
  for ((x = 0; x < width; x++)); do probes+=("$x" $((height - 1)) "$x" $((height - 2))); done
  edge=$("${emulator[@]}" "$probe" "$work/$name.png" "${probes[@]}" | tail -n +2 | grep -cv '^255 255 255$')
  [ "$edge" -eq 0 ] || fail "$name: $edge pixels drawn at the right or bottom edge: something is cut off"

  [ "$failed" -eq 0 ] && echo "ok: $name: $n bars drawn at the length of their D, $n_legend in the legend"
done
exit "$failed"
