#!/usr/bin/env bash
# Builds the static Qt for 64-bit Windows that orvelin.exe links with, from
# Debian's own qt6-base source, cross-compiled with mingw-w64 and with
# Debian's Qt as the host Qt (moc, rcc, uic). Only what the program needs:
# Core, Gui, Widgets, the Windows platform plugin and the Windows styles.
#
# Use: scripts/build-windows-qt.sh            build unless built; prints the prefix
#      scripts/build-windows-qt.sh --prefix   print the built prefix, or exit 1
#
# The result goes to /var/cache/orvelin/qt6-win64-KEY (ORVELIN_CACHE changes
# the folder), KEY naming this script, the toolchain file, the Debian release,
# the host Qt and the compiler; a later call finds it and returns at once. It
# runs once per machine: some 30 minutes on two idle cores. Needs root for
# apt (a deb-src entry is added for the download and removed afterwards).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/mingw-w64.cmake"
cache="${ORVELIN_CACHE:-/var/cache/orvelin}"
jobs="${ORVELIN_JOBS:-2}"
cxx=x86_64-w64-mingw32-g++-posix

say() { printf 'build-windows-qt: %s\n' "$*" >&2; }

host_qt="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)"
compiler="$($cxx -dumpfullversion 2>/dev/null || echo none)"
hash="$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)"
key="$hash-debian$(cat /etc/debian_version 2>/dev/null || echo none)-qt${host_qt%%+*}-gcc$compiler"
prefix="$cache/qt6-win64-$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
[ "${1:-}" != --prefix ] || exit 1

[ "$(id -u)" -eq 0 ] || { say "needs root (apt-get and $cache)"; exit 1; }
packages=(dpkg-dev perl cmake ninja-build ccache g++-mingw-w64-x86-64-posix
          gcc-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  exec "$0" "$@"   # the key names the compiler's version
fi
[ -n "$host_qt" ] || { say "no host Qt (qt6-base-dev)"; exit 1; }

mkdir -p "$cache"
# One build at a time; a second caller waits and then finds the result.
exec 9>"$cache/.qt6-win64.lock"
flock 9
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

work="$cache/work-$key"
log="$cache/qt6-win64-$key.log"
rm -rf "$work" "$prefix"
mkdir -p "$work"
: >"$log"
say "building the Windows Qt in $work; log: $log"
started=$SECONDS

# The source must be the host Qt's own version: its moc and rcc write code
# for exactly that Qt.
sources=/etc/apt/sources.list.d/orvelin-qt6-src.sources
cat >"$sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
trap 'rm -f "$sources"' EXIT
{
  apt-get update -qq
  (cd "$work" && apt-get source -qq "qt6-base=$host_qt")
} >>"$log" 2>&1 || { rm -f "$sources"; tail -n 20 "$log" >&2; say "FAILED: could not fetch qt6-base $host_qt"; exit 1; }
rm -f "$sources"
trap - EXIT
src="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"
[ -d "$src" ] || { say "FAILED: no unpacked source in $work"; exit 1; }
say "fetched $(basename "$src") in $((SECONDS - started)) s"
# Debian's source lacks the Wintab SDK's headers (src/3rdparty/wintab, whose
# licence forbids changes): the Windows plugin goes without graphics-tablet
# input, which the program does not use.
plugin="$src/src/plugins/platforms/windows"
sed -i 's/CONDITION QT_FEATURE_tabletevent/CONDITION FALSE/' "$plugin/CMakeLists.txt"
find "$plugin" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) ! -name 'qwindowstabletsupport.*' \
  -exec sed -i 's/QT_CONFIG(tabletevent)/0/' {} +
# Qt Gui has the DirectWrite font database only with Direct2D, which is off;
# the plugin must not ask for it then.
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  "$plugin/qwindowsintegration.cpp"

launcher=()
command -v ccache >/dev/null && launcher=(-DQT_USE_CCACHE=ON)
configure_started=$SECONDS
# Off: everything the program does not use, so that the build stays near
# 700 compile steps and the program needs only Windows' own DLLs.
if ! nice -n 15 cmake -S "$src" -B "$work/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF "${launcher[@]}" \
      -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
      -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
      -DFEATURE_icu=OFF -DFEATURE_harfbuzz=OFF -DFEATURE_direct2d=OFF \
      -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF -DFEATURE_glib=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
      -DFEATURE_testlib=OFF -DFEATURE_sql_sqlite=OFF -DFEATURE_zstd=OFF \
      -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
      >>"$log" 2>&1; then
  tail -n 40 "$log" >&2
  say "FAILED: configure (log: $log)"
  exit 1
fi
say "configured in $((SECONDS - configure_started)) s"

build_started=$SECONDS
if ! nice -n 15 cmake --build "$work/build" --parallel "$jobs" >>"$log" 2>&1; then
  grep -E ': (fatal )?error:|FAILED:' "$log" | head -n 20 >&2 || true
  say "FAILED: build (log: $log)"
  exit 1
fi
build_seconds=$((SECONDS - build_started))
cmake --install "$work/build" >>"$log" 2>&1 || { tail -n 20 "$log" >&2; say "FAILED: install"; exit 1; }
size="$(du -sh "$prefix" | cut -f1)"
{
  echo "source: $(basename "$src")"
  echo "compile: $build_seconds s; all: $((SECONDS - started)) s; installed size: $size"
} >"$prefix/orvelin-build.txt"
touch "$prefix/.complete"
rm -rf "$work"
say "built in $((SECONDS - started)) s (compile $build_seconds s), $size in $prefix"
echo "$prefix"
