# Sourced by the tests of the streams and the files: a table of 2,000
# discrete characters of three species on standard output, whose table of
# weights (about 170 KB) is more than a pipe holds.
big_table() {
  printf 'species'
  for ((c = 1; c <= 2000; c++)); do printf ',character %d' "$c"; done
  printf '\n'
  for species in Apis Bombus Melipona; do
    printf '%s' "$species"
    for ((c = 1; c <= 2000; c++)); do printf ',s%d' $(((c + ${#species}) % 3)); done
    printf '\n'
  done
}

# A specimen table of SPECIES species of SPECIMENS rows each and CHARACTERS
# measured characters on standard output, the same bytes every time: with
# --pairs its many species make a table of weights of many pairs, and its
# rows are split in several pieces of lines.
specimen_table() {  # SPECIES SPECIMENS CHARACTERS
  awk -v species="$1" -v specimens="$2" -v characters="$3" 'BEGIN {
    printf "species"
    for (c = 1; c <= characters; c++) printf ",length %d", c
    printf "\n"
    for (s = 1; s <= species; s++) {
      for (r = 1; r <= specimens; r++) {
        printf "Species %d", s
        for (c = 1; c <= characters; c++) printf ",%.2f", s * 0.37 + ((s * 7 + r * 13 + c * 29) % 50) / 100
        printf "\n"
      }
    }
  }'
}
