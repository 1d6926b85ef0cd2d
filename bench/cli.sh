#!/usr/bin/env bash
# Whole-process speed of orvelin-codec against coreutils base64 on the same
# plain text (64 MiB by default): encode vs base64, decode vs base64 -d, each
# decoder on its own encoder's output, all measured in the same run. Prints
# wall time, user and system time (hyperfine's means) and peak memory (one
# run under /usr/bin/time), and the decode goals beside their figures.
# Builds nothing.
#
# Use: bench/cli.sh BUILD_DIR [SIZE_MIB]
#   BUILD_DIR holds cli/orvelin-codec (cmake --build BUILD_DIR --target orvelin-codec).
# Output goes through a pipe (hyperfine --output=pipe), as in a shell pipeline.
set -euo pipefail

build="${1:?usage: bench/cli.sh BUILD_DIR [SIZE_MIB]}"
size_mib="${2:-64}"
companion="$(cd "$build" && pwd)/cli/orvelin-codec"
[ -x "$companion" ] || { echo "cli.sh: no $companion; build the orvelin-codec target first" >&2; exit 2; }

if ! command -v hyperfine >/dev/null 2>&1 || [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "cli.sh: hyperfine or /usr/bin/time is missing (apt-get install hyperfine time)" >&2
    exit 2
  fi
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine time >/dev/null
fi

work="$(mktemp -d /tmp/orvelin-cli-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# About one MiB of Windows-1251 text, Cyrillic and Latin words in CR LF lines, then
# repeated: the programs' speed does not depend on the text repeating.
LC_ALL=C awk 'BEGIN {
  srand(7); size = 0
  while (size < 1048576) {
    line = ""
    for (w = int(rand() * 12) + 3; w > 0; --w) {
      len = int(rand() * 9) + 1
      for (i = 0; i < len; ++i) {
        c = rand() < 0.7 ? 192 + int(rand() * 64) : 97 + int(rand() * 26)
        line = line sprintf("%c", c)
      }
      line = line (w > 1 ? " " : "")
    }
    line = line ".\r\n"
    printf "%s", line
    size += length(line)
  }
}' > "$work/chunk.txt"
for _ in $(seq "$size_mib"); do cat "$work/chunk.txt"; done > "$work/plain.txt"
rm "$work/chunk.txt"

export ORVELIN_CODE="Тест-2024"
"$companion" encode "$work/plain.txt" -o "$work/plain.orv"
base64 "$work/plain.txt" > "$work/plain.b64"
"$companion" decode "$work/plain.orv" | cmp -s - "$work/plain.txt" \
  || { echo "cli.sh: orvelin-codec does not restore the text" >&2; exit 1; }

plain_mib="$(awk -v b="$(stat -c %s "$work/plain.txt")" 'BEGIN { printf "%.2f", b / 1048576 }')"
echo "plain text: $plain_mib MiB; encoded: orvelin $(( $(stat -c %s "$work/plain.orv") >> 20 )) MiB," \
     "base64 $(( $(stat -c %s "$work/plain.b64") >> 20 )) MiB"

# peak_mib COMMAND...: the peak resident memory of one run, in MiB, its
# output going through a pipe as in the timed runs.
peak_mib() {
  /usr/bin/time -f '%M' -o "$work/peak" "$@" | cat >/dev/null
  awk '{ printf "%.1f", $1 / 1024 }' "$work/peak"
}

# bench NAME OURS THEIRS LABEL: runs both and prints, for each, the median wall
# time, its throughput, the mean user and system time and the peak memory,
# then how many times faster orvelin-codec is. Leaves the figures in
# $work/NAME.figures for the goals below.
bench() {
  local name="$1" ours="$2" theirs="$3" csv="$work/$1.csv"
  hyperfine -N --output=pipe --warmup 1 --runs 10 --export-csv "$csv" "$ours" "$theirs" >/dev/null 2>&1
  local peak_ours peak_theirs
  # shellcheck disable=SC2086 # the commands are word lists on purpose
  peak_ours="$(peak_mib $ours)" peak_theirs="$(peak_mib $theirs)"
  # CSV columns: command,mean,stddev,median,user,system,min,max
  awk -F, -v name="$name" -v mib="$plain_mib" -v theirs="$4" -v peak1="$peak_ours" -v peak2="$peak_theirs" \
      -v figures="$work/$name.figures" '
    NR == 2 { wall[1] = $4; user[1] = $5; sys[1] = $6; least[1] = $7 }
    NR == 3 { wall[2] = $4; user[2] = $5; sys[2] = $6; least[2] = $7 }
    END {
      printf "%s: orvelin-codec %7.1f ms wall (%4.0f MiB/s), user %6.1f ms, sys %6.1f ms, peak %6.1f MiB | %-9s %7.1f ms wall (%4.0f MiB/s), user %6.1f ms, sys %6.1f ms, peak %6.1f MiB | speed-up: wall %.2fx, CPU %.2fx\n",
             name, wall[1] * 1000, mib / wall[1], user[1] * 1000, sys[1] * 1000, peak1,
             theirs, wall[2] * 1000, mib / wall[2], user[2] * 1000, sys[2] * 1000, peak2,
             wall[2] / wall[1], (user[2] + sys[2]) / (user[1] + sys[1])
      printf "%f %f %f %f %f %f %f %f %f\n", wall[1], wall[2], user[1], sys[1], peak1, least[1], least[2],
             user[1] + sys[1], user[2] + sys[2] > figures
    }' "$csv"
}

echo "machine load before: $(cut -d' ' -f1-3 /proc/loadavg)"
bench encode "$companion encode $work/plain.txt" "base64 $work/plain.txt" "base64"
bench decode "$companion decode $work/plain.orv" "base64 -d $work/plain.b64" "base64 -d"
echo "machine load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

# The decode goals: at most half of base64 -d's wall time, peak memory under
# 64 MiB, system time below user time. On a busy machine the median wall time
# swings with the scheduler; the fastest runs and the CPU time show how much.
read -r ours theirs user sys peak least_ours least_theirs cpu_ours cpu_theirs < "$work/decode.figures"
awk -v ours="$ours" -v theirs="$theirs" -v user="$user" -v sys="$sys" -v peak="$peak" \
    -v least_ours="$least_ours" -v least_theirs="$least_theirs" -v cpu_ours="$cpu_ours" -v cpu_theirs="$cpu_theirs" 'BEGIN {
  printf "decode goals: time ratio to base64 -d %.2f (goal <= 0.50) %s [fastest runs %.2f, CPU time %.2f]; peak %.1f MiB (goal < 64) %s; sys %.1f ms vs user %.1f ms (goal sys < user) %s\n",
         ours / theirs, ours / theirs <= 0.5 ? "met" : "MISSED", least_ours / least_theirs, cpu_ours / cpu_theirs,
         peak, peak < 64 ? "met" : "MISSED", sys * 1000, user * 1000, sys < user ? "met" : "MISSED"
}'

# From a pipe against from the file: the same command with its input given
# through `cat FILE |` (which spools it in the temporary folder) and named
# (read in place). Both through a shell, so only the input's way differs; the
# pipe's side includes cat's own work of pushing the bytes through. Peak
# memory is orvelin-codec's own, under /usr/bin/time at the pipe's end.
# `cat FILE | cat` shows what the pipe itself costs on this machine.
pipe_vs_file() {
  local name="$1" command="$2" input="$3" csv="$work/$1-pipe.csv"
  hyperfine --output=pipe --warmup 1 --runs 10 --export-csv "$csv" \
    "$companion $command $input" "cat $input | $companion $command" "cat $input | cat" >/dev/null 2>&1
  local peak
  peak="$(cat "$input" | /usr/bin/time -f '%M' -o "$work/peak" "$companion" "$command" | cat >/dev/null;
          awk '{ printf "%.1f", $1 / 1024 }' "$work/peak")"
  awk -F, -v name="$name" -v peak="$peak" '
    NR == 2 { wall[1] = $4; cpu[1] = $5 + $6; least[1] = $7 }
    NR == 3 { wall[2] = $4; cpu[2] = $5 + $6; least[2] = $7 }
    NR == 4 { wall[3] = $4 }
    END {
      printf "%s from a pipe: %7.1f ms wall vs %7.1f ms from the file, ratio %.2f (goal <= 1.20) %s [fastest runs %.2f, CPU incl. cat %.2f; the pipe alone, cat | cat: %.1f ms]; peak %.1f MiB (goal < 64) %s\n",
             name, wall[2] * 1000, wall[1] * 1000, wall[2] / wall[1], wall[2] / wall[1] <= 1.2 ? "met" : "MISSED",
             least[2] / least[1], cpu[2] / cpu[1], wall[3] * 1000, peak, peak < 64 ? "met" : "MISSED"
    }' "$csv"
}

pipe_vs_file decode decode "$work/plain.orv"
pipe_vs_file encode encode "$work/plain.txt"
