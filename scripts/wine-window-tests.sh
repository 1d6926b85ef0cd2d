#!/usr/bin/env bash
# The window program, orvelin.exe, driven under Wine with real keyboard input:
# a Wine virtual desktop (Wine draws the Win32 frames itself) on an Xvfb of
# its own, Russian locale with the ANSI code page 1251. Checks the code
# dialog in front, a typed code, a typed text encoded and decoded and saved
# through the system's Save dialog (bytes compared with the Linux
# orvelin-codec), a file read through the system's Open dialog, a file of
# lone line ends opened and saved with CR LF throughout, the About
# window, the Win32 frame of each window as Wine holds it (fixed border;
# minimise and maximise boxes on the main window only), and a registry left
# without any key of ours or of Qt's.
#
# Use: scripts/wine-window-tests.sh WIN_BUILD_DIR LINUX_ORVELIN_CODEC
# Takes WINE, WINE_HOME and ORVELIN_WINE_USER from scripts/cross-windows.sh,
# which calls it; the Wine prefix is WIN_BUILD_DIR/wine-windows, made on the
# first run. Exits 1 when any check fails, listing each failure.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
win_build="$(realpath "$1")"
linux_codec="$(realpath "$2")"
exe="$win_build/app/orvelin.exe"
wineserver="$(dirname "$WINE")/wineserver"
command -v wineserver >/dev/null && wineserver="$(command -v wineserver)"
say() { printf 'wine-window-tests: %s\n' "$*"; }
started=$SECONDS

for tool in Xvfb xdotool localedef x86_64-w64-mingw32-gcc; do
  command -v "$tool" >/dev/null || { say "FAILED: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

# shellcheck source=own-x-display.sh
source "$root/scripts/own-x-display.sh"
chmod 755 "$work"
as_wine_user=()
[ -z "${ORVELIN_WINE_USER:-}" ] ||
  as_wine_user=(setpriv --reuid="$ORVELIN_WINE_USER" --regid="$ORVELIN_WINE_USER" --clear-groups)
own() { [ -z "${ORVELIN_WINE_USER:-}" ] || chown -R "$ORVELIN_WINE_USER:$ORVELIN_WINE_USER" "$@"; }

# Russian with code page 1251, compiled privately: the system's locales stay
# as they are.
mkdir -p "$work/locale"
localedef -i ru_RU -f CP1251 "$work/locale/ru_RU.CP1251" 2>/dev/null
[ -d "$work/locale/ru_RU.CP1251" ] || { say "FAILED: localedef could not make ru_RU.CP1251"; exit 1; }
chmod -R a+rX "$work/locale"

start_own_display 1024x768x24 || { say "FAILED: no Xvfb"; exit 1; }
# A Russian group beside the US one: xdotool then types Cyrillic with keys
# Wine knew from its start, and Wine turns them into the characters.
setxkbmap -layout us,ru || { say "FAILED: setxkbmap could not add the Russian layout"; exit 1; }
prefix="$win_build/wine-windows"
mkdir -p "$prefix" "$WINE_HOME"
own "$prefix"
wine_env=(env HOME="$WINE_HOME" WINEPREFIX="$prefix" WINEDEBUG=-all LOCPATH="$work/locale"
          LANG=ru_RU.CP1251 LC_ALL=ru_RU.CP1251 DISPLAY="$DISPLAY")
wine() { "${as_wine_user[@]}" "${wine_env[@]}" "$WINE" "$@"; }
stop_wine() { "${as_wine_user[@]}" "${wine_env[@]}" "$wineserver" -k >/dev/null 2>&1 || true; }
trap 'stop_wine; cleanup_own_display' EXIT

if [ ! -f "$prefix/.orvelin-ready" ]; then
  find "$prefix" -mindepth 1 -delete
  prefix_started=$SECONDS
  WINEDLLOVERRIDES='mscoree,mshtml=' wine wineboot -i >/dev/null 2>&1
  # Every program of the prefix runs in one virtual desktop.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  "${as_wine_user[@]}" "${wine_env[@]}" "$wineserver" -w
  touch "$prefix/.orvelin-ready"
  say "ok: Wine prefix made in $((SECONDS - prefix_started)) s"
fi

passed=0
failed=0
ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); say "FAILED: $*" >&2; }
check() {  # WHAT COMMAND...
  local what="$1"; shift
  if "$@"; then ok; else fail "$what"; fi
}

# The Win32 frames as the system holds them, read from inside Wine.
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -o "$work/window_styles.exe" "$root/tests/windows/window_styles.c" ||
  { say "FAILED: could not build window_styles.exe"; exit 1; }
windows() { wine "$work/window_styles.exe" 2>/dev/null | tr -d '\r'; }
# The line of the Qt window titled exactly $1 (the code dialog has no title).
# (Each list is read whole before grep looks at it: an early grep -q must not
# cut the pipe under pipefail.)
qt_window() { grep -E "^class=Qt[^ ]* .* title=$1\$" <<<"$(windows)"; }
foreground_is() { grep -q ' fg=1 ' <<<"$(qt_window "$1")"; }
system_dialog_in_front() { grep -qE '^class=#32770 fg=1 ' <<<"$(windows)"; }
no_system_dialog() { ! grep -qE '^class=#32770 ' <<<"$(windows)"; }
gone() { ! qt_window "$1" >/dev/null; }
frame_is() {  # TITLE EXPECTED-BITS: "thick=0 ... maxbox=1"
  local line bit
  line="$(qt_window "$1")" || return 1
  for bit in $2; do [[ " $line " == *" $bit "* ]] || { say "  $1: $line" >&2; return 1; }; done
}

keys() { xdotool key --delay 150 "$@"; sleep 0.5; }
type_text() { xdotool type --delay 60 "$1"; sleep 0.3; }
# Menus by the keyboard: Alt reaches the menu bar ("Файл", "Правка",
# "Language", "О программе"), Down opens a menu on its first item, and each
# Down goes one item on (the Windows style passes disabled items too).
menu_encode() { keys alt Right Down Down Down Return; }
menu_decode() { keys alt Right Down Down Down Down Return; }
menu_save_as() { keys alt Down Down Down Return; }
menu_about() { keys alt Right Right Right Return; }

files="$prefix/drive_c/orvelin-test"
rm -rf "$files"
mkdir -p "$files"
own "$files"
# Types a path into the system's dialog in front and accepts it.
choose_file() {  # WINDOWS-NAME
  within 300 system_dialog_in_front || { fail "the system's file dialog did not come up for $1"; return 1; }
  keys Home shift+End
  type_text "C:\\orvelin-test\\$1"
  keys Return
  within 100 no_system_dialog || { fail "the file dialog stayed open for $1"; return 1; }
}
same_bytes() {  # WHAT EXPECTED ACTUAL
  # Polled until the bytes match: a loaded machine may still be writing.
  if within 150 cmp -s "$2" "$3"; then ok; else
    fail "$1: $(basename "$3") differs from the expected bytes"
    od -c "$3" 2>/dev/null | head -5 >&2
  fi
}

cp "$prefix/user.reg" "$work/user.reg.before"
cp "$prefix/system.reg" "$work/system.reg.before"

# Cyrillic in the code and the text: each character must reach the codec as
# its Windows-1251 byte.
code="Ключ-2026"
printf '%s\n' "$code" >"$work/code.txt"
typed="Orvelin под Wine: 12345, ок?"
printf '%s' "$typed" | iconv -f UTF-8 -t CP1251 >"$work/typed.txt"
LC_ALL=C.UTF-8 "$linux_codec" encode "$work/typed.txt" -o "$work/typed-encoded.txt" --code-file "$work/code.txt" ||
  { say "FAILED: the Linux orvelin-codec"; exit 1; }
# A file with Cyrillic in code page 1251 and CR LF lines, encoded beforehand.
printf 'Привет, мир!\r\nВторая строка — 1251.\r\n' | iconv -f UTF-8 -t CP1251 >"$work/cyrillic.txt"
LC_ALL=C.UTF-8 "$linux_codec" encode "$work/cyrillic.txt" -o "$files/opened.txt" --code-file "$work/code.txt"
own "$files/opened.txt"
# Lone LF and CR line ends, as Unix and old Mac files have them, a few
# hundred kilobytes so that Open widens them in place by its fast path:
# saved back, every one is CR LF.
python3 - "$files/lone.txt" "$work/lone-crlf.txt" <<'PY'
import sys
lines = [b"line %d \xc0\xff" % i for i in range(40000)]
ends = [b"\n", b"\r", b"\r\n", b"\n\n"]
lone = b"".join(line + ends[i % 4] for i, line in enumerate(lines))
open(sys.argv[1], "wb").write(lone)
open(sys.argv[2], "wb").write(lone.replace(b"\r\n", b"\n").replace(b"\r", b"\n").replace(b"\n", b"\r\n"))
PY
own "$files/lone.txt"

run_started=$SECONDS
wine "$exe" >/dev/null 2>&1 &
program=$!
pids+=("$program")

# The code dialog comes up in front of the main window, which waits behind it.
check "the code dialog comes up in front" within 600 foreground_is ''
desktop="$(xdotool search --name 'Wine desktop' | head -n 1)"
[ -n "$desktop" ] && xdotool windowfocus --sync "$desktop" >/dev/null 2>&1
say "ok: orvelin.exe showed its code dialog $((SECONDS - run_started)) s after its start"
check "code dialog: fixed dialog frame, no minimise or maximise box" \
  frame_is '' "thick=0 dlgframe=1 minbox=0 maxbox=0 sysmenu=1"
check "main window: fixed border, minimise and maximise boxes" \
  frame_is 'Orvelin 2.1' "thick=0 dlgframe=1 minbox=1 maxbox=1 sysmenu=1"

type_text "$code"
keys Return
check "Enter in the code field accepts the code and hides the dialog" within 100 gone ''
check "the main window comes to the front" within 100 foreground_is 'Orvelin 2.1'

# A typed text, encoded, saved through the system's Save dialog.
type_text "$typed"
menu_encode
keys ctrl+s
choose_file typed-encoded.txt && same_bytes "typed text, Encode, Save" "$work/typed-encoded.txt" "$files/typed-encoded.txt"

menu_decode
menu_save_as
choose_file typed-decoded.txt && same_bytes "Decode back to the typed text, Save as" "$work/typed.txt" "$files/typed-decoded.txt"

# Open over the editor's text: the program asks before dropping it (y
# answers Yes), then the system's dialog takes the file; the opened text is
# in the editor once the main window is back in front.
open_over_text() {  # WHAT WINDOWS-NAME
  keys ctrl+o
  check "$1" within 100 foreground_is 'Информация'
  keys y
  choose_file "$2"
  within 100 foreground_is 'Orvelin 2.1' || fail "the main window did not come back after Open of $2"
}

open_over_text "Open asks before dropping the text" opened.txt
menu_decode
menu_save_as
choose_file opened-decoded.txt && same_bytes "Open an encoded 1251 file, Decode, Save as" "$work/cyrillic.txt" "$files/opened-decoded.txt"

open_over_text "Open asks again over the decoded text" lone.txt
menu_save_as
choose_file lone-saved.txt && same_bytes "Open a file of lone CR and LF, Save as: CR LF throughout" "$work/lone-crlf.txt" "$files/lone-saved.txt"

menu_about
check "the About window comes up in front" within 100 foreground_is 'О программе'
check "About: fixed dialog frame, no minimise or maximise box" \
  frame_is 'О программе' "thick=0 dlgframe=1 minbox=0 maxbox=0 sysmenu=1"
keys alt+F4
check "Alt+F4 closes the About window" within 100 gone 'О программе'
check "the main window is in front again" within 100 foreground_is 'Orvelin 2.1'

keys alt+F4
ended() { ! kill -0 "$program" 2>/dev/null; }
check "closing the main window ends the program" within 150 ended
say "ok: the window run took $((SECONDS - run_started)) s"

# Wine writes its registry files when its server stops.
"${as_wine_user[@]}" "${wine_env[@]}" "$wineserver" -w
added="$(for hive in user system; do diff "$work/$hive.reg.before" "$prefix/$hive.reg"; done | grep '^>' || true)"
ours="$(grep -iE 'QtProject' <<<"$added"; grep -iE '^> \[[^]]*orvelin' <<<"$added")"
if [ -z "$ours" ]; then ok; else fail "the registry gained keys of ours or Qt's:"; echo "$ours" >&2; fi
mentions="$(grep -ic 'orvelin' <<<"$added" || true)"
[ "$mentions" = 0 ] || say "note: $mentions registry lines Wine added name the program (the system's own records):" \
  "$(grep -i 'orvelin' <<<"$added" | head -3 | tr '\n' ' ')"

say "$passed passed, $failed failed in $((SECONDS - started)) s"
[ "$failed" -eq 0 ]
