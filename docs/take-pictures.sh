#!/usr/bin/env bash
# Takes the README's pictures of the real windows: the program started on an
# X display of its own (Xvfb) under openbox, driven with real X input
# (xdotool), and each picture cut out of the screen along the main window's
# outer frame (ImageMagick's import).
#
#   bash docs/take-pictures.sh [BUILD_DIR]     (default: build)
#
# Needs xvfb, openbox, xdotool, x11-utils (scripts/deps.sh installs them) and
# imagemagick. Writes docs/code-dialog.png, docs/main-window.png and
# docs/main-window-encoded.png.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
program="$build/app/orvelin"
[[ -x "$program" ]] || { echo "no $program: build first" >&2; exit 2; }
for tool in Xvfb openbox xdotool xprop xwininfo import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Polls a command for up to ten seconds.
wait_until() {
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "timed out waiting for: $*" >&2
  return 1
}

# A display of our own, named by the server itself so no running one is hit.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_until grep -q . "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
mkdir -m 700 "$work/home" "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_until sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

"$program" &
pids+=($!)
# Both windows up: the main window and the session code dialog in front of it.
program_windows() { xdotool search --onlyvisible --classname '^orvelin$'; }
both_windows_shown() { (($(program_windows | wc -l) >= 2)); }
wait_until both_windows_shown
sleep 1
main=""
for window in $(program_windows); do
  xprop -id "$window" _NET_WM_NAME | grep -q '= "Orvelin 2.1"$' && main="$window"
done
[[ -n "$main" ]] || { echo "no main window among: $(program_windows | tr '\n' ' ')" >&2; exit 1; }

# The main window's outer rectangle: its own area widened by the frame.
shoot() {
  local geometry extents x y width height left right top bottom
  geometry="$(xwininfo -id "$main")"
  x="$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")"
  y="$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")"
  width="$(awk '/Width:/ {print $NF}' <<<"$geometry")"
  height="$(awk '/Height:/ {print $NF}' <<<"$geometry")"
  extents="$(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  read -r left right top bottom <<<"$extents"
  import -window root -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$here/$1"
  echo "wrote docs/$1"
}

xdotool type --delay 60 'пароль1'
sleep 0.5
shoot code-dialog.png

xdotool key Return
sleep 1

# The text comes in through Open, as a file in the program's code page:
# typed through xdotool, Cyrillic letters go missing.
printf 'The quick brown fox jumps over the lazy dog.\r\nСъешь же ещё этих мягких французских булок, да выпей чаю.' |
  iconv -f UTF-8 -t CP1251 >"$work/pangram.txt"
xdotool key ctrl+o
sleep 1
xdotool type --delay 20 "$work/pangram.txt"
xdotool key Return
sleep 1
shoot main-window.png

# The closed padlock on the tool bar: Encode. The pointer then leaves, so no
# tool tip is in the picture.
xdotool mousemove --window "$main" 124 32
sleep 0.3
xdotool click 1
xdotool mousemove --window "$main" 400 300
sleep 1
shoot main-window-encoded.png
