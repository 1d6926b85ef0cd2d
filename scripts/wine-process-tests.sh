#!/usr/bin/env bash
# Whole-process tests of the Windows programs under Wine: two copies of the
# single-instance guard at once.
#
# Use: scripts/wine-process-tests.sh WIN_BUILD_DIR
# Takes Wine's settings from scripts/cross-windows.sh, which calls it: WINE,
# WINEPREFIX (set up already), WINE_HOME and ORVELIN_WINE_USER (the user
# Wine runs as when we are root, else empty). Exits 1 when any check fails,
# listing each failure.
set -uo pipefail

win_build="$1"
as_wine_user=()
[ -z "${ORVELIN_WINE_USER:-}" ] ||
  as_wine_user=(setpriv --reuid="$ORVELIN_WINE_USER" --regid="$ORVELIN_WINE_USER" --clear-groups)
wine=("${as_wine_user[@]}" env HOME="$WINE_HOME" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all "$WINE")
unset DISPLAY WAYLAND_DISPLAY

scratch="$(mktemp -d)"
[ -z "${ORVELIN_WINE_USER:-}" ] || chown "$ORVELIN_WINE_USER:$ORVELIN_WINE_USER" "$scratch"
chmod 755 "$scratch"
holder_pid=""
cleanup() {
  [ -z "$holder_pid" ] || kill -9 "$holder_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); printf 'wine-process-tests: FAILED: %s\n' "$*" >&2; }
expect_equal() {  # WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then ok; else fail "$1: expected '$2', got '$3'"; fi
}

# ---- Two copies of the guard ---------------------------------------------

probe="$win_build/tests/guard/guard_probe.exe"
guard_name="orvelin_process_test_$$"

probe_once() { "${wine[@]}" "$probe" "" "$guard_name" 2>/dev/null | tr -d '\r'; }

# Starts a copy that takes the guard and holds it until its standard input
# closes (fd 3 here), and waits until it has said how taking it went.
start_holder() {
  rm -f "$scratch/hold" "$scratch/holder.out"
  mkfifo "$scratch/hold"
  "${wine[@]}" "$probe" --hold "" "$guard_name" <"$scratch/hold" >"$scratch/holder.out" 2>/dev/null &
  holder_pid=$!
  exec 3>"$scratch/hold"
  for _ in $(seq 1 300); do
    grep -q . "$scratch/holder.out" 2>/dev/null && break
    sleep 0.1
  done
}
holder_said() { tr -d '\r' <"$scratch/holder.out"; }

guard_checks() {
  start_holder
  expect_equal "a holding copy takes the free guard" "acquired" "$(holder_said)"
  expect_equal "a second copy finds the first" "already running" "$(probe_once)"
  exec 3>&-  # the holder ends normally
  wait "$holder_pid"
  holder_pid=""
  expect_equal "the guard is free once the holder has ended" "acquired" "$(probe_once)"

  start_holder
  expect_equal "a new holder takes it again" "acquired" "$(holder_said)"
  kill -9 "$holder_pid"  # no release: only the system can free the mutex
  wait "$holder_pid" 2>/dev/null
  holder_pid=""
  exec 3>&-
  expect_equal "a killed holder's guard is free again" "acquired" "$(probe_once)"
}

guard_checks

printf 'wine-process-tests: %d checks passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
