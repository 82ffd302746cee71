#!/usr/bin/env bash
# Renders the committed images from their SVG sources in resources/:
#   tessivar.svg   -> icons/<N>x<N>.png (the desktop's icon theme) and tessivar.ico (the window)
#   arrow-*.svg    -> arrow-*.png (the spin and choice boxes)
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
#   scripts/render-images.sh          write the images
#   scripts/render-images.sh --check  render into a scratch folder and fail if any committed
#                                     image differs from its source
set -euo pipefail
cd "$(dirname "$0")/../resources"

sizes=(16 32 48 64 128 256)
ico_sizes=(16 32 48)

render() {  # render <output folder>
  local out=$1
  mkdir -p "$out/icons"
  for n in "${sizes[@]}"; do
    rsvg-convert --width "$n" --height "$n" tessivar.svg --output "$out/icons/${n}x${n}.png"
  done
  local pngs=()
  for n in "${ico_sizes[@]}"; do pngs+=("$out/icons/${n}x${n}.png"); done
  icotool --create --output "$out/tessivar.ico" "${pngs[@]}"
  for a in arrow-up arrow-down check; do
    rsvg-convert "$a.svg" --output "$out/$a.png"
  done
}

files() {
  for n in "${sizes[@]}"; do echo "icons/${n}x${n}.png"; done
  echo tessivar.ico arrow-up.png arrow-down.png check.png | tr ' ' '\n'
}

if [ "${1:-}" = "--check" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  render "$scratch"
  stale=0
  while read -r f; do
    if ! cmp -s "$f" "$scratch/$f"; then
      echo "render-images: resources/$f differs from what its SVG source renders" >&2
      stale=1
    fi
  done < <(files)
  [ $stale -eq 0 ] && echo "render-images: every image matches its SVG source"
  exit $stale
fi
render .
