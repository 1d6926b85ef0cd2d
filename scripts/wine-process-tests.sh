#!/usr/bin/env bash
# Whole-process tests of the Windows programs under Wine: two copies of the
# single-instance guard at once, and orvelin-codec.exe compared byte for byte
# with the Linux orvelin-codec on the same calls (standard output, exit
# status, files written, and the message where it holds no system text).
#
# Use: scripts/wine-process-tests.sh WIN_BUILD_DIR LINUX_ORVELIN_CODEC
# Takes Wine's settings from scripts/cross-windows.sh, which calls it: WINE,
# WINEPREFIX (set up already), WINE_HOME, ORVELIN_WINE_USER (the user Wine
# runs as when we are root, else empty) and ORVELIN_WINE_AS_ROOT (set when
# Wine runs as root, which writes read-only files). Exits 1 when any check fails,
# listing each failure.
set -uo pipefail

win_build="$(realpath "$1")"
linux_codec="$(realpath "$2")"
as_wine_user=()
[ -z "${ORVELIN_WINE_USER:-}" ] ||
  as_wine_user=(setpriv --reuid="$ORVELIN_WINE_USER" --regid="$ORVELIN_WINE_USER" --clear-groups)
# Wine reads Unix arguments and the environment in the locale's character
# set: UTF-8, as the Linux companion takes them.
wine=("${as_wine_user[@]}" env HOME="$WINE_HOME" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LC_ALL=C.UTF-8 "$WINE")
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

# ---- orvelin-codec.exe beside the Linux orvelin-codec --------------------

windows_codec="$win_build/cli/orvelin-codec.exe"
# No controlling terminal for either: a prompt must find none where the
# test gives none.
linux=(setsid -w "${as_wine_user[@]}" env LC_ALL=C.UTF-8 "$linux_codec")
windows=(setsid -w "${wine[@]}" "$windows_codec")
program_of() {  # SIDE: sets `program`
  if [ "$1" = linux ]; then program=("${linux[@]}"); else program=("${windows[@]}"); fi
}

# Each side works in a folder of its own holding the same files.
for side in linux windows; do
  mkdir -p "$scratch/$side"
  [ -z "${ORVELIN_WINE_USER:-}" ] || chown "$ORVELIN_WINE_USER:$ORVELIN_WINE_USER" "$scratch/$side"
done
put() {  # NAME BYTES... : the same file on both sides
  local name="$1"; shift
  for side in linux windows; do
    printf "$@" >"$scratch/$side/$name"
    [ -z "${ORVELIN_WINE_USER:-}" ] || chown "$ORVELIN_WINE_USER:$ORVELIN_WINE_USER" "$scratch/$side/$name"
  done
}
same_file() {  # WHAT NAME
  if cmp -s "$scratch/linux/$2" "$scratch/windows/$2"; then ok; else fail "$1: '$2' differs"; fi
}

# Runs one call on both sides: run_both WHAT MESSAGES STDIN [VAR=VALUE...] -- ARGS...
# MESSAGES is "same" when standard error must match too. STDIN names a file
# of the folder, or is empty for none.
run_both() {
  local what="$1" messages="$2" input="$3"; shift 3
  local assignments=()
  while [ "$1" != "--" ]; do assignments+=("$1"); shift; done
  shift
  local side program
  for side in linux windows; do
    program_of "$side"
    (cd "$scratch/$side" &&
      env -u ORVELIN_CODE "${assignments[@]}" "${program[@]}" "$@" \
        <"${input:-/dev/null}" >"$scratch/$side.out" 2>"$scratch/$side.err"
      echo $? >"$scratch/$side.status")
    tr -d '\r' <"$scratch/$side.err" >"$scratch/$side.err.lf" 2>/dev/null
  done
  expect_equal "$what: exit status" "$(cat "$scratch/linux.status")" "$(cat "$scratch/windows.status")"
  if cmp -s "$scratch/linux.out" "$scratch/windows.out"; then ok; else fail "$what: standard output differs"; fi
  if [ "$messages" = same ]; then
    expect_equal "$what: message" "$(cat "$scratch/linux.err.lf")" "$(cat "$scratch/windows.err.lf")"
  fi
}
status_is() {  # WHAT STATUS: the status both sides gave in the last run_both
  expect_equal "$1" "$2" "$(cat "$scratch/linux.status")"
}

companion_checks() {
  local every_byte code=пароль1
  every_byte="$(printf '\\%03o' $(seq 1 255))"
  put plain.txt "$every_byte\r\nПривет"
  put 'текст.txt' 'Привет, мир!\r\n'
  put code.txt '\xef\xbb\xbf%s\r\nsecond line' "$code"
  # Private, as a code file should be: the Linux side warns of one others may read.
  chmod 600 "$scratch/linux/code.txt" "$scratch/windows/code.txt"
  put empty.txt ''

  run_both "encode a file, Cyrillic code from the environment" same "" ORVELIN_CODE=$code -- encode plain.txt
  status_is "encoding succeeds" 0
  cp "$scratch/linux.out" "$scratch/linux/encoded.txt"
  cp "$scratch/linux.out" "$scratch/windows/encoded.txt"
  run_both "decode from standard input" same encoded.txt ORVELIN_CODE=$code -- decode
  status_is "decoding succeeds" 0
  if cmp -s "$scratch/linux.out" "$scratch/linux/plain.txt"; then ok; else fail "the round trip lost bytes"; fi

  run_both "encode standard input" same plain.txt ORVELIN_CODE=secret7 -- encode -
  run_both "code from a code file (BOM, CR LF)" same "" -- encode plain.txt --code-file code.txt
  run_both "Cyrillic file names for input and -o" same "" ORVELIN_CODE=$code -- encode 'текст.txt' -o 'шифр.txt'
  status_is "writing a Cyrillic name succeeds" 0
  same_file "Cyrillic output" 'шифр.txt'

  run_both "empty text" same "" ORVELIN_CODE=$code -- encode empty.txt
  status_is "an empty text is refused" 1
  run_both "code too short" same "" ORVELIN_CODE=abc -- encode plain.txt
  status_is "a short code is refused" 1
  run_both "not an encoded text" same plain.txt ORVELIN_CODE=$code -- decode
  status_is "a text that fails the check is refused" 1
  run_both "code outside Windows-1251" any "" ORVELIN_CODE=café123 -- encode plain.txt
  status_is "a code the code page lacks is refused" 2
  run_both "missing input" same "" ORVELIN_CODE=$code -- encode 'нет такого.txt'
  status_is "a missing input is an error" 2
  run_both "unknown option" same "" ORVELIN_CODE=$code -- encode --frobnicate
  status_is "an unknown option is an error" 2
  run_both "no code and no console" same "" -- encode plain.txt
  status_is "without a code and a console nothing is asked" 2

  if [ -n "${ORVELIN_WINE_AS_ROOT:-}" ]; then
    printf 'wine-process-tests: skipped the read-only target: root writes read-only files\n'
    return
  fi
  put fixed.txt 'old text'
  chmod 444 "$scratch/linux/fixed.txt" "$scratch/windows/fixed.txt"
  run_both "read-only target" any "" ORVELIN_CODE=$code -- encode plain.txt -o fixed.txt
  status_is "a read-only target is refused" 2
  same_file "read-only target kept" fixed.txt
  expect_equal "read-only target untouched" "old text" "$(cat "$scratch/windows/fixed.txt")"
}

# The prompt needs a terminal (a console under Wine): script(1) gives each
# side a pseudo-terminal, and the code is typed once the prompt is shown.
typed_code_checks() {
  local side program
  for side in linux windows; do
    program_of "$side"
    program=("${program[@]:2}")  # script(1) gives the terminal itself
    rm -f "$scratch/typed" "$scratch/$side.screen"
    mkfifo "$scratch/typed"
    (cd "$scratch/$side" &&
      exec env -u ORVELIN_CODE timeout 60 script -qefc "$(printf '%q ' "${program[@]}" encode plain.txt -o typed.txt)" \
        /dev/null <"$scratch/typed" >"$scratch/$side.screen" 2>&1) &
    local pid=$!
    exec 4>"$scratch/typed"
    for _ in $(seq 1 300); do
      grep -q 'Session code' "$scratch/$side.screen" 2>/dev/null && break
      sleep 0.1
    done
    printf 'пароль1\r' >&4
    wait "$pid"
    echo $? >"$scratch/$side.status"
    exec 4>&-
  done
  expect_equal "typed code: exit status" "$(cat "$scratch/linux.status")" "$(cat "$scratch/windows.status")"
  status_is "a typed code is taken" 0
  same_file "typed Cyrillic code" typed.txt
  if grep -q 'пароль1' "$scratch/windows.screen"; then fail "the typed code was echoed"; else ok; fi
}

# A refusal shown on a console must read as on Linux: written as bytes, the
# console would take the UTF-8 of the Russian text in its own code page.
console_message_checks() {
  local program expected
  program_of windows
  program=("${program[@]:2}")
  (cd "$scratch/windows" &&
    exec env ORVELIN_CODE=abc timeout 60 script -qefc "$(printf '%q ' "${program[@]}" encode plain.txt)" \
      /dev/null </dev/null >"$scratch/windows.screen" 2>&1)
  expected="$(cd "$scratch/linux" && env ORVELIN_CODE=abc "${linux[@]}" encode plain.txt 2>&1 >/dev/null)"
  if [ -n "$expected" ] && tr -d '\r' <"$scratch/windows.screen" | grep -qF -- "$expected"; then
    ok
  else
    fail "a refusal on the console reads '$(tr -d '\r' <"$scratch/windows.screen")', not '$expected'"
  fi
}

companion_checks
typed_code_checks
console_message_checks

printf 'wine-process-tests: %d checks passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
