#!/usr/bin/env bash
# `make install` and `make uninstall`, so that uninstall removes exactly what install put:
#   scripts/install.sh install   BUILD_DIR PREFIX
#   scripts/install.sh uninstall BUILD_DIR PREFIX
# install records, per prefix, every file it installed (CMake's install manifest) and every
# folder that did not exist before; uninstall removes those files, then those folders when
# they are empty. Folders that were there before the install stay.
set -euo pipefail

action=$1
build=$(realpath "$2")
prefix=$(realpath -m "$3")
record_dir="$build/installed"
record="$record_dir/$(printf '%s' "$prefix" | tr '/' '%').txt"

# The folders above `file` that do not exist, from the deepest up.
missing_dirs() {
  local d
  d=$(dirname "$1")
  while [ ! -e "$d" ]; do
    echo "$d"
    d=$(dirname "$d")
  done
}

case "$action" in
install)
  # A dry run into a scratch root tells which files the real install will write.
  probe="$build/install-probe"
  rm -rf "$probe"
  DESTDIR="$probe" cmake --install "$build" --prefix "$prefix" >/dev/null
  files=()
  # The manifest has no newline after its last line.
  while IFS= read -r f || [ -n "$f" ]; do files+=("${f#"$probe"}"); done <"$build/install_manifest.txt"
  rm -rf "$probe"

  new_dirs=()
  for f in "${files[@]}"; do
    while IFS= read -r d; do new_dirs+=("$d"); done < <(missing_dirs "$f")
  done

  cmake --install "$build" --prefix "$prefix"

  mkdir -p "$record_dir"
  {
    [ -f "$record" ] && cat "$record"
    for f in "${files[@]}"; do echo "f $f"; done
    for d in "${new_dirs[@]}"; do echo "d $d"; done
  } | sort -u >"$record.new"
  mv "$record.new" "$record"
  ;;
uninstall)
  if [ ! -f "$record" ]; then
    echo "uninstall: nothing was installed into $prefix from $build" >&2
    exit 1
  fi
  while IFS= read -r line; do
    if [ "${line:0:2}" = "f " ]; then
      f=${line:2}
      if [ -e "$f" ] || [ -L "$f" ]; then
        rm -f -- "$f"
        echo "-- Removed: $f"
      fi
    fi
  done <"$record"
  # Deepest first: a reverse sort puts every folder before its parent.
  grep '^d ' "$record" | cut -c3- | sort -r | while IFS= read -r d; do
    if [ -d "$d" ] && rmdir -- "$d" 2>/dev/null; then echo "-- Removed: $d/"; fi
  done
  rm -f "$record"
  ;;
*)
  echo "usage: $0 install|uninstall BUILD_DIR PREFIX" >&2
  exit 2
  ;;
esac
