#!/usr/bin/env bash
# Installs the Debian packages that building (run) or testing (test) needs,
# only those that are missing. Usage: scripts/deps.sh run|test
set -euo pipefail

# Dear ImGui is compiled from Debian's source package (scripts/gui-sources.sh:
# dpkg-dev); fonts are found through fontconfig; screen readers are told
# through ATK's bridge (its headers; the libraries are loaded when one runs).
run_pkgs=(cmake ninja-build g++ pkg-config dpkg-dev libglfw3-dev libgl-dev libx11-dev libxcb-xkb-dev libxrandr-dev libxkbcommon-dev
  libfontconfig-dev libsqlite3-dev fonts-dejavu-core fonts-symbola libatk1.0-dev libatk-bridge2.0-dev)
# The tests' names in many scripts need fonts beyond DejaVu: CJK and Hangul
# (WenQuanYi), Thai and Devanagari (FreeFont), and the scripts neither has
# (Telugu, Kannada, Tibetan, Myanmar, Khmer, Mongolian, Yi, ...: Noto).
# Screen readers are tested with a real AT-SPI client (python3-pyatspi) on a
# session bus of the test's own (dbus-daemon) with the accessibility bus
# (at-spi2-core).
# Shaping and bidi are checked against references: hb-shape (libharfbuzz-bin),
# the Unicode conformance files (unicode-data) and pango-view (pango1.0-tools).
# Wine's preloader reserves the addresses Wine needs in a new process before
# anything else can take them: without it Wine now and then fails to start a
# child process ("failed to map the shared user data").
test_pkgs=("${run_pkgs[@]}" fonts-wqy-microhei fonts-freefont-ttf fonts-noto-core
  libgtest-dev googletest libbenchmark-dev rapidjson-dev
  clang-14 libclang-rt-14-dev
  python3 python3-jsonschema
  g++-mingw-w64-x86-64-posix wine wine64 wine64-preloader dpkg-dev
  xvfb xauth xdotool openbox x11-utils imagemagick libgl1-mesa-dri
  python3-pyatspi at-spi2-core dbus-daemon
  libharfbuzz-bin unicode-data pango1.0-tools)

case "${1:-}" in
  run) want=("${run_pkgs[@]}") ;;
  test) want=("${test_pkgs[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
