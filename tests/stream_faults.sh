#!/usr/bin/env bash
# Faults of the byte streams and of the process limits, on the real executable:
# the dialogue and taxweight weigh.
#
#   stream_faults.sh GROUP TAXWEIGHT [REASON_TO_SKIP]
#
# closed              standard output closed or full is a failure: the dialogue
#                     still reads all its answers, and both end with status 2
#                     and the one line "taxweight: write error: REASON"; a
#                     reader that goes away ends the run as it ends cat, by
#                     SIGPIPE, with nothing on standard error; a closed or
#                     unreadable standard input is the end of input (status 2,
#                     "End of file").
# non-blocking        standard input or output left non-blocking, with a slow
#                     peer: every answer is read and every byte of the report
#                     written, status 0 (the waits are poll's, not the end).
# file-size-limit     over `ulimit -f` the writes fail, nothing kills the run:
#                     the output up to the limit, then status 2 and the line
#                     "taxweight: write error: File too large".
# write-returns-zero  every write to standard output from the third on takes
#                     nothing (injected with strace): the run does not spin, it
#                     ends with what the first two writes gave, status 2.
# memory-limit        under address-space limits (`ulimit -v`) from ample down
#                     to too small for the tables: a full run, or one line
#                     "taxweight: out of memory" and status 2, never an abort.
# weigh-memory-limit  the same for taxweight weigh -o FILE on several threads
#                     (--pairs --jobs 4, where the weighing's threads run out
#                     of memory), with nothing left in the folder by a run
#                     that fails; and --jobs 15 under limits too small for 15
#                     threads' stacks: the run goes on with those started,
#                     saying how many it lacks in one warning line, or ends
#                     out of memory.
#
# A third argument skips the group with that reason. On a cross build the
# program runs under the emulator in TAXWEIGHT_EMULATOR.
# Exit status: 0 passed, 1 failed, 77 skipped.
set -u
group=$1 exe=$2
if [ $# -ge 3 ] && [ -n "$3" ]; then
  echo "skipped: $3"
  exit 77
fi
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
run=("${emulator[@]}" "$exe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
check() {  # description, actual status, expected status
  if [ "$2" != "$3" ]; then
    fail "$1: exit status $2, expected $3"
  else
    echo "ok: $1"
  fi
}
# The output of a faulty run must be the report of a good run cut at some point.
is_prefix_of_report() {  # file
  head -c "$(stat -c %s "$1")" "$work/report" | cmp -s - "$1"
}

# One species measured 999 times: about 190 KB of output, far more than a pipe holds.
{
  printf '2\n1\nsolitaria\nlength\n999\n2.5\n'
  for ((i = 0; i < 999; i++)); do printf '1.5\n'; done
  printf '0\n0\n'
} > "$work/answers"

"${run[@]}" < "$work/answers" > "$work/report" 2> "$work/err"
check "a file" $? 0
tail -c 17 "$work/report" | cmp -s - <(printf ' End of Program\r\n') || fail "no End of Program"
report_size=$(stat -c %s "$work/report")

# A table of weights of about 170 KB, more than a pipe holds.
. "$(dirname "${BASH_SOURCE[0]}")/support/big_table.sh"
big_table > "$work/big.csv"
"${run[@]}" weigh "$work/big.csv" > "$work/table" 2> "$work/err"
check "weigh to a file" $? 0
table_size=$(stat -c %s "$work/table")
[ "$table_size" -gt 131072 ] || fail "the table has only $table_size bytes"

# Standard error is exactly the one line "taxweight: write error: REASON".
write_error_is() {  # description REASON
  if [ "$(cat "$work/err")" != "taxweight: write error: $2" ]; then
    fail "$1: standard error is not the write error '$2':"
    cat "$work/err"
  fi
}
# The reader that went away said nothing.
nothing_on_standard_error() {  # description
  [ -s "$work/err" ] && { fail "$1: standard error not empty:"; cat "$work/err"; }
}

# Runs COMMAND... with descriptor FD set non-blocking, as a parent may leave it.
non_blocking() {  # FD COMMAND...
  python3 -c 'import fcntl, os, sys
fd = int(sys.argv[1])
fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
os.execvp(sys.argv[2], sys.argv[2:])' "$@"
}

case $group in
closed)
  # 128 + SIGPIPE, as a shell shows a writer killed by it.
  sigpipe=$((128 + $(kill -l PIPE)))

  "${run[@]}" < "$work/answers" >&- 2> "$work/err"
  check "dialogue, standard output closed" $? 2
  write_error_is "dialogue, standard output closed" "Bad file descriptor"

  "${run[@]}" < "$work/answers" > /dev/full 2> "$work/err"
  check "dialogue, standard output full (/dev/full)" $? 2
  write_error_is "dialogue, /dev/full" "No space left on device"

  "${run[@]}" < "$work/answers" 2> "$work/err" | head -c 100 > /dev/null
  check "dialogue, a reader that goes away (| head -c 100)" "${PIPESTATUS[0]}" "$sigpipe"
  nothing_on_standard_error "dialogue, | head -c 100"

  "${run[@]}" weigh "$work/big.csv" >&- 2> "$work/err"
  check "weigh, standard output closed" $? 2
  write_error_is "weigh, standard output closed" "Bad file descriptor"

  "${run[@]}" weigh "$work/big.csv" > /dev/full 2> "$work/err"
  check "weigh, standard output full (/dev/full)" $? 2
  write_error_is "weigh, /dev/full" "No space left on device"

  "${run[@]}" weigh "$work/big.csv" 2> "$work/err" | head -c 1 > /dev/null
  check "weigh, a reader that goes away (| head -c 1)" "${PIPESTATUS[0]}" "$sigpipe"
  nothing_on_standard_error "weigh, | head -c 1"

  # Nothing goes to the closed standard output: no error, and the table
  # reaches its file, not whatever file took the number 1.
  "${run[@]}" weigh -o "$work/out" "$work/big.csv" >&- 2> "$work/err"
  check "weigh -o FILE, standard output closed" $? 0
  cmp -s "$work/table" "$work/out" || fail "weigh -o FILE with standard output closed: not the table"
  nothing_on_standard_error "weigh -o FILE, standard output closed"

  "${run[@]}" <&- > /dev/null 2> "$work/err"
  check "standard input closed" $? 2
  grep -qx 'Run-time error: End of file' "$work/err" || { fail "no End of file:"; cat "$work/err"; }

  "${run[@]}" < / > /dev/null 2> "$work/err"
  check "standard input a directory" $? 2
  grep -qx 'Run-time error: End of file' "$work/err" || { fail "no End of file:"; cat "$work/err"; }
  ;;

non-blocking)
  command -v python3 > /dev/null || { echo "skipped: python3 is not installed"; exit 77; }
  # The answers come late and in two pieces, the second from the middle of a line.
  { sleep 0.3; head -c 1000 "$work/answers"; sleep 0.3; tail -c +1001 "$work/answers"; } |
    non_blocking 0 "${run[@]}" > "$work/out" 2> "$work/err"
  check "non-blocking standard input, answers coming late" "${PIPESTATUS[1]}" 0
  cmp -s "$work/report" "$work/out" || fail "non-blocking standard input: not the whole report"
  [ -s "$work/err" ] && { fail "standard error not empty:"; cat "$work/err"; }

  # A reader that starts late and takes a little at a time fills the pipe.
  non_blocking 1 "${run[@]}" < "$work/answers" 2> "$work/err" |
    python3 -c 'import sys, time
time.sleep(0.3)
while True:
    chunk = sys.stdin.buffer.read1(16384)
    if not chunk:
        break
    sys.stdout.buffer.write(chunk)
    time.sleep(0.01)' > "$work/out"
  check "non-blocking standard output, a slow reader" "${PIPESTATUS[0]}" 0
  cmp -s "$work/report" "$work/out" ||
    fail "non-blocking standard output: $(stat -c %s "$work/out") of $report_size bytes"
  [ -s "$work/err" ] && { fail "standard error not empty:"; cat "$work/err"; }
  ;;

file-size-limit)
  (ulimit -f 1; "${run[@]}" < "$work/answers" > "$work/out" 2> "$work/err")
  check "dialogue, ulimit -f 1 (1024 bytes)" $? 2
  head -c 1024 "$work/report" | cmp -s - "$work/out" ||
    fail "ulimit -f 1: not the first 1024 bytes of the report ($(stat -c %s "$work/out") bytes)"
  write_error_is "dialogue, ulimit -f 1" "File too large"

  (ulimit -f 16; "${run[@]}" weigh "$work/big.csv" > "$work/out" 2> "$work/err")
  check "weigh, ulimit -f 16 (16384 bytes)" $? 2
  head -c 16384 "$work/table" | cmp -s - "$work/out" ||
    fail "ulimit -f 16: not the first 16384 bytes of the table ($(stat -c %s "$work/out") bytes)"
  write_error_is "weigh, ulimit -f 16" "File too large"
  ;;

write-returns-zero)
  command -v strace > /dev/null || { echo "skipped: strace is not installed"; exit 77; }
  strace -o /dev/null true 2> /dev/null || { echo "skipped: strace cannot trace here"; exit 77; }
  # Only the writes to the report file are traced, so only they are counted.
  # LeakSanitizer cannot work under ptrace: a sanitizer build runs without it.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 60 strace -f -o "$work/trace" -P "$work/out" -e trace=write \
    -e inject=write:retval=0:when=3+ "${run[@]}" < "$work/answers" > "$work/out" 2> "$work/err"
  check "every write from the third on takes nothing" $? 2
  # The first two writes, as the trace shows them, are all the report holds.
  written=0
  while read -r bytes; do
    written=$((written + bytes))
  done < <(grep -E '^[0-9]+ +write\(1,' "$work/trace" | head -2 | sed -E 's/.*= ([0-9]+)$/\1/')
  size=$(stat -c %s "$work/out")
  [ "$size" = "$written" ] && [ "$size" -lt "$report_size" ] ||
    fail "the report holds $size bytes, the first two writes gave ${written:-none}"
  is_prefix_of_report "$work/out" || fail "the report is not the beginning of the whole report"
  grep -q 'INJECTED' "$work/trace" || fail "no write was injected"
  write_error_is "every write from the third on takes nothing" "Input/output error"
  ;;

memory-limit)
  # From 16 MiB down in steps of 32 KiB: the runs are complete, then out of
  # memory once the tables no longer fit, until the program cannot even start
  # (the kernel or the C library gives up before main: not judged).
  message='taxweight: out of memory'
  complete=0 out_of_memory=0 lowest_complete=
  for ((limit = 16384; limit >= 256; limit -= 32)); do
    (ulimit -v "$limit"; "${run[@]}" < "$work/answers" > "$work/out" 2> "$work/err")
    status=$?
    if [ "$status" = 0 ] && cmp -s "$work/report" "$work/out" && [ ! -s "$work/err" ]; then
      complete=$((complete + 1)) lowest_complete=$limit
      [ "$out_of_memory" -eq 0 ] || fail "ulimit -v $limit: a complete run below an out-of-memory one"
    elif [ "$status" = 2 ] && [ "$(cat "$work/err")" = "$message" ] && is_prefix_of_report "$work/out"; then
      [ "$out_of_memory" -eq 0 ] && echo "ok: ulimit -v $limit: status 2, '$message'"
      out_of_memory=$((out_of_memory + 1))
    elif [ "$complete" -eq 0 ]; then
      fail "ulimit -v $limit: status $status, $(head -c 200 "$work/err")"
      break
    elif grep -qE 'terminate|bad_alloc|taxweight' "$work/err"; then
      fail "ulimit -v $limit: status $status: $(head -c 200 "$work/err")"
    elif [ "$out_of_memory" -gt 0 ]; then
      echo "ok: ulimit -v $limit and below: too small to start (status $status)"
      break
    else
      fail "ulimit -v $limit: status $status with neither a report nor '$message'"
      break
    fi
  done
  echo "complete runs down to ulimit -v ${lowest_complete:-none}, then $out_of_memory out of memory"
  [ "$out_of_memory" -gt 0 ] || fail "no address-space limit gave '$message'"
  ;;

weigh-memory-limit)
  # 800 species of 5 specimens, 5 characters: 180 KB of rows in several
  # pieces, and 40 MB of differing pairs.
  specimen_table 800 5 5 > "$work/specimens.csv"
  mkdir "$work/run"
  # Runs taxweight weigh in a folder that holds the table only, under
  # `ulimit -v LIMIT`; sets status, and leaves standard error in err and
  # what the folder holds besides the table in left.
  weigh_limited() {  # LIMIT OPTION...
    local limit=$1
    shift
    rm -rf "$work/run" && mkdir "$work/run" && cp "$work/specimens.csv" "$work/run/"
    (cd "$work/run" && ulimit -v "$limit" &&
      "${run[@]}" weigh specimens.csv "$@" -o out.txt > /dev/null 2> "$work/err")
    status=$?
    left=$(cd "$work/run" && ls -A | grep -vx 'specimens.csv\|out.txt')
  }
  # Judges one limited run against the complete table of weights in
  # $work/expected: a complete run (standard error empty, or the one line
  # of the threads that could not be started), or out of memory with the
  # folder as it was. Sets verdict: complete, out-of-memory, or other.
  judge() {  # LIMIT
    verdict=other
    if [ -n "$left" ]; then
      fail "ulimit -v $1: status $status left behind: $left"
    elif [ "$status" = 0 ] && cmp -s "$work/expected" "$work/run/out.txt" &&
      { [ ! -s "$work/err" ] || grep -qxE "$thread_warning" "$work/err"; } &&
      [ "$(wc -l < "$work/err")" -le 1 ]; then
      verdict=complete
    elif [ "$status" = 2 ] && [ "$(cat "$work/err")" = 'taxweight: out of memory' ] &&
      [ ! -e "$work/run/out.txt" ]; then
      verdict=out-of-memory
    fi
  }
  thread_warning='taxweight: warning: [0-9]+ of [0-9]+ threads could not be started: weighing on [0-9]+'

  "${run[@]}" weigh "$work/specimens.csv" --pairs --q 4.0 --jobs 1 -o "$work/expected"
  check "weigh --pairs, no limit" $? 0
  complete=0 out_of_memory=0
  for ((limit = 400000; limit >= 2000; limit = limit * 4 / 5)); do
    weigh_limited "$limit" --pairs --q 4.0 --jobs 4
    judge "$limit"
    case $verdict in
    complete) complete=$((complete + 1)) ;;
    out-of-memory) out_of_memory=$((out_of_memory + 1)) ;;
    *)
      if grep -qE 'terminate|bad_alloc|taxweight' "$work/err" || [ "$out_of_memory" -eq 0 ]; then
        fail "--jobs 4, ulimit -v $limit: status $status: $(head -c 200 "$work/err")"
      else
        echo "ok: --jobs 4, ulimit -v $limit and below: too small to start (status $status)"
        break
      fi
      ;;
    esac
  done
  echo "--pairs --jobs 4: $complete complete runs, $out_of_memory out of memory"
  [ "$complete" -gt 0 ] || fail "--jobs 4: no address-space limit gave a complete run"
  [ "$out_of_memory" -gt 0 ] || fail "--jobs 4: no address-space limit gave 'out of memory'"

  "${run[@]}" weigh "$work/specimens.csv" --q 4.0 --jobs 1 -o "$work/expected"
  check "weigh, no limit" $? 0
  # Every thread's stack is address space: at some limits the 15 threads
  # start and the data then runs out of memory; further down some of them
  # cannot start, and the run goes on with fewer, saying so.
  fewer=0
  for ((limit = 200000; limit >= 20000; limit = limit * 9 / 10)); do
    weigh_limited "$limit" --q 4.0 --jobs 15
    judge "$limit"
    [ "$verdict" = other ] && fail "--jobs 15, ulimit -v $limit: status $status: $(head -c 200 "$work/err")"
    [ "$verdict" = complete ] && [ -s "$work/err" ] && fewer=$((fewer + 1))
  done
  echo "--jobs 15: $fewer complete runs on fewer threads"
  [ "$fewer" -gt 0 ] || fail "--jobs 15: no limit left the run fewer threads than asked for"
  ;;

*)
  echo "unknown group $group"
  exit 1
  ;;
esac
exit $failed
