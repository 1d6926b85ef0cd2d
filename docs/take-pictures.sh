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
# docs/main-window-encoded.png; then, on a display of its own for each, the
# session code dialog under openbox, xfwm4, metacity, icewm and fluxbox:
# docs/code-dialog-<window manager>.png (one whose window manager is not
# installed is left out, saying so); and docs/message-box-weston.png, a
# message box on Wayland under weston (left out without weston).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
program="$build/app/orvelin"
[[ -x "$program" ]] || { echo "no $program: build first" >&2; exit 2; }
for tool in Xvfb openbox xdotool xprop xwininfo import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

# shellcheck source=SCRIPTDIR/../scripts/own-x-display.sh
source "$here/../scripts/own-x-display.sh"

# Polls a command for up to ten seconds.
wait_until() {
  within 100 "$@" >/dev/null 2>&1 && return 0
  echo "timed out waiting for: $*" >&2
  return 1
}

start_own_display 1024x768x24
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

# A window's outer rectangle, its own area widened by the frame the window
# manager drew, cut out of the screen into docs/$2.
shoot_window() {
  local geometry extents x y width height left=0 right=0 top=0 bottom=0
  geometry="$(xwininfo -id "$1")"
  x="$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")"
  y="$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")"
  width="$(awk '/Width:/ {print $NF}' <<<"$geometry")"
  height="$(awk '/Height:/ {print $NF}' <<<"$geometry")"
  extents="$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  [[ "$extents" =~ ^[0-9]+\ [0-9]+\ [0-9]+\ [0-9]+$ ]] && read -r left right top bottom <<<"$extents"
  import -window root -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$here/$2"
  echo "wrote docs/$2"
}

# The main window's outer rectangle.
shoot() { shoot_window "$main" "$1"; }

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

window_active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }

# The session code dialog with a code typed, under each window manager, each
# on a display, HOME and runtime folder of its own. xfwm4 needs a session
# D-Bus. Some window managers take their time to show a program's first
# windows, so the wait is a minute.
dialog_under() {
  local wm="$1"
  shift
  if ! command -v "$wm" >/dev/null; then
    echo "$wm is not installed: no docs/code-dialog-$wm.png" >&2
    return 0
  fi
  (
    work="$work/$wm"
    pids=()
    mkdir "$work"
    trap cleanup_own_display EXIT
    start_own_display 1024x768x24
    mkdir -m 700 "$work/home" "$work/runtime"
    export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
    "$@" >"$work/wm.log" 2>&1 &
    pids+=($!)
    wait_until sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    # Its complaint when the display goes at the end is of no interest.
    "$program" 2>"$work/program.log" &
    pids+=($!)
    within 600 both_windows_shown || { echo "$wm: the windows did not come up" >&2; exit 1; }
    sleep 1
    local window dialog=""
    for window in $(program_windows); do
      xprop -id "$window" _NET_WM_NAME | grep -q '= "Orvelin 2.1"$' || dialog="$window"
    done
    [[ -n "$dialog" ]] || { echo "$wm: no session code dialog" >&2; exit 1; }
    # The code goes to the dialog once it is the active window; a window
    # manager slow to activate it is asked to.
    within 50 window_active "$dialog" || xdotool windowactivate "$dialog" 2>/dev/null || true
    within 50 window_active "$dialog" || echo "$wm: the dialog is not the active window" >&2
    sleep 0.3
    # Latin letters: the keyboard map has them, while each Cyrillic one makes
    # xdotool remap a key, which some of these window managers' timing loses.
    xdotool type --delay 60 'secret7'
    sleep 0.5
    shoot_window "$dialog" "code-dialog-$wm.png"
  )
}

dialog_under openbox openbox --sm-disable
dialog_under xfwm4 dbus-run-session -- xfwm4 --compositor=off
dialog_under metacity metacity --sm-disable --no-composite
dialog_under icewm icewm
dialog_under fluxbox fluxbox

# A message box on Wayland (weston, nested in an X display of its own), with
# the title bar Qt draws there: the Wayland test photographs every box it
# brings up, and the question before Open is the one kept.
boxes="$build/tests/desktop/test_desktop_wayland_boxes"
if command -v weston >/dev/null && [[ -x "$boxes" ]]; then
  shots="$(mktemp -d)"
  LANG=ru_RU.UTF-8 ORVELIN_WAYLAND_SHOTS="$shots" bash "$here/../tests/desktop/test_desktop_wayland.sh" "$program" "$boxes" >/dev/null ||
    echo "weston: the Wayland test failed; its pictures may be missing" >&2
  shot="$shots/open-over-a-text-open-dialog-0.png"
  if [[ -f "$shot" ]]; then
    convert "$shot" -crop 1024x768+0+0 +repage -strip "$here/message-box-weston.png"
    echo "wrote docs/message-box-weston.png"
  fi
  rm -rf "$shots"
else
  echo "weston or $boxes missing: no picture of a box on Wayland" >&2
fi
