#!/usr/bin/env bash
# The files of taxweight weigh, on the real executable: no output over the
# data file or over another output, every output replaced whole or not at
# all, and nothing left behind by a run that fails or is ended by a signal.
#
#   output_safety.sh GROUP TAXWEIGHT SOURCE_DIR
#
# same-file  an output that is the data file (its own name, another spelling,
#            a hard link, a symbolic link, standard output appending to it),
#            that another output names too, or that is standard output while
#            an output goes there: status 2, one line, and the files as they
#            were.
# kept       a run that fails (a data file that cannot be used, a write error
#            on standard output or on a file, a loop of symbolic links,
#            ulimit -f) keeps every old output whole and leaves no temporary
#            file.
# replaced   a run that succeeds replaces each output whole: an old file keeps
#            its mode, a new one gets 0666 less the umask, a symbolic link
#            stays one and its target is replaced (or made, for a dangling
#            link); a name or path as long as the system takes is written
#            (the temporary name is cut short); "-" is standard output, never
#            a file.
# owner      a file replaced by a user who is not its owner becomes that
#            user's, but keeps its group where the user is a member of it,
#            and its mode (run by root only, as another user; else skipped).
# signals    the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGXCPU,
#            SIGUSR1, SIGABRT, ...) while the data file is still coming, and
#            a reader that goes away, remove the temporary files and keep the
#            old outputs; one that the run began ignoring leaves it running;
#            SIGKILL can leave a temporary file, under its recognisable name,
#            and the old output whole.
#
# The data file is the specimen table of examples/ (meliponini_specimens.csv)
# and its hand-checked table (meliponini_specimens.expected). On a cross
# build the program runs under the emulator in TAXWEIGHT_EMULATOR.
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u
group=$1 exe=$2 source_dir=$3
. "$(dirname "${BASH_SOURCE[0]}")/support/big_table.sh"
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
run=("${emulator[@]}" "$exe")
work=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

cd "$work" || exit 1
cp "$source_dir/examples/meliponini_specimens.csv" data.csv
cp data.csv pristine.csv
expected_table=$source_dir/examples/meliponini_specimens.expected
printf 'old table\n' > old.table
printf 'old picture\n' > old.svg
printf 'old answers\n' > old.answers

# Puts the old outputs in place again: table.txt, chart.svg, answers.txt.
old_outputs() {
  cp old.table table.txt
  cp old.svg chart.svg
  cp old.answers answers.txt
}

# The run just made ended with `status` (set after it) STATUS, and gave exactly
# the one line LINE on standard error.
expect_run() {  # description STATUS LINE
  if [ "$status" != "$2" ]; then
    fail "$1: exit status $status, expected $2"
  elif [ "$(cat err)" != "$3" ]; then
    fail "$1: standard error is not '$3':"
    cat err
  else
    ok "$1"
  fi
}

# Each FILE holds what it held before the run (its copy in old.NAME or pristine.csv).
expect_unchanged() {  # description file...
  local description=$1 file
  shift
  for file in "$@"; do
    case $file in
      data.csv) cmp -s pristine.csv data.csv || fail "$description: the data file changed" ;;
      table.txt) cmp -s old.table table.txt || fail "$description: table.txt changed" ;;
      chart.svg) cmp -s old.svg chart.svg || fail "$description: chart.svg changed" ;;
      answers.txt) cmp -s old.answers answers.txt || fail "$description: answers.txt changed" ;;
    esac
  done
}

# No temporary file of a run is left in FOLDER.
expect_no_temporary() {  # description folder
  local left
  left=$(find "$2" -maxdepth 1 -name '.*.taxweight-*' | head -3)
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

usage() { echo "taxweight: $1; see taxweight --help"; }

case $group in
same-file)
  for option in -o --plot --answers; do
    "${run[@]}" weigh "$option" data.csv data.csv > out 2> err
    status=$?
    expect_run "$option data.csv data.csv" 2 \
      "$(usage "$option data.csv would write over the data file data.csv")"
    expect_unchanged "$option data.csv" data.csv
  done
  mkdir sub
  ln data.csv hard.csv
  ln -s data.csv soft.csv
  for name in ./data.csv sub/../data.csv "$work/data.csv" hard.csv soft.csv; do
    "${run[@]}" weigh --plot "$name" data.csv > out 2> err
    status=$?
    expect_run "--plot $name (the data file) data.csv" 2 \
      "$(usage "--plot $name would write over the data file data.csv")"
    expect_unchanged "--plot $name" data.csv
  done
  "${run[@]}" weigh -o data.csv - < data.csv > out 2> err
  status=$?
  expect_run "-o data.csv - < data.csv" 2 \
    "$(usage "-o data.csv would write over the data file standard input")"
  "${run[@]}" weigh data.csv >> data.csv 2> err
  status=$?
  expect_run "weigh data.csv >> data.csv" 2 "$(usage "standard output is the data file data.csv")"
  expect_unchanged ">> data.csv" data.csv

  old_outputs
  ln -s chart.svg chart-link.svg
  ln answers.txt answers-link.txt
  ln -s fresh.txt fresh-link.txt  # to a file that the run would create
  # The options, and the two outputs named as the table, the picture and the
  # answers come in a run.
  for pair in "-o table.txt --plot table.txt|-o table.txt and --plot table.txt" \
              "--plot new.svg --answers ./new.svg|--plot new.svg and --answers ./new.svg" \
              "--plot chart-link.svg -o chart.svg|-o chart.svg and --plot chart-link.svg" \
              "--answers answers-link.txt --plot answers.txt|--plot answers.txt and --answers answers-link.txt" \
              "--plot fresh-link.txt -o fresh.txt|-o fresh.txt and --plot fresh-link.txt"; do
    read -ra options <<< "${pair%|*}"
    "${run[@]}" weigh "${options[@]}" data.csv > out 2> err
    status=$?
    expect_run "two outputs, one file: ${pair%|*}" 2 "$(usage "${pair#*|} are the same file")"
    expect_unchanged "$pair" table.txt chart.svg answers.txt
    [ -s out ] && fail "$pair: something on standard output"
  done
  [ -e new.svg ] && fail "a refused run created new.svg"
  [ -e fresh.txt ] && fail "a refused run created fresh.txt"
  [ -L fresh-link.txt ] || fail "a refused run replaced the link fresh-link.txt"

  # Standard output on a file that an output names too: that file, put in
  # place after the run, would take the place of what standard output got.
  "${run[@]}" weigh --plot chart.svg data.csv > chart.svg 2> err
  status=$?
  expect_run "--plot chart.svg > chart.svg" 2 \
    "$(usage "standard output is --plot chart.svg: the picture would replace the table")"
  [ -s chart.svg ] && fail "--plot chart.svg > chart.svg: something written"
  for case in "--answers answers.txt|answers.txt|--answers answers.txt: the answers would replace the table" \
              "-o table.txt --plot -|table.txt|-o table.txt: the table would replace the picture" \
              "-o table.txt --answers -|table.txt|-o table.txt: the table would replace the answers" \
              "--plot chart-link.svg|chart.svg|--plot chart-link.svg: the picture would replace the table" \
              "--plot - -o answers-link.txt|answers.txt|-o answers-link.txt: the table would replace the picture"; do
    old_outputs
    IFS='|' read -r arguments file message <<< "$case"
    read -ra options <<< "$arguments"
    "${run[@]}" weigh "${options[@]}" data.csv >> "$file" 2> err
    status=$?
    expect_run "$arguments data.csv >> $file" 2 "$(usage "standard output is $message")"
    expect_unchanged "$arguments >> $file" table.txt chart.svg answers.txt
  done
  expect_no_temporary "refused runs" .
  ;;

kept)
  old_outputs
  printf 'species,colour\nApis,red\nBombus\n' > bad.csv  # a row of one field under two
  "${run[@]}" weigh -o table.txt --plot chart.svg --answers answers.txt bad.csv > out 2> err
  status=$?
  expect_run "a data file that cannot be used" 2 "taxweight: bad.csv:3: 1 field where the header has 2"
  expect_unchanged "bad data file" table.txt chart.svg answers.txt
  expect_no_temporary "bad data file" .

  "${run[@]}" weigh --plot chart.svg --answers answers.txt data.csv > /dev/full 2> err
  status=$?
  expect_run "the table to a full standard output" 2 "taxweight: write error: No space left on device"
  expect_unchanged "> /dev/full" chart.svg answers.txt
  expect_no_temporary "> /dev/full" .

  "${run[@]}" weigh -o /dev/full --plot chart.svg data.csv > out 2> err
  status=$?
  expect_run "-o /dev/full" 2 "taxweight: /dev/full: cannot write the table: No space left on device"
  expect_unchanged "-o /dev/full" chart.svg
  [ -c /dev/full ] || fail "-o /dev/full: /dev/full is no longer a device"
  expect_no_temporary "-o /dev/full" .

  "${run[@]}" weigh -o table.txt --plot no_such_folder/chart.svg data.csv > out 2> err
  status=$?
  expect_run "--plot into a missing folder" 2 \
    "taxweight: no_such_folder/chart.svg: cannot write the picture: No such file or directory"
  expect_unchanged "--plot into a missing folder" table.txt

  name=$(head -c $(($(getconf NAME_MAX .) + 1)) /dev/zero | tr '\0' n)
  "${run[@]}" weigh -o "$name" --plot chart.svg data.csv > out 2> err
  status=$?
  expect_run "-o a name longer than the folder takes" 2 \
    "taxweight: $name: cannot write the table: File name too long"
  expect_unchanged "-o a name longer than the folder takes" chart.svg

  mkdir sub_folder
  "${run[@]}" weigh --plot chart.svg --answers sub_folder data.csv > out 2> err
  status=$?
  expect_run "--answers naming a folder" 2 "taxweight: sub_folder: cannot write the answers: Is a directory"
  expect_unchanged "--answers naming a folder" chart.svg

  # A loop of symbolic links leads to no file: none is made in its place.
  ln -s loop-b.svg loop-a.svg
  ln -s loop-a.svg loop-b.svg
  "${run[@]}" weigh -o table.txt --plot loop-a.svg data.csv > out 2> err
  status=$?
  expect_run "--plot on a loop of symbolic links" 2 \
    "taxweight: loop-a.svg: cannot write the picture: Too many levels of symbolic links"
  [ -L loop-a.svg ] && [ -L loop-b.svg ] || fail "--plot loop-a.svg: a link of the loop was replaced"
  expect_unchanged "--plot on a loop of symbolic links" table.txt
  expect_no_temporary "--plot on a loop of symbolic links" .

  # The table of the example is 522 bytes: under a limit of 1024 bytes the
  # picture, of about 11,000, cannot be written.
  old_outputs
  (ulimit -f 1; "${run[@]}" weigh -o table.txt --plot chart.svg data.csv > out 2> err)
  status=$?
  expect_run "ulimit -f 1" 2 "taxweight: chart.svg: cannot write the picture: File too large"
  expect_unchanged "ulimit -f 1" table.txt chart.svg
  expect_no_temporary "ulimit -f 1" .

  # The files are written before standard output: a picture that cannot be
  # written leaves standard output empty, as it leaves the old files.
  (ulimit -f 1; "${run[@]}" weigh --plot chart.svg data.csv > out 2> err)
  status=$?
  expect_run "ulimit -f 1, the table to standard output" 2 \
    "taxweight: chart.svg: cannot write the picture: File too large"
  [ -s out ] && fail "ulimit -f 1: the table reached standard output"
  expect_unchanged "ulimit -f 1, the table to standard output" chart.svg
  expect_no_temporary "ulimit -f 1, the table to standard output" .
  ;;

replaced)
  old_outputs
  chmod 604 table.txt
  "${run[@]}" weigh -o table.txt --plot chart.svg --answers answers.txt data.csv > out 2> err
  status=$?
  expect_run "three outputs" 0 ""
  cmp -s "$expected_table" table.txt || fail "-o table.txt: not the table of the example"
  [ -s out ] && fail "-o table.txt: something on standard output"
  [ "$(stat -c %a table.txt)" = 604 ] || fail "table.txt: mode $(stat -c %a table.txt), kept 604 expected"
  grep -q '^<svg ' chart.svg || fail "chart.svg is no picture"
  [ "$(head -1 answers.txt)" = 2 ] || fail "answers.txt does not begin with the continuous mode, 2"
  expect_no_temporary "three outputs" .

  for mask in 022 027 002; do
    rm -f new.txt
    (umask "$mask"; "${run[@]}" weigh -o new.txt data.csv > out 2> err)
    status=$?
    expect_run "a new file under umask $mask" 0 ""
    mode=$(printf '%o' $((0666 & ~8#$mask)))
    [ "$(stat -c %a new.txt)" = "$mode" ] || fail "umask $mask: mode $(stat -c %a new.txt), not $mode"
  done

  mkdir real
  cp old.svg real/chart.svg
  ln -s real/chart.svg link.svg
  "${run[@]}" weigh -o table.txt --plot link.svg data.csv > out 2> err
  status=$?
  expect_run "--plot through a symbolic link" 0 ""
  [ -L link.svg ] || fail "--plot link.svg: the link was replaced by a file"
  cmp -s chart.svg real/chart.svg || fail "--plot link.svg: its target is not the new picture"
  expect_no_temporary "--plot through a symbolic link" real

  # A dangling link is written through, as the shell's > does: its target is
  # made, the link stays, and the temporary file is beside the target. A
  # relative target is taken from the link's folder.
  ln -s new.svg real/dangling.svg
  ln -s ../made.svg real/up.svg
  for case in "real/dangling.svg|real/new.svg" "real/up.svg|made.svg" "dangling-abs.svg|$work/real/abs.svg"; do
    IFS='|' read -r link made <<< "$case"
    [ -L "$link" ] || ln -s "$made" "$link"
    "${run[@]}" weigh -o table.txt --plot "$link" data.csv > out 2> err
    status=$?
    expect_run "--plot $link, a dangling link to $made" 0 ""
    [ -L "$link" ] || fail "--plot $link: the link was replaced by a file"
    cmp -s chart.svg "$made" || fail "--plot $link: $made is not the picture"
  done
  expect_no_temporary "--plot through a dangling link" real
  expect_no_temporary "--plot through a dangling link" .

  # Names up to the longest that the folder takes: the temporary file's name,
  # 18 bytes longer, is cut short to fit.
  longest=$(getconf NAME_MAX .)
  accents=$(for ((i = 0; i < longest / 2; i++)); do printf '\303\251'; done)
  for name in "$(head -c $((longest - 17)) /dev/zero | tr '\0' n)" \
              "$(head -c "$longest" /dev/zero | tr '\0' n)" "$accents"; do
    "${run[@]}" weigh -o "$name" data.csv > out 2> err
    status=$?
    expect_run "-o a name of ${#name} characters, $(printf %s "$name" | wc -c) bytes" 0 ""
    cmp -s "$expected_table" "$name" || fail "-o a name of ${#name} characters: not the table"
    rm -f "$name"
  done
  expect_no_temporary "long names" .
  # A path a few bytes short of the longest the system takes: the temporary
  # file's path would be too long, and its name is cut shorter still.
  path_max=$(getconf PATH_MAX /)
  deep=$work
  while [ "${#deep}" -lt $((path_max - 200)) ]; do deep=$deep/$(head -c 100 /dev/zero | tr '\0' d); done
  mkdir -p "$deep"
  name=$(head -c $((path_max - 7 - ${#deep})) /dev/zero | tr '\0' n)
  (cd "$deep" && "${run[@]}" weigh -o "$name" "$work/data.csv" > "$work/out" 2> "$work/err")
  status=$?
  expect_run "-o a path of $((${#deep} + 1 + ${#name})) bytes" 0 ""
  cmp -s "$expected_table" "$deep/$name" || fail "-o a path of $((${#deep} + 1 + ${#name})) bytes: not the table"
  expect_no_temporary "a long path" "$deep"

  "${run[@]}" weigh -o table2.txt --plot - data.csv > out 2> err
  status=$?
  expect_run "--plot -" 0 ""
  cmp -s chart.svg out || fail "--plot -: standard output is not the picture"
  cmp -s "$expected_table" table2.txt || fail "--plot - -o table2.txt: not the table"
  "${run[@]}" weigh --output table3.txt --answers - data.csv > out 2> err
  status=$?
  expect_run "--answers -" 0 ""
  cmp -s answers.txt out || fail "--answers -: standard output is not the answers"
  "${run[@]}" weigh -o - data.csv > out 2> err
  status=$?
  expect_run "-o -" 0 ""
  cmp -s "$expected_table" out || fail "-o -: standard output is not the table"
  [ -e ./- ] && fail "a file named - was created"
  # A device or a pipe is written in place, under the name given.
  "${run[@]}" weigh -o /dev/stdout data.csv 2> err | cat > out
  status=${PIPESTATUS[0]}
  expect_run "-o /dev/stdout, a pipe" 0 ""
  cmp -s "$expected_table" out || fail "-o /dev/stdout: the pipe did not get the table"
  ;;

signals)
  sigpipe=$((128 + $(kill -l PIPE))) sigkill=$((128 + $(kill -l KILL)))
  mkfifo fifo
  # Signals that dump core end the run as the others do, without a core file.
  ulimit -c 0
  # A run whose data file never ends: the temporary files are made, and the
  # run waits for its data. Sends SIGNAL once they are there; first IGNORED,
  # if given, which the run was started ignoring and so must go on.
  interrupted_run() {  # signal [ignored]
    local ignored=${2:-}
    sleep 60 > fifo &
    holder=$!
    # With job control the run does not ignore SIGINT, as a shell's
    # background command otherwise does: as on a terminal, for Ctrl-C.
    set -m
    if [ -n "$ignored" ]; then
      (trap '' "$ignored"; exec "${run[@]}" weigh -o table.txt --plot chart.svg fifo > out 2> err) &
    else
      "${run[@]}" weigh -o table.txt --plot chart.svg fifo > out 2> err &
    fi
    local pid=$! tries
    set +m
    for ((tries = 0; tries < 400; tries++)); do
      [ "$(find . -maxdepth 1 -name '.*.taxweight-*' | wc -l)" -ge 2 ] && break
      sleep 0.05
    done
    [ "$tries" -lt 400 ] || fail "$1: no temporary files while the data is awaited"
    if [ -n "$ignored" ]; then
      kill -s "$ignored" "$pid"
      sleep 0.2
      kill -0 "$pid" 2> /dev/null || fail "SIG$ignored, ignored when the run began, ended it"
    fi
    kill -s "$1" "$pid"
    { wait "$pid"; } 2> /dev/null  # without the shell's note of the signal
    local status=$?
    kill "$holder" 2> /dev/null
    wait "$holder" 2> /dev/null
    holder=
    return "$status"
  }
  # From the terminal, the system, a batch system's limits (SIGXCPU at
  # ulimit -t), other programs, an abort. Under a processor's emulator the
  # signals that dump core are reported by the emulator itself on standard
  # error, and the real-time ones are its own: those run natively only.
  signals=(INT TERM HUP QUIT XCPU USR1 USR2 ALRM VTALRM PROF ABRT RTMIN)
  if [ ${#emulator[@]} -gt 0 ]; then
    signals=(INT TERM HUP XCPU USR1 USR2 ALRM VTALRM PROF)
    echo "under ${emulator[0]}: SIGQUIT, SIGABRT and SIGRTMIN are left to the native builds"
  fi
  for signal in "${signals[@]}"; do
    old_outputs
    interrupted_run "$signal"
    status=$?
    expected_status=$((128 + $(kill -l "$signal")))
    expect_run "SIG$signal while the data file is read" "$expected_status" ""
    expect_unchanged "SIG$signal" table.txt chart.svg
    expect_no_temporary "SIG$signal" .
    find . -maxdepth 1 -name '.*.taxweight-*' -delete  # for the next run
  done
  for ignored in HUP USR1; do
    old_outputs
    interrupted_run TERM "$ignored"
    status=$?
    expect_run "SIG$ignored ignored from the start, then SIGTERM" "$((128 + $(kill -l TERM)))" ""
    expect_unchanged "SIG$ignored ignored" table.txt chart.svg
    expect_no_temporary "SIG$ignored ignored" .
    find . -maxdepth 1 -name '.*.taxweight-*' -delete  # for the next run
  done

  old_outputs
  interrupted_run KILL
  status=$?
  expect_run "SIGKILL while the data file is read" "$sigkill" ""
  expect_unchanged "SIGKILL" table.txt chart.svg
  left=$(find . -maxdepth 1 -name '.*.taxweight-*' -printf '%f\n' | sort | sed 's/-[^-]*$//' | tr '\n' ' ')
  [ "$left" = ".chart.svg.taxweight .table.txt.taxweight " ] ||
    fail "SIGKILL: the files left are not the two temporary ones: $left"
  find . -maxdepth 1 -name '.*.taxweight-*' -delete

  # A table of weights of 2,000 characters, more than a pipe holds.
  big_table > big.csv
  old_outputs
  "${run[@]}" weigh --plot chart.svg --answers answers.txt big.csv 2> err | head -c 1 > /dev/null
  status=${PIPESTATUS[0]}
  expect_run "a reader that goes away (| head -c 1)" "$sigpipe" ""
  expect_unchanged "| head -c 1" chart.svg answers.txt
  expect_no_temporary "| head -c 1" .
  ;;

owner)
  # Another user, who is not root, replaces the files: a stranger's uid and
  # gids, with no entry in the user database, that root takes with setpriv.
  writer=54321 team=54322
  if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null; then
    echo "skipped: only root can run taxweight as another user here (with setpriv)"
    exit 77
  fi
  as_writer=(setpriv --reuid "$writer" --regid "$writer" --groups "$team" --)
  if ! "${as_writer[@]}" "${run[@]}" --version > /dev/null 2>&1; then
    echo "skipped: taxweight cannot be run as user $writer (setpriv refused, or the build is out of reach)"
    exit 77
  fi
  chmod 711 "$work"
  mkdir shared
  chown "$writer" shared
  # The old file's owner and group, its mode, and the owner and group of the
  # new file: root's group-writable file gets the writer as owner but keeps
  # its group, of which the writer is a member; another group than the
  # writer's cannot be kept.
  for case in "0:$team 660 $writer:$team" "0:0 666 $writer:$writer"; do
    read -r old mode new <<< "$case"
    cp old.table shared/table.txt
    chown "$old" shared/table.txt
    chmod "$mode" shared/table.txt
    "${as_writer[@]}" "${run[@]}" weigh -o shared/table.txt data.csv > out 2> err
    status=$?
    expect_run "$old $mode, replaced by $writer" 0 ""
    cmp -s "$expected_table" shared/table.txt || fail "$old $mode: not the table of the example"
    [ "$(stat -c %u:%g shared/table.txt)" = "$new" ] ||
      fail "$old $mode: owned by $(stat -c %u:%g shared/table.txt), $new expected"
    [ "$(stat -c %a shared/table.txt)" = "$mode" ] ||
      fail "$old $mode: mode $(stat -c %a shared/table.txt), kept $mode expected"
  done
  expect_no_temporary "replaced by another user" shared
  ;;

*)
  echo "unknown group $group"
  exit 1
  ;;
esac
[ "$failed" -eq 0 ] && echo "passed"
exit "$failed"
