#!/bin/bash
# The program on a Wayland desktop: weston, nested in an Xvfb display of the
# test's own, with its own runtime folder and HOME. Started as a GNOME or KDE
# user starts it (only WAYLAND_DISPLAY set) and with QT_QPA_PLATFORM=wayland,
# it must run natively on Wayland and declare the session code dialog as the
# main window's own before showing it (the compositor places a dialog over the
# window it belongs to; a Wayland client cannot place windows itself), with an
# empty title. What each window is declared to belong to is read from the
# program's window trace (ORVELIN_TRACE_WINDOWS). A second argument names the
# boxes' test program (test_desktop_wayland_boxes), run in the same compositor
# on the Wayland platform. Skipped (77) where weston,
# its X11 back end or Xvfb are missing.
set -u
program=$1
boxes=${2:-}  # the boxes' test program, run there as well
command -v weston >/dev/null && command -v Xvfb >/dev/null || { echo "weston or Xvfb missing: skipped"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/runtime" "$work/home"
chmod 700 "$work/runtime"

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null &
pids+=($!)
read -r -t 15 number <&3 || { echo "Xvfb named no display"; exit 1; }
exec 3>&-

XDG_RUNTIME_DIR="$work/runtime" DISPLAY=":$number" HOME="$work/home" \
  weston --backend=x11-backend.so --socket=wayland-test --width=1024 --height=768 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do [ -S "$work/runtime/wayland-test" ] && break; sleep 0.1; done
if [ ! -S "$work/runtime/wayland-test" ]; then
  if grep -qi "x11-backend\|failed to load" "$work/weston.log"; then echo "weston's X11 back end missing: skipped"; exit 77; fi
  echo "weston did not start:"; cat "$work/weston.log"; exit 1
fi

failures=0
# run NAME ENV...: starts the program, waits for both windows, ends it.
run() {
  local name=$1; shift
  local log="$work/$name.log"
  env -u DISPLAY -u QT_QPA_PLATFORM -u QT_WAYLAND_DISABLE_WINDOWDECORATION \
    XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" WAYLAND_DISPLAY=wayland-test \
    ORVELIN_TRACE_WINDOWS=1 "$@" "$program" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 200); do grep -q "shown: Trivor" "$log" && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  local expect
  for expect in 'shown: Uwens over none title "Orvelin 2.1" on wayland' \
                'shown: Trivor over Uwens title "" on wayland'; do
    if ! grep -qF "$expect" "$log"; then
      echo "FAIL ($name): expected '$expect'; the program said:"; cat "$log"; failures=$((failures + 1))
    fi
  done
  # The main window first, then the dialog over it.
  if [ "$(grep -o 'shown: [A-Za-z]*' "$log" | head -2 | tr '\n' ' ')" != "shown: Uwens shown: Trivor " ]; then
    echo "FAIL ($name): windows shown in another order:"; cat "$log"; failures=$((failures + 1))
  fi
  [ $failures -eq 0 ] && echo "PASS ($name)"
}

run only-wayland-display
run qt-qpa-platform-wayland QT_QPA_PLATFORM=wayland

# The compositor places a window when its surface is first committed: a parent
# declared later comes too late for GNOME's and KDE's placement over it.
# Read from the program's Wayland requests (WAYLAND_DEBUG): every
# xdg_toplevel.set_parent comes before its surface's first commit. Prints
# "in-time late".
parent_timing() {
  awk '
    /-> xdg_wm_base@[0-9]+\.get_xdg_surface\(/ {
      match($0, /new id xdg_surface@[0-9]+/); a = substr($0, RSTART + 19, RLENGTH - 19)
      match($0, /wl_surface@[0-9]+\)/); surface[a] = substr($0, RSTART + 11, RLENGTH - 12)
    }
    /-> xdg_surface@[0-9]+\.get_toplevel\(/ {
      match($0, /xdg_surface@[0-9]+\./); a = substr($0, RSTART + 12, RLENGTH - 13)
      match($0, /new id xdg_toplevel@[0-9]+/); t = substr($0, RSTART + 20, RLENGTH - 20)
      of[t] = surface[a]; committed[t] = 0
    }
    /-> wl_surface@[0-9]+\.commit\(\)/ {
      match($0, /wl_surface@[0-9]+/); s = substr($0, RSTART + 11, RLENGTH - 11)
      for (t in of) if (of[t] == s) committed[t] = 1
    }
    /-> xdg_toplevel@[0-9]+\.destroy\(\)/ {
      match($0, /xdg_toplevel@[0-9]+/); delete of[substr($0, RSTART + 13, RLENGTH - 13)]
    }
    /-> xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@/ {
      match($0, /xdg_toplevel@[0-9]+/); t = substr($0, RSTART + 13, RLENGTH - 13)
      if (committed[t]) late++; else ontime++
    }
    END { print ontime + 0, late + 0 }' "$1"
}
log="$work/protocol.log"
env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" WAYLAND_DISPLAY=wayland-test \
  WAYLAND_DEBUG=client "$program" >"$log" 2>&1 &
pid=$!
timing="0 0"
for _ in $(seq 200); do
  timing=$(parent_timing "$log")
  [ "$timing" != "0 0" ] && grep -q "wl_surface@[0-9]*\.commit" "$log" && sleep 0.5 && break
  kill -0 $pid 2>/dev/null || break; sleep 0.1
done
kill $pid 2>/dev/null; wait $pid 2>/dev/null
timing=$(parent_timing "$log")
if [ "${timing% *}" -ge 1 ] && [ "${timing#* }" -eq 0 ]; then
  echo "PASS (parent before the first commit)"
else
  echo "FAIL (parent before the first commit): set_parent in time, late: $timing"
  grep -E "get_xdg_surface|get_toplevel|set_parent|commit" "$log" | head -40; failures=$((failures + 1))
fi
# The dialog's empty title reaches the compositor as a blank one, not as the
# program's name, which Qt sends for an empty title.
if grep -qF 'set_title(" ")' "$log" && ! grep -qF "set_title(\"$(basename "$program")\")" "$log"; then
  echo "PASS (blank dialog title)"
else
  echo "FAIL (blank dialog title): the titles sent were:"; grep -F "set_title(" "$log"; failures=$((failures + 1))
fi

# The real message boxes and file dialogs there: each with its own caption in
# the title bar Qt draws, over the main window. ORVELIN_WAYLAND_SHOTS=folder
# keeps a picture of each.
if [ -n "$boxes" ]; then
  if env -u DISPLAY -u QT_QPA_PLATFORM -u QT_WAYLAND_DISABLE_WINDOWDECORATION \
       XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" WAYLAND_DISPLAY=wayland-test \
       ORVELIN_WAYLAND_SHOT_DISPLAY=":$number" "$boxes" >"$work/boxes.log" 2>&1; then
    grep -E '^(PASS|QWARN)' "$work/boxes.log"
    echo "PASS (boxes)"
  else
    echo "FAIL (boxes):"; cat "$work/boxes.log"; failures=$((failures + 1))
  fi
fi
[ $failures -eq 0 ]
