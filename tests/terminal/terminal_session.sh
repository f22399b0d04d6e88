#!/usr/bin/env bash
# The README's four-species session typed on a real terminal.
#
# taxweight runs in a detached tmux pane (100x50, on a private tmux server of
# its own). The answers are typed one at a time with send-keys; before each
# one, the whole pane must already show every line of the dialogue so far, up
# to the last line of the box that asks the question, followed by nothing.
# On a terminal each line has to reach the screen before the answer is
# awaited; a run from a file cannot show that.
#
# Usage: terminal_session.sh TAXWEIGHT SCREEN_FILE
#   SCREEN_FILE holds the lines of the session as the screen shows them, with
#   "> ANSWER" where the program waits for ANSWER (echoed on its own line).
# Exit status: 0 passed, 1 failed, 77 skipped (no tmux, outside CI).
set -u
source "$(dirname "$0")/../optional_tool.sh"

exe=$1 screen_file=$2
# On a cross build the program runs under the emulator in TAXWEIGHT_EMULATOR.
read -ra emulator <<< "${TAXWEIGHT_EMULATOR:-}"
wait_limit=10   # seconds for one screen to appear
columns=100 rows=50

require_tools tmux

work=$(mktemp -d)
socket="taxweight-terminal-$$-$RANDOM"
unset TMUX
# Every tmux command is bounded in time, so nothing here can hang.
tmux_() { timeout 10 tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
socket_path=
cleanup() {
  tmux_ kill-server >/dev/null 2>&1
  [ -n "$socket_path" ] && rm -f "$socket_path"
  rm -rf "$work"
}
trap cleanup EXIT

# The pane's command is quoted for bash (printf %q), so bash runs it.
cat > "$work/tmux.conf" <<EOF
set -g default-shell $(command -v bash)
set -g history-limit 10000
set -g status off
EOF

# The lines of a screen, without the blank rows below the last written line.
trim() { awk '{ line[NR] = $0; if ($0 != "") last = NR } END { for (i = 1; i <= last; i++) print line[i] }'; }

capture() { tmux_ capture-pane -p -t tw -S - -E - | trim; }

# Waits until the whole pane shows exactly the lines of $work/expected.
expect_screen() {
  local what=$1 deadline=$((SECONDS + wait_limit))
  trim < "$work/expected" > "$work/want"
  while :; do
    capture > "$work/screen"
    cmp -s "$work/want" "$work/screen" && return 0
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAILED: $what: the terminal does not show the expected screen after ${wait_limit}s"
      echo "(- expected, + on the terminal)"
      diff "$work/want" "$work/screen" | head -40
      exit 1
    fi
    sleep 0.05
  done
}

command="$(printf '%q ' "${emulator[@]}" "$exe"); echo \"EXIT=\$?\"; exec sleep 300"
if ! tmux_ new-session -d -s tw -x "$columns" -y "$rows" "$command" < /dev/null; then
  echo "FAILED: could not start tmux"
  exit 1
fi
socket_path=$(tmux_ display-message -p '#{socket_path}')

: > "$work/expected"
answers=0
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line == '> '* ]]; then
    answer=${line#> }
    answers=$((answers + 1))
    expect_screen "before answer $answers ($answer)"
    tmux_ send-keys -t tw -l -- "$answer"
    tmux_ send-keys -t tw Enter
    printf '%s\n' "$answer" >> "$work/expected"   # the echo of the typed answer
  else
    printf '%s\n' "$line" >> "$work/expected"
  fi
done < "$screen_file"

# The run ends: its exit status, then the whole last screen, which ends with
# " End of Program" and the status line.
deadline=$((SECONDS + wait_limit))
until status=$(capture | grep -x 'EXIT=[0-9]*'); do
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "FAILED: taxweight did not end ${wait_limit}s after the last answer; the screen:"
    capture | tail -20
    exit 1
  fi
  sleep 0.05
done
[ "$status" = "EXIT=0" ] || { echo "FAILED: taxweight ended with ${status#EXIT=}, expected 0"; exit 1; }
echo "EXIT=0" >> "$work/expected"
expect_screen "at the end of the run"
[ "$(tail -n 2 "$work/screen" | head -n 1)" = " End of Program" ] ||
  { echo "FAILED: the last line before the exit status is not ' End of Program'"; exit 1; }
echo "passed: $answers answers, each asked with its whole screen on the terminal"
exit 0
