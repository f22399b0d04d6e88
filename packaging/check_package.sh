#!/usr/bin/env bash
# Checks what a user installs, without root.
#
#   check_package.sh install BUILD SOURCE VERSION
#     cmake --install into a temporary prefix: the installed tree holds the
#     program, its manual page and the example answer files, nothing else but
#     what the companion taxweight-q installs; the installed program gives the
#     expected report of each example.
#   check_package.sh deb BUILD SOURCE VERSION
#     cpack -G DEB into a temporary folder: the control fields, the file list
#     (dpkg-deb -I, -c), and the program extracted with dpkg-deb -x gives the
#     expected report of each example.
#
# Exit status: 0 passed, 1 failed, 77 skipped (no dpkg-deb for the deb check).
set -u

kind=$1 build=$2 source=$3 version=$4
# On a cross build the installed program runs under the emulator in TAXWEIGHT_EMULATOR.
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The companion command installs bin/taxweight-q and its manual page itself;
# it may not be there yet.
is_companion() { [[ $1 == *taxweight-q* ]]; }

# Runs an installed taxweight on every example answer file.
check_examples() {
  local exe=$1 answers name status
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
}

# The files a package of taxweight must hold, relative to its prefix.
expected_files() {
  printf '%s\n' bin/taxweight share/man/man1/taxweight.1 \
    share/doc/taxweight/examples/continuous_survey.answers \
    share/doc/taxweight/examples/discrete_survey.answers
}

# Compares the files of a tree (one relative path a line) with expected_files.
check_file_list() {
  local listing=$1 what=$2 path
  echo "$what holds:"
  sed 's/^/  /' "$listing"
  while IFS= read -r path; do
    grep -qxF "$path" "$listing" || fail "$what lacks $path"
  done < <(expected_files)
  while IFS= read -r path; do
    is_companion "$path" && continue
    expected_files | grep -qxF "$path" || fail "$what holds an unexpected file $path"
  done < "$listing"
  if grep -qxF bin/taxweight-q "$listing" && ! grep -qxF share/man/man1/taxweight-q.1 "$listing"; then
    echo "note: bin/taxweight-q is installed without share/man/man1/taxweight-q.1"
  fi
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
  check_file_list "$work/files" "the install prefix"
  [ -x "$prefix/bin/taxweight" ] || fail "bin/taxweight is not executable"
  cmp -s "$source/doc/taxweight.1" "$prefix/share/man/man1/taxweight.1" ||
    fail "the installed manual page is not doc/taxweight.1"
  check_examples "$prefix/bin/taxweight"
  ;;
deb)
  for tool in dpkg-deb dpkg; do
    command -v "$tool" > /dev/null || { echo "$tool is not installed: skipped"; exit 77; }
  done
  if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack -G DEB"
    exit 1
  fi
  architecture=$(dpkg --print-architecture)
  debs=("$work"/cpack/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made ${#debs[@]} packages, expected one: ${debs[*]}"
    exit 1
  fi
  deb=${debs[0]}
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
  [[ $(field Maintainer) == *'<'*'@'*'>' ]] || fail "Maintainer: $(field Maintainer)"
  [[ $(field Description) == *discrimination* ]] || fail "Description: $(field Description)"

  # The file list: ownership, modes and paths under /usr.
  dpkg-deb -c "$deb" > "$work/contents" || fail "dpkg-deb -c cannot list the package"
  awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | sort > "$work/files"
  check_file_list "$work/files" "the package (under /usr)"
  awk '$2 != "root/root" { print "FAILED: not owned by root: " $0; bad = 1 } END { exit bad }' \
    "$work/contents" || failures=$((failures + 1))
  grep -Eq '^-rwxr-xr-x .* \./usr/bin/taxweight$' "$work/contents" ||
    fail "./usr/bin/taxweight is not -rwxr-xr-x: $(grep ' ./usr/bin/taxweight$' "$work/contents")"
  grep -Eq '^-rw-r--r-- .* \./usr/share/man/man1/taxweight\.1$' "$work/contents" ||
    fail "./usr/share/man/man1/taxweight.1 is not -rw-r--r--"

  # The extracted program and manual page.
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x cannot extract the package"
  cmp -s "$source/doc/taxweight.1" "$work/root/usr/share/man/man1/taxweight.1" ||
    fail "the packaged manual page is not doc/taxweight.1"
  check_examples "$work/root/usr/bin/taxweight"

  # Depends names the package of every shared library a packaged program
  # needs (taxweight itself is linked statically where the toolchain can).
  depends=$(field Depends)
  for program in "$work"/root/usr/bin/*; do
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
  ;;
*)
  echo "usage: $0 install|deb BUILD SOURCE VERSION"
  exit 1
  ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "passed"
