#!/usr/bin/env bash
# Packs the Windows programs into one zip, orvelin-VERSION-windows-x64.zip:
# orvelin.exe, orvelin-codec.exe, a short read-me in Russian and English and
# the licence; nothing else is needed on Windows 10 or 11 (Qt and the C++
# runtime are linked in). Then checks the zip as a user would meet it: unpacked
# into a fresh folder and run under a fresh Wine prefix, the companion's
# round trip and the window program's code dialog.
#
# Use: scripts/package-windows.sh [WIN_BUILD_DIR [OUT_DIR]]
#   WIN_BUILD_DIR is what scripts/cross-windows.sh built (build-win); the zip
#   goes to OUT_DIR (default WIN_BUILD_DIR).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build-win}")"
out="$(realpath -m "${2:-$build}")"
say() { printf 'package-windows: %s\n' "$*"; }
started=$SECONDS

for exe in app/orvelin.exe cli/orvelin-codec.exe; do
  [ -f "$build/$exe" ] || {
    say "FAILED: no $build/$exe; build it with scripts/build-windows-qt.sh, then scripts/cross-windows.sh"
    exit 1
  }
done
version="$(sed -n 's/^project(orvelin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="orvelin-$version-windows-x64"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"

# Texts for Notepad: UTF-8 with a byte-order mark, CR LF lines.
as_windows_text() { printf '\357\273\277'; sed 's/$/\r/'; }
as_windows_text >"$stage/$name/README.txt" <<EOF
Orvelin $version

Русский
Orvelin шифрует текст кодом сеанса из 6-10 символов и восстанавливает его тем же кодом.
Запустите orvelin.exe, введите код, наберите или откройте текст (.txt) и нажмите
«Кодировать» или «Декодировать». Установка не нужна: распакуйте архив в любую папку.
Программа ничего не пишет в реестр и сохраняет только выбранные вами файлы.
orvelin-codec.exe делает то же из командной строки: orvelin-codec.exe --help.
Тексты - в кодировке Windows-1251.

English
Orvelin scrambles a text with a session code of 6-10 characters and restores it with
the same code. Start orvelin.exe, type the code, type or open a text (.txt) and choose
Encode ("Кодировать") or Decode ("Декодировать"). Nothing to install: unpack the zip into
any folder. The program writes nothing to the registry and only the files you save.
orvelin-codec.exe does the same from the command line: orvelin-codec.exe --help.
Texts are in the Windows-1251 code page.
EOF
sed -n '/^License: LicenseRef-Orvelin-Freeware/,$p' "$root/packaging/copyright" |
  sed '1d; s/^ \.$//; s/^ //' | { echo "Copyright: 2009-2026 Orvelin team"; echo; cat; } |
  as_windows_text >"$stage/$name/LICENSE.txt"
for exe in app/orvelin.exe cli/orvelin-codec.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$name/$(basename "$exe")" "$build/$exe"
done
mkdir -p "$out"
zip="$out/$name.zip"
rm -f "$zip"
# The last commit's time and no extra attributes: the same build gives the same zip.
stamp="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"
find "$stage/$name" -exec touch -d "@$stamp" {} +
(cd "$stage" && TZ=UTC zip -q -X -r "$zip" "$name")
say "ok: $zip ($(du -h "$zip" | cut -f1)): $(unzip -Z1 "$zip" | sed "s|^$name/||" | grep . | tr '\n' ' ')"

# ---- The zip from a fresh folder under a fresh Wine prefix --------------

wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
if [ ! -x "$wine" ] || ! command -v Xvfb >/dev/null; then
  say "skipped the run under Wine: wine64 or Xvfb missing"
  exit 0
fi
# shellcheck source=own-x-display.sh
source "$root/scripts/own-x-display.sh"
trap 'rm -rf "$stage"; cleanup_own_display' EXIT
chmod 755 "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
(cd "$work" && unzip -q "$zip")
mkdir -p "$work/prefix" "$work/home"
[ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$work"
start_own_display 1024x768x24
env_=(env HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 DISPLAY="$DISPLAY")
run() { "${as_user[@]}" "${env_[@]}" "$@"; }
trap 'run "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$stage"; cleanup_own_display' EXIT
prefix_started=$SECONDS
WINEDLLOVERRIDES='mscoree,mshtml=' run "$wine" wineboot -i >/dev/null 2>&1
run "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
run "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
run "$wineserver" -w
say "ok: fresh Wine prefix in $((SECONDS - prefix_started)) s"

dir="$work/$name"
printf 'Проверка 1251\r\n' | iconv -f UTF-8 -t CP1251 >"$work/plain.txt"
printf 'Secret42\n' >"$work/code.txt"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$work"/*.txt
run "$wine" "$dir/orvelin-codec.exe" encode "$work/plain.txt" -o "$work/encoded.txt" --code-file "$work/code.txt" &&
  run "$wine" "$dir/orvelin-codec.exe" decode "$work/encoded.txt" -o "$work/decoded.txt" --code-file "$work/code.txt" &&
  cmp -s "$work/plain.txt" "$work/decoded.txt" ||
  { say "FAILED: orvelin-codec.exe from the zip does not give the text back"; exit 1; }
say "ok: orvelin-codec.exe from the zip encodes and decodes"

x86_64-w64-mingw32-gcc -O2 -o "$work/window_styles.exe" "$root/tests/windows/window_styles.c"
run "$wine" "$dir/orvelin.exe" >/dev/null 2>&1 &
pids+=($!)
dialog_up() { grep -qE '^class=Qt[^ ]* fg=1 .* title=$' <<<"$(run "$wine" "$work/window_styles.exe" 2>/dev/null | tr -d '\r')"; }
within 600 dialog_up || { say "FAILED: orvelin.exe from the zip showed no code dialog within a minute"; exit 1; }
say "ok: orvelin.exe from the zip starts and shows its code dialog"
say "done in $((SECONDS - started)) s"
