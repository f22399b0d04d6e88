#!/usr/bin/env bash
# Checks what a user installs, without root.
#
#   check_package.sh install BUILD SOURCE VERSION
#     cmake --install of the README build into a temporary prefix: the tree
#     holds the programs, their manual pages, the LICENSE and the examples,
#     nothing else; the installed program gives the expected report of each
#     example, and draws a PNG and a PDF through the installed
#     taxweight-picture (in a build with librsvg).
#   check_package.sh deb PACKAGE_BUILD SOURCE VERSION [CMAKE_OPTION...]
#     configures the packaged build (TAXWEIGHT_PACKAGE=ON, no tests) in
#     PACKAGE_BUILD, builds it and makes its package with cpack -G DEB: the
#     control fields, the file list, the gzipped manual pages and changelog,
#     the copyright file, programs that link the C library dynamically, are
#     hardened and stripped, the expected report of each example from the
#     extracted program, and no error or warning from lintian.
#
# Exit status: 0 passed, 1 failed, 77 skipped (outside CI: no dpkg for the deb
# check; no lintian, once every other check of the package has passed).
set -u
source "$(dirname "$0")/../tests/optional_tool.sh"

kind=$1 build=$2 source=$3 version=$4
shift 4
# On a cross build the installed program runs under the emulator in TAXWEIGHT_EMULATOR.
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Runs an installed taxweight on every example answer file, and weigh on
# every example data file as it is installed ($2, the examples folder).
check_examples() {
  local exe=$1 installed=${2:-} answers name status
  for answers in "$source"/examples/*.answers; do
    name=$(basename "$answers" .answers)
    "${emulator[@]}" "$exe" < "$answers" > "$work/$name.out" 2> "$work/$name.err"
    status=$?
    [ "$status" -eq 0 ] || fail "$exe < examples/$name.answers: exit status $status"
    [ -s "$work/$name.err" ] && fail "$exe < examples/$name.answers wrote to standard error: $(head -2 "$work/$name.err")"
    if sed 's/$/\r/' "$source/examples/$name.expected" | cmp -s - "$work/$name.out"; then
      echo "ok: $exe < examples/$name.answers gives examples/$name.expected"
    else
      fail "$exe < examples/$name.answers differs from examples/$name.expected:"
      sed 's/$/\r/' "$source/examples/$name.expected" | diff - "$work/$name.out" | cat -A | head -20
    fi
  done
  [ -n "$installed" ] || return 0
  local data args
  for data in "$installed"/*.nex "$installed"/*.csv; do
    name=$(basename "${data%.*}")
    args=("$(basename "$data")")
    [ -f "$installed/$name.args" ] && mapfile -t args < "$installed/$name.args"
    (cd "$installed" && "${emulator[@]}" "$exe" weigh "${args[@]}" > "$work/$name.table") ||
      fail "$exe weigh examples/$name: exit status $?"
    if cmp -s "$installed/$name.expected" "$work/$name.table"; then
      echo "ok: $exe weigh ${args[*]} gives examples/$name.expected"
    else
      fail "$exe weigh ${args[*]} differs from examples/$name.expected:"
      diff "$installed/$name.expected" "$work/$name.table" | head -20
    fi
  done
}

# taxweight-picture, which draws the PDF and PNG pictures, relative to the
# prefix: installed by a build that found librsvg, and not on PATH.
picture_program=libexec/taxweight/taxweight-picture

# The files that both an install tree and the package hold, relative to the
# prefix: the programs and the examples with their reports and arithmetic.
common_files() {
  printf '%s\n' bin/taxweight bin/taxweight-q
  [ -e "$build/taxweight-picture" ] && echo "$picture_program"
  local example
  for example in README.md discrete_survey.answers discrete_survey.expected \
                 continuous_survey.answers continuous_survey.expected \
                 meliponini.nex meliponini.expected meliponini.svg \
                 meliponini_specimens.csv meliponini_specimens.expected meliponini_specimens.svg \
                 meliponini_collection.csv meliponini_collection.args \
                 meliponini_collection.expected meliponini_collection.svg; do
    echo "share/doc/taxweight/examples/$example"
  done
}

# An installed taxweight (in PREFIX/bin) draws a PNG and a PDF of an example
# through the taxweight-picture installed beside it, PATH left without it.
check_drawn() {
  local prefix=$1 picture magic
  [ -e "$build/taxweight-picture" ] || return 0
  for picture in chart.png chart.pdf; do
    case $picture in
      *.png) magic=$'\x89PNG' ;;
      *.pdf) magic=%PDF ;;
    esac
    PATH=/usr/bin:/bin "${emulator[@]}" "$prefix/bin/taxweight" weigh -o /dev/null \
      --plot "$work/$picture" "$source/examples/meliponini.nex" 2> "$work/drawn.err" ||
      fail "$prefix/bin/taxweight weigh --plot $picture: exit status $?: $(head -2 "$work/drawn.err")"
    if [ "$(head -c 4 "$work/$picture" 2> /dev/null)" = "$magic" ]; then
      echo "ok: $prefix/bin/taxweight draws $picture through $picture_program"
    else
      fail "$prefix/bin/taxweight weigh --plot $picture did not draw it"
    fi
  done
}

# Compares the files of a tree (one relative path a line) with those expected.
check_file_list() {
  local listing=$1 expected=$2 what=$3 path
  echo "$what holds:"
  sed 's/^/  /' "$listing"
  while IFS= read -r path; do
    grep -qxF "$path" "$listing" || fail "$what lacks $path"
  done < "$expected"
  while IFS= read -r path; do
    grep -qxF "$path" "$expected" || fail "$what holds an unexpected file $path"
  done < "$listing"
}

# A file that gzip -9n made from ORIGINAL: the same contents, no file name
# and no time stamp in the header (flag bit 3 clear, time 0), and the mark of
# the best compression (extra flags 2).
check_gzip_9n() {
  local gz=$1 original=$2 header
  if ! gzip -dc "$gz" 2> /dev/null | cmp -s - "$original"; then
    fail "$gz does not unpack to $original"
    return
  fi
  header=$(od -An -tx1 -N9 "$gz" | tr -d ' \n')
  [[ $header =~ ^1f8b08(..)00000000(..)$ ]] || { fail "$gz: not a gzip file with time 0: $header"; return; }
  (( (0x${BASH_REMATCH[1]} & 0x08) == 0 )) || fail "$gz keeps a file name (made without gzip -n)"
  [ "${BASH_REMATCH[2]}" = 02 ] || fail "$gz was not made with gzip -9 (extra flags ${BASH_REMATCH[2]})"
}

# The copyright file in Debian's machine-readable format, with the notice and
# the terms of LICENSE.
check_copyright() {
  local copyright=$1
  [ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright: the first line is not the Format of the machine-readable format"
  grep -qx 'Files: \*' "$copyright" || fail "copyright: no 'Files: *' paragraph"
  grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
    fail "copyright: the Copyright field is not the notice of LICENSE"
  # The licence text: the lines after its name, one space less, "." empty.
  sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' > "$work/terms"
  sed -n '/^Permission/,$p' "$source/LICENSE" | cmp -s - "$work/terms" ||
    fail "copyright: the Expat terms differ from those of LICENSE"
}

# A packaged program: linked with the dynamic C library but neither the
# dynamic libstdc++ nor libgcc_s, position-independent, its relocations
# read-only from start-up, stack-protected, and stripped.
check_program() {
  local program=$1 name needed before=$failures
  name=$(basename "$program")
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  [[ " $needed" == *" libc.so.6 "* ]] || fail "$name does not link the C library dynamically (NEEDED: $needed)"
  [[ $needed == *libstdc++* || $needed == *libgcc_s* ]] &&
    fail "$name links libstdc++ or libgcc dynamically (NEEDED: $needed)"
  readelf -h "$program" | grep -Eq 'Type:[[:space:]]+DYN' || fail "$name is not position-independent"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations (-z relro)"
  readelf -d "$program" | grep -Eq '\(FLAGS(_1)?\).*(BIND_NOW|\bNOW\b)' || fail "$name binds lazily (no -z now)"
  readelf --dyn-syms -W "$program" | grep -q ' __stack_chk_fail' ||
    fail "$name calls no stack protector check (-fstack-protector-strong)"
  readelf -SW "$program" | grep -Eq '\] \.(symtab|debug_[a-z_]*|comment|note) ' &&
    fail "$name is not stripped of its symbols, debugging sections, .comment and .note"
  [ "$failures" -eq "$before" ] && echo "ok: $name: NEEDED ${needed% }; PIE, relro, now, stack protector, stripped"
}

# The packaged build, configured and built in $build; the package is made
# into $work/cpack, and its path left in $deb.
make_package() {
  if ! { cmake -S "$source" -B "$build" -DTAXWEIGHT_PACKAGE=ON -DBUILD_TESTING=OFF "$@" &&
         cmake --build "$build"; } > "$work/build.log" 2>&1; then
    cat "$work/build.log"
    fail "the packaged build in $build"
    exit 1
  fi
  if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack -G DEB"
    exit 1
  fi
  local debs=("$work"/cpack/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made ${#debs[@]} packages, expected one: ${debs[*]}"
    exit 1
  fi
  deb=${debs[0]}
}

# Lintian on the package: every tag is shown, and an error or a warning fails.
check_lintian() {
  lintian --info --display-info --pedantic --display-experimental "$deb" > "$work/lintian" 2>&1
  local status=$?
  echo "lintian says:"
  sed 's/^/  /' "$work/lintian"
  grep -Eq '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings"
  [ "$status" -eq 0 ] || fail "lintian ended with status $status"
}

case $kind in
install)
  prefix=$work/prefix
  if ! cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install $build --prefix $prefix"
    exit 1
  fi
  (cd "$prefix" && find . -type f | sed 's|^\./||' | sort) > "$work/files"
  { common_files; printf '%s\n' share/man/man1/taxweight.1 share/man/man1/taxweight-q.1 \
                                share/doc/taxweight/LICENSE; } > "$work/expected"
  check_file_list "$work/files" "$work/expected" "the install prefix"
  for page in taxweight.1 taxweight-q.1; do
    cmp -s "$source/doc/$page" "$prefix/share/man/man1/$page" ||
      fail "the installed manual page $page is not doc/$page"
  done
  cmp -s "$source/LICENSE" "$prefix/share/doc/taxweight/LICENSE" || fail "the installed LICENSE is not LICENSE"
  for program in bin/taxweight bin/taxweight-q $(common_files | grep -x "$picture_program"); do
    [ -x "$prefix/$program" ] || fail "$program is not executable"
  done
  check_examples "$prefix/bin/taxweight" "$prefix/share/doc/taxweight/examples"
  check_drawn "$prefix"
  ;;
deb)
  have_tools dpkg dpkg-deb || missing_tool dpkg-deb "the check of the Debian package"
  require_tools gzip od readelf
  make_package "$@"
  architecture=$(dpkg --print-architecture)
  [ "$(basename "$deb")" = "taxweight_${version}_${architecture}.deb" ] ||
    fail "package file $(basename "$deb"), expected taxweight_${version}_${architecture}.deb"

  # The control fields.
  dpkg-deb -I "$deb" > "$work/info" || fail "dpkg-deb -I cannot read the package"
  sed 's/^/  /' "$work/info"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = taxweight ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
  [ "$(field Architecture)" = "$architecture" ] ||
    fail "Architecture: $(field Architecture), expected $architecture"
  [ "$(field Section)" = science ] || fail "Section: $(field Section)"
  [[ $(field Maintainer) == *' <'*'@'*'>' ]] || fail "Maintainer: $(field Maintainer)"
  [[ $(field Maintainer) == *@example.* ]] && fail "Maintainer: $(field Maintainer) is a placeholder"
  [[ $(field Description) == *discrimination* ]] || fail "Description: $(field Description)"

  # The file list: ownership, modes and paths under /usr.
  dpkg-deb -c "$deb" > "$work/contents" || fail "dpkg-deb -c cannot list the package"
  awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | sort > "$work/files"
  { common_files; printf '%s\n' share/man/man1/taxweight.1.gz share/man/man1/taxweight-q.1.gz \
                                share/doc/taxweight/copyright share/doc/taxweight/changelog.gz; } |
    sort > "$work/expected"
  check_file_list "$work/files" "$work/expected" "the package (under /usr)"
  awk '$2 != "root/root" { print "FAILED: not owned by root: " $0; bad = 1 } END { exit bad }' \
    "$work/contents" || failures=$((failures + 1))
  awk -v picture="./usr/$picture_program" '$1 !~ /^d/ &&
         $1 != ($6 ~ /^\.\/usr\/bin\// || $6 == picture ? "-rwxr-xr-x" : "-rw-r--r--") {
         print "FAILED: mode " $1 " of " $6; bad = 1 } END { exit bad }' "$work/contents" ||
    failures=$((failures + 1))

  # The extracted files and programs.
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x cannot extract the package"
  for page in taxweight.1 taxweight-q.1; do
    check_gzip_9n "$work/root/usr/share/man/man1/$page.gz" "$source/doc/$page"
  done
  check_gzip_9n "$work/root/usr/share/doc/taxweight/changelog.gz" "$source/packaging/changelog"
  check_copyright "$work/root/usr/share/doc/taxweight/copyright"
  for program in bin/taxweight bin/taxweight-q $(common_files | grep -x "$picture_program"); do
    check_program "$work/root/usr/$program"
  done
  check_examples "$work/root/usr/bin/taxweight" "$work/root/usr/share/doc/taxweight/examples"
  check_drawn "$work/root/usr"

  # Depends names the package of every shared library a packaged program needs.
  depends=$(field Depends)
  for program in "$work"/root/usr/bin/* $(common_files | grep -x "$picture_program" | sed "s|^|$work/root/usr/|"); do
    for library in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
      # Any package that holds the library (its native or another architecture's).
      found=0
      for package in $(dpkg -S "*/$library" 2>/dev/null | cut -d: -f1 | tr ',' ' '); do
        [[ ", $depends" == *", $package"[\ ,]* || ", $depends" == *", $package" ]] && found=1
      done
      [ "$found" -eq 1 ] ||
        fail "Depends: '$depends' names no package of $library, needed by $(basename "$program")"
    done
  done

  if [ "$failures" -eq 0 ] && ! have_tools lintian; then
    echo "every other check of the package passed"
    missing_tool lintian "the last check of the package"
  fi
  have_tools lintian && check_lintian
  ;;
*)
  echo "usage: $0 install|deb BUILD SOURCE VERSION [CMAKE_OPTION...]"
  exit 1
  ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "passed"
