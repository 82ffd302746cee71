#!/usr/bin/env bash
# make test-windows: the command-line converter, the conversions, the song writer and their tests
# cross-built for Windows with MinGW-w64, the tests run under Wine, and real conversions compared
# byte for byte with this machine's own build.
#   scripts/test-windows.sh LINUX_BUILD_DIR
# Real files come from the folder named by TESSIVAR_MIDI_DIR when it is set.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_convert=$(realpath "$1")/cli/tessivar-convert
[ -x "$linux_convert" ] || { echo "test-windows: no $linux_convert (make build)" >&2; exit 1; }

bash scripts/install-deps.sh windows
fail=0
problem() { echo "test-windows: $*" >&2; fail=1; }

# Wine without a display, quiet, in a prefix of its own under build/, reading the arguments it
# is given as UTF-8.
export WINEDEBUG=-all WINEPREFIX="$root/build/windows/wineprefix" DISPLAY= LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

start=$SECONDS
[ -f build/windows/build.ninja ] || cmake --preset windows
cmake --build --preset windows -j "$(nproc)"
echo "test-windows: cross build took $((SECONDS - start)) s"

# One Wine server for the whole run, and the prefix with its services made by a first program
# whose output goes nowhere: later programs start in a fraction of a second, and no service
# started along with them keeps a test's output pipe open.
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
windows_convert=$root/build/windows/cli/tessivar-convert.exe
"$wine" "$windows_convert" --version </dev/null >/dev/null 2>&1

start=$SECONDS
ctest --preset windows || problem "tests failed under Wine"
echo "test-windows: tests under Wine took $((SECONDS - start)) s"

# The same inputs converted by both programs, each in a folder of its own with spaces in its
# path, under a name beyond ASCII as well.
start=$SECONDS
work=$root/build/windows/compare
rm -rf "$work"
inputs=()
for side in linux windows; do
  mkdir -p "$work/$side/Real Songs"
  cp fuzz/corpus/format0-scale.mid "$work/$side/Real Songs/Café.mid"
done
inputs+=("Real Songs/Café.mid")
if [ -n "${TESSIVAR_MIDI_DIR:-}" ]; then
  for f in "$TESSIVAR_MIDI_DIR"/*.mid; do
    for side in linux windows; do cp "$f" "$work/$side/Real Songs/"; done
    inputs+=("Real Songs/$(basename "$f")")
  done
else
  echo "test-windows: TESSIVAR_MIDI_DIR is not set: only Café.mid is compared"
fi

set +e
(cd "$work/linux" && "$linux_convert" -o "Song Folder/" "${inputs[@]}" >out.txt 2>err.txt)
linux_status=$?
(cd "$work/windows" && "$wine" "$windows_convert" -o "Song Folder/" "${inputs[@]}" \
  </dev/null >out.txt 2>err.txt)
windows_status=$?
set -e

[ $linux_status -eq $windows_status ] ||
  problem "exit status $windows_status on Windows, $linux_status on Linux"
# Windows ends its text lines with CR LF, and prints its own separator between the folder and
# the song's name.
compare_text() {  # compare_text <file name> <what>
  if ! diff <(tr -d '\r' <"$work/windows/$1" | tr '\\' '/') "$work/linux/$1" >/dev/null; then
    problem "$2 differ:"
    diff <(tr -d '\r' <"$work/windows/$1" | tr '\\' '/') "$work/linux/$1" >&2 || true
  fi
}
compare_text out.txt "the lines printed"
compare_text err.txt "the error messages"
songs=0
for song in "$work/linux/Song Folder"/*.uge; do
  name=$(basename "$song")
  if cmp -s "$song" "$work/windows/Song Folder/$name"; then
    songs=$((songs + 1))
  else
    problem "$name differs between the Windows and the Linux build"
  fi
done
extra=$(comm -13 <(ls "$work/linux/Song Folder") <(ls "$work/windows/Song Folder"))
[ -z "$extra" ] || problem "only the Windows build wrote: $extra"
grep -q "Café.mid → Song Folder.Café.uge" "$work/windows/out.txt" || problem "Café.mid was not converted"
echo "test-windows: ${#inputs[@]} inputs, $songs songs byte-identical, $(wc -l <"$work/linux/err.txt") refused alike, exit status $windows_status on both; took $((SECONDS - start)) s"

[ $fail -eq 0 ] && echo "test-windows: passed"
exit $fail
