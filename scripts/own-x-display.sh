# shellcheck shell=bash
# Sourced by the scripts that drive the real program on an X display of their
# own: a scratch folder ($work) and the processes to end on exit ($pids), both
# cleaned up by an exit trap; `within`, for polling; and `start_own_display`.

work="$(mktemp -d)"
pids=()
cleanup_own_display() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup_own_display EXIT

# Runs the command after $1 every tenth of a second until it succeeds, for
# at most $1 tenths.
within() {
  local tenths="$1" _
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Starts Xvfb with one screen of $1 (such as 1280x1024x24) on a display the
# server names itself (-displayfd), so parallel runs never meet, and exports
# DISPLAY. -noreset: without it the server starts afresh each time its last
# client leaves (each xdotool call, the first program), refusing connections
# meanwhile. Returns 1, saying why, when the server does not start.
start_own_display() {
  local display
  mkfifo "$work/display"
  Xvfb -displayfd 5 -noreset -screen 0 "$1" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  if ! read -r -t 20 display <"$work/display"; then
    echo "Xvfb did not start: $(tail -1 "$work/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$display"
}
