#!/usr/bin/env bash
# Cross-builds the parts of Orvelin that need no Qt (codec, code page,
# instance guard, file access and orvelin-codec) for 64-bit Windows with
# mingw-w64, with their test suites, and runs those suites under Wine: the
# Windows code runs for real, not only compiles.
#
# Use: scripts/cross-windows.sh [BUILD_DIR [LINUX_ORVELIN_CODEC]]
#   BUILD_DIR defaults to build-win; the Linux orvelin-codec the Windows one
#   is compared with is built in BUILD_DIR/linux when none is given.
# Installs what is missing when run as root; without root and without the
# tools the check is skipped with a line saying so, and the script exits 0.
# Wine gets a prefix of its own in BUILD_DIR/wine, set up without questions
# and without a display.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-win}"
[[ "$build" = /* ]] || build="$root/$build"
linux_codec="${2:-}"
[ -z "$linux_codec" ] || linux_codec="$(realpath "$linux_codec")"
jobs="${ORVELIN_JOBS:-2}"
compiler=x86_64-w64-mingw32-g++-posix
packages=(g++-mingw-w64-x86-64 googletest wine64 locales)

say() { printf 'cross-windows: %s\n' "$*"; }
started=$SECONDS

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    say "skipped: ${missing[*]} missing and installing needs root (apt-get install ${missing[*]})"
    exit 0
  fi
  say "installing ${missing[*]}"
  log="$(mktemp)"
  # About 300 MB; a slow mirror must not hold CI up for long.
  if ! timeout 600 bash -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
         apt-get install -y -qq --no-install-recommends ${missing[*]}" >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    rm -f "$log"
    say "skipped: ${missing[*]} could not be installed (or not within 10 minutes)"
    exit 0
  fi
  rm -f "$log"
  say "ok: installed ${missing[*]} in $((SECONDS - started)) s"
fi

# Debian puts wine64 outside PATH unless the wine package is there too.
wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
[ -x "$wine" ] || { say "FAILED: no wine64 at $wine"; exit 1; }

mkdir -p "$build"
export WINEPREFIX="$build/wine" WINE_HOME="$build/wine-home" WINEDEBUG=-all WINE="$wine"
unset DISPLAY WAYLAND_DISPLAY
# Root writes into read-only files, under Wine too, so that the Windows code
# would be tested against a system that never refuses it. Run as root, Wine
# runs as nobody; its prefix and home then belong to nobody. Where nobody
# cannot reach the build (a checkout under /root), Wine stays root and the
# checks of read-only files say they are skipped.
export ORVELIN_WINE_USER="" ORVELIN_WINE_AS_ROOT=""
as_wine_user=()
if [ "$(id -u)" -eq 0 ]; then
  nobody=65534
  if setpriv --reuid=$nobody --regid=$nobody --clear-groups \
       test -r "$root/scripts/cross-windows.sh" -a -x "$build"; then
    as_wine_user=(setpriv --reuid=$nobody --regid=$nobody --clear-groups)
    ORVELIN_WINE_USER=$nobody
  else
    ORVELIN_WINE_AS_ROOT=1
    say "note: nobody cannot reach $build, so Wine runs as root and read-only files are not checked"
  fi
fi
mkdir -p "$WINEPREFIX" "$WINE_HOME"
wine_uid="${ORVELIN_WINE_USER:-$(id -u)}"
ready="$WINEPREFIX/.orvelin-ready"
# A prefix whose set-up was cut short, or made for another user, is made
# again from scratch.
if [ ! -f "$ready" ] || [ "$(stat -c %u "$WINEPREFIX")" != "$wine_uid" ]; then
  find "$WINEPREFIX" -mindepth 1 -delete
fi
chown "$wine_uid:$wine_uid" "$WINEPREFIX" "$WINE_HOME"
# Wine reads Unix arguments and the environment in the locale's character set.
wine_env=(env HOME="$WINE_HOME" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LC_ALL=C.UTF-8
          ORVELIN_WINE_AS_ROOT="$ORVELIN_WINE_AS_ROOT")
stop_wine() { "${as_wine_user[@]}" "${wine_env[@]}" "$wineserver" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# Wine's first start builds its prefix (some 15 s); it runs while we compile.
# Mono and Gecko are switched off so that it never asks to download them.
wine_started=$SECONDS
( "${as_wine_user[@]}" "${wine_env[@]}" WINEDLLOVERRIDES='mscoree,mshtml=' "$wine" wineboot -i &&
  "${as_wine_user[@]}" "${wine_env[@]}" "$wineserver" -w && touch "$ready" ) >"$build/wineboot.log" 2>&1 &
wineboot_pid=$!

# CTest and GoogleTest run every Windows program through this.
emulator=""
for word in "${as_wine_user[@]}" "${wine_env[@]}" "$wine"; do emulator+="${emulator:+;}$word"; done
# The window program needs the static Windows Qt that
# scripts/build-windows-qt.sh makes once per machine; without it the rest is
# built and checked all the same.
qt="$(bash "$root/scripts/build-windows-qt.sh" --prefix 2>/dev/null || true)"
if [ -n "$qt" ]; then
  toolchain="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
  gui=(-DORVELIN_GUI=ON -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DORVELIN_WERROR=ON)
else
  toolchain="$root/cmake/mingw-w64.cmake"
  gui=(-DORVELIN_GUI=OFF)
  say "note: orvelin.exe not built: no Windows Qt here (scripts/build-windows-qt.sh builds it once, as root, in some 30 minutes)"
fi
# CMake keeps the toolchain a folder was first configured with.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${gui[@]}" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
      -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
      -DORVELIN_TESTS=ON -DORVELIN_BENCH=OFF -DORVELIN_FUZZ=OFF >/dev/null
say "ok: configured $build for x86_64-w64-mingw32${qt:+, with the window program}"

# Keep going past the first failure so one run lists every file that needs
# a Windows branch.
build_started=$SECONDS
log="$build/cross-windows.log"
if ! cmake --build "$build" -j "$jobs" -- -k 0 >"$log" 2>&1; then
  grep -E ': (fatal )?error:|undefined reference' "$log" | sort -u >&2 || true
  say "FAILED: the Windows build has errors (full log: $log)"
  exit 1
fi
say "ok: built in $((SECONDS - build_started)) s"

# Windows' own DLLs; the window program adds those of the desktop.
system_dlls='kernel32|msvcrt|user32|advapi32|shell32|ucrtbase|api-ms-win-.*'
system_dlls+='|shcore|gdi32|comdlg32|ole32|oleaut32|imm32|winmm|ws2_32|uxtheme|dwmapi|shlwapi|version|setupapi|netapi32|userenv|mpr|wtsapi32|d3d9|d3d11|dxgi|dwrite|authz|uuid|crypt32|secur32|bcrypt|comctl32|winspool\.drv|opengl32'
exes=("$build/cli/orvelin-codec.exe")
[ -z "$qt" ] || exes+=("$build/app/orvelin.exe")
for exe in "${exes[@]}"; do
  # The mingw objdump, not file(1), which a clean machine may lack.
  [[ "$(x86_64-w64-mingw32-objdump -f "$exe")" == *"file format pei-x86-64"* ]] ||
    { say "FAILED: $exe is not a 64-bit Windows program"; exit 1; }
  # A clean Windows machine has no mingw runtime DLLs: only system ones may be needed.
  foreign="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' \
             | grep -viE "^($system_dlls)\.dll$" || true)"
  [ -z "$foreign" ] || { say "FAILED: $(basename "$exe") needs DLLs Windows lacks: $foreign"; exit 1; }
  say "ok: $(basename "$exe") needs only the system's own DLLs"
done

if ! wait "$wineboot_pid"; then
  tail -n 20 "$build/wineboot.log" >&2
  say "FAILED: Wine could not set up its prefix in $WINEPREFIX"
  exit 1
fi
say "ok: Wine prefix ready ($((SECONDS - wine_started)) s after it was started)"

# A suite that fails is run once more: under load a Wine process has ended
# with no output at all, not even the test runner's first line, before any
# of our code ran. A real fault fails both times; the log keeps the first.
suites_started=$SECONDS
if ! ctest --test-dir "$build" -j "$jobs" --repeat until-pass:2 --output-on-failure --no-tests=error \
       >"$build/ctest-wine.log" 2>&1; then
  cat "$build/ctest-wine.log" >&2
  say "FAILED: Windows test suites under Wine"
  exit 1
fi
say "ok: $(grep -E 'tests passed' "$build/ctest-wine.log") under Wine in $((SECONDS - suites_started)) s"

if [ -z "$linux_codec" ]; then
  linux_started=$SECONDS
  cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DORVELIN_GUI=OFF -DORVELIN_TESTS=OFF -DORVELIN_BENCH=OFF -DORVELIN_FUZZ=OFF >/dev/null
  cmake --build "$build/linux" -j "$jobs" --target orvelin-codec >"$build/linux-build.log" 2>&1 ||
    { tail -n 30 "$build/linux-build.log" >&2; say "FAILED: the Linux orvelin-codec to compare with"; exit 1; }
  linux_codec="$build/linux/cli/orvelin-codec"
  say "ok: built the Linux orvelin-codec to compare with in $((SECONDS - linux_started)) s"
fi

process_started=$SECONDS
if ! bash "$root/scripts/wine-process-tests.sh" "$build" "$linux_codec"; then
  say "FAILED: Windows process tests under Wine"
  exit 1
fi
say "ok: process tests under Wine in $((SECONDS - process_started)) s"

if [ -n "$qt" ]; then
  window_started=$SECONDS
  if ! bash "$root/scripts/wine-window-tests.sh" "$build" "$linux_codec"; then
    say "FAILED: the window program under Wine"
    exit 1
  fi
  say "ok: window program tests under Wine in $((SECONDS - window_started)) s"
fi

say "done in $((SECONDS - started)) s"
