#!/usr/bin/env bash
# The real program as a screen reader meets it over AT-SPI: its own X
# display (Xvfb -displayfd), its own D-Bus session with the accessibility
# bus (at-spi-bus-launcher), Qt's AT-SPI bridge on, and screen_reader.py
# reading names, text, caret and selection as Orca would. Skipped (77), saying
# why, when Xvfb, xdotool, D-Bus, at-spi2-core or python3-pyatspi are missing.
#
# Use: test_screen_reader.sh PATH/TO/orvelin
set -euo pipefail

program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
skip() { echo "SKIP: $*"; exit 77; }

if [ -z "${ORVELIN_READER_SESSION:-}" ]; then
  for tool in Xvfb xdotool dbus-run-session; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
  # shellcheck source=SCRIPTDIR/../../scripts/own-x-display.sh
  source "$here/../../scripts/own-x-display.sh"
  start_own_display 1280x1024x24 || skip "no display of our own"
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  # A session bus of its own, so no desktop's screen reader or settings meet the run.
  status=0
  ORVELIN_READER_SESSION=1 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    dbus-run-session -- bash "$0" "$program" || status=$?
  exit "$status"
fi

# Within the session.
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  if [ -x "$candidate" ]; then launcher="$candidate"; break; fi
done
[ -n "$launcher" ] || skip "at-spi-bus-launcher is not installed (at-spi2-core)"
python=""
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import pyatspi' 2>/dev/null; then
    python="$(command -v "$candidate")"
    break
  fi
done
[ -n "$python" ] || skip "python3-pyatspi is not installed"

pids=()
log="$(mktemp)"
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$log"
}
trap finish EXIT

"$launcher" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
pids+=($!)

status=0
"$python" "$here/screen_reader.py" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  echo "--- the program said:"
  cat "$log"
fi
exit "$status"
