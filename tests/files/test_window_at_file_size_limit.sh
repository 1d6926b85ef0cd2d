#!/usr/bin/env bash
# The real program at the file size limit, started as a shell starts it
# (RLIMIT_FSIZE set, SIGXFSZ at its default): Save must end in the standard
# error box, not in the program's death, and the old file must stay whole
# with nothing left beside it. Driven with xdotool on an Xvfb display of its
# own (-displayfd), so parallel runs never meet. The box's text is checked by
# the window's own tests; here only that it shows, under the program's title.
#
# Use: test_window_at_file_size_limit.sh PATH/TO/orvelin
set -euo pipefail

program="$1"
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdotool prlimit; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

# shellcheck source=SCRIPTDIR/../../scripts/own-x-display.sh
source "$(dirname "$0")/../../scripts/own-x-display.sh"
start_own_display 1280x1024x24 || skip "no display of our own"

fail() { echo "FAIL ($case): $*"; cat "$work/program.log" 2>/dev/null; exit 1; }

# The program's visible windows whose title matches (the title is read as
# the window manager would, from _NET_WM_NAME where set).
matching() {
  local id
  for id in $(xdotool search --onlyvisible --class orvelin 2>/dev/null || true); do
    xdotool getwindowname "$id" 2>/dev/null | grep -qE "$1" && echo "$id"
  done
  return 0
}

# Whether a visible window's title matches $1 (printing the first one's id),
# or none's.
shown() { local id; id="$(matching "$1" | head -1)"; [ -n "$id" ] && echo "$id"; }
absent() { [ -z "$(matching "$1")" ]; }

# Waits up to 20 seconds for a visible window whose title matches, and prints
# its id.
window() { within 200 shown "$1"; }

focused() { xdotool windowfocus --sync "$1"; }

# Keys sent while the focus is still moving can be lost on a busy machine:
# each step is tried again, a few times, until the condition holds of the
# title within five seconds. Use: retried CONDITION TITLE STEP...
retried() {
  local condition="$1" title="$2" _
  shift 2
  for _ in 1 2 3 4; do
    "$@"
    within 50 "$condition" "$title" && return 0
  done
  return 1
}

run_case() {
  local folder="$work/$case" old limit=16384
  # HOME is a folder of its own: what the desktop keeps there (a D-Bus
  # session's files, say) must not count as left beside the saved file.
  mkdir -p "$folder" "$work/runtime-$case" "$work/home-$case"
  chmod 700 "$work/runtime-$case"
  # 64 KiB of letters: no line breaks for Open to change.
  head -c 65536 < <(yes ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz | tr -d '\n') > "$folder/old.txt"
  [ "$case" = "second hard link" ] && ln "$folder/old.txt" "$folder/other.txt"
  old="$(sha256sum < "$folder/old.txt")"

  env --default-signal=XFSZ XDG_RUNTIME_DIR="$work/runtime-$case" HOME="$work/home-$case" QT_QPA_PLATFORM=xcb \
    prlimit --fsize=$limit:$limit -- "$program" >"$work/program.log" 2>&1 &
  local pid=$!
  pids+=("$pid")

  local dialog main open box
  # The session code dialog's title bar is empty.
  dialog="$(window '^$')" || fail "the session code dialog never showed"
  main="$(window '^Orvelin 2.1$')" || fail "the main window never showed"
  # Any code of six characters or more will do; a second try only adds to it.
  enter_code() { focused "$dialog"; xdotool type --delay 20 secret7; xdotool key Return; }
  retried absent '^$' enter_code || fail "the code was not accepted"

  ask_open() { focused "$main"; xdotool key ctrl+o; }
  open="$(retried shown '^Open$' ask_open)" || fail "the Open dialog never showed"
  choose() { focused "$open"; xdotool key ctrl+a; xdotool type --delay 5 "$folder/old.txt"; xdotool key Return; }
  retried absent '^Open$' choose || fail "the Open dialog stayed"

  focused "$main"
  xdotool key ctrl+Home
  xdotool type --delay 20 x
  save() { focused "$main"; xdotool key ctrl+s; }
  box="$(retried shown '^orvelin$' save)" ||
    fail "no error box after Save (program $(kill -0 $pid 2>/dev/null && echo alive || echo dead))"

  [ "$box" != "$dialog" ] || fail "the session code dialog came back instead of a box"
  kill -0 "$pid" 2>/dev/null || fail "the program died"
  [ "$(sha256sum < "$folder/old.txt")" = "$old" ] || fail "the old file changed"
  [ "$(ls -A "$folder" | grep -v '^old.txt$\|^other.txt$' || true)" = "" ] || fail "left beside it: $(ls -A "$folder")"
  kill "$pid"
  echo "ok ($case): error box $box, program alive, old file whole"
}

for case in "one link" "second hard link"; do run_case; done
