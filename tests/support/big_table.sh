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
