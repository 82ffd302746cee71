#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing. Runs as root, or
# through sudo.
#   scripts/install-deps.sh            the build, the tests, the benchmarks and the fuzzer
#   scripts/install-deps.sh package    also what checks the Debian package and the images
#   scripts/install-deps.sh windows    also the MinGW-w64 cross compiler and Wine
#   scripts/install-deps.sh sound      also a sound server, for the tests that play through a
#                                      private one with a null sink
#   scripts/install-deps.sh realdriver also what plays a song with the tracker's real driver on an
#                                      emulated Game Boy (the player's agreement test)
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev make clang-format clang-tidy
  qt6-base-dev qt6-multimedia-dev libcli11-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-open-sans
  hyperfine
  help2man desktop-file-utils appstream
)
for group in "$@"; do
  case "$group" in
  package) packages+=(lintian librsvg2-bin icoutils) ;;
  windows) packages+=(g++-mingw-w64-x86-64-posix wine64) ;;
  sound) packages+=(pulseaudio) ;;
  realdriver) packages+=(fpc gbsplay python3) ;;
  *) echo "install-deps: unknown group '$group' (package, windows, sound, realdriver)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
