#!/usr/bin/env bash
# Checks what a user installs: the images against their SVG sources, the Debian package (its
# files, the programs it holds, the desktop entry, AppStream data and manual pages, lintian),
# and an install into a scratch prefix that uninstall takes away again.
#   scripts/check-package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
id=$(sed -n 's/^set(TESSIVAR_APP_ID "\(.*\)")$/\1/p' CMakeLists.txt)
version=$(sed -n 's/^project(tessivar VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
fail=0
problem() { echo "check-package: $*" >&2; fail=1; }

bash scripts/render-images.sh --check || fail=1

deb="$build/tessivar_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "check-package: no package at $deb (make package)" >&2; exit 1; }
echo "== $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends

expected=(
  usr/bin/tessivar
  usr/bin/tessivar-convert
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/man/man1/tessivar.1.gz
  usr/share/man/man1/tessivar-convert.1.gz
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/tessivar/tessivar.ico
  usr/share/doc/tessivar/copyright
  usr/share/doc/tessivar/changelog.gz
)
for n in 16 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${n}x${n}/apps/$id.png"); done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root/pkg"
for f in "${expected[@]}"; do [ -f "$root/pkg/$f" ] || problem "the package lacks /$f"; done

got=$("$root/pkg/usr/bin/tessivar-convert" --version)
[ "$got" = "$version" ] || problem "tessivar-convert --version printed '$got', not '$version'"
desktop=$(desktop-file-validate "$root/pkg/usr/share/applications/$id.desktop" 2>&1) ||
  problem "desktop-file-validate failed"
[ -z "$desktop" ] || problem "desktop-file-validate: $desktop"
appstreamcli validate --no-net --pedantic "$root/pkg/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  problem "appstreamcli validate failed"
for page in "$root"/pkg/usr/share/man/man1/*.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || problem "$(basename "$page"): $warnings"
done

if command -v lintian >/dev/null; then
  echo "== lintian"
  # As root lintian says so on standard error; the tags go to standard output.
  tags=$(lintian --display-info --pedantic "$deb" 2>/dev/null) || true
  if [ -n "$tags" ]; then echo "$tags"; else echo "(no tags)"; fi
  if grep -q '^[EW]:' <<<"$tags"; then problem "lintian reports errors or warnings"; fi
else
  problem "lintian is not installed (bash scripts/install-deps.sh package)"
fi

echo "== install and uninstall"
prefix="$root/prefix"
bash scripts/install.sh install "$build" "$prefix" >/dev/null
for f in "${expected[@]}"; do
  f=${f#usr/}
  [ -f "$prefix/$f" ] || problem "make install did not put $f in place"
done
bash scripts/install.sh uninstall "$build" "$prefix" >/dev/null
if [ -e "$prefix" ]; then
  problem "uninstall left behind: $(find "$prefix" | tr '\n' ' ')"
else
  echo "install put ${#expected[@]} files in place; uninstall removed them and every folder it made"
fi

[ $fail -eq 0 ] && echo "check-package: all checks passed"
exit $fail
