#!/bin/sh
# Builds the Debian package of a configured and built CMake tree:
#
#   scripts/build-deb.sh BUILD_DIR OUTDIR     # OUTDIR/ruff-onramp_<version>_<arch>.deb
#
# The files are what `cmake --install --strip` puts under /usr; the control
# file is BUILD_DIR/doc/control (from cmake/debian/control.in) with the fields
# only the built binary can tell: Architecture, Installed-Size, Depends (from
# dpkg-shlibdeps: the binary links Boost.JSON and the C++ runtime statically,
# so that is the C library alone) and Static-Built-Using (the Debian source
# packages owning the files it links in statically, which the build lists in
# BUILD_DIR/doc/static-libraries, cmake/Install.cmake). The same build gives the same
# bytes: every time stamp is the SOURCE_DATE_EPOCH the build was configured
# with (by default the time of the source tree's last commit). Needs dpkg-dev.
set -eu
build=$(cd "${1:?usage: build-deb.sh BUILD_DIR OUTDIR}" && pwd)
outdir=${2:?usage: build-deb.sh BUILD_DIR OUTDIR}

# The time the build was configured with (cmake/Install.cmake), which also dates the changelog.
SOURCE_DATE_EPOCH=$(cat "$build/doc/source-date-epoch") ||
  { echo "build-deb: $build is not a configured build of ruff-onramp" >&2; exit 1; }
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/onramp-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip > "$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

# dpkg-shlibdeps reads debian/control of the folder it runs in.
mkdir "$work/debian"
printf 'Source: ruff-onramp\n\nPackage: ruff-onramp\nArchitecture: any\n' > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "$stage/usr/bin/ruff-onramp" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "build-deb: dpkg-shlibdeps found no dependencies of the binary" >&2; exit 1; }
# The source package of each file the build linked in statically, each once.
[ -s "$build/doc/static-libraries" ] ||
  { echo "build-deb: $build/doc/static-libraries lists nothing the binary links in statically" >&2; exit 1; }
while IFS= read -r file; do
  # dpkg-query -S prints "PACKAGE[:ARCH][, PACKAGE...]: PATH" (and "diversion by ..." lines).
  package=$(dpkg-query -S "$file" 2> /dev/null | sed -n '/^diversion /d; s/[:,].*//p' | head -n 1)
  [ -n "$package" ] || { echo "build-deb: no Debian package owns $file, which the binary links in" >&2; exit 1; }
  dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$package" >> "$work/static"
done < "$build/doc/static-libraries"
static=$(LC_ALL=C sort -u "$work/static" | paste -sd, - | sed 's/,/, /g')

mkdir "$stage/DEBIAN"
{
  sed -n '/^Description:/q;p' "$build/doc/control"
  echo "Architecture: $(dpkg --print-architecture)"
  echo "Installed-Size: $(du -sk --apparent-size "$stage/usr" | cut -f1)"
  echo "Depends: $depends"
  echo "Static-Built-Using: $static"
  sed -n '/^Description:/,$p' "$build/doc/control"
} > "$stage/DEBIAN/control"
(cd "$stage" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$stage/DEBIAN/md5sums"
# Every time stamp SOURCE_DATE_EPOCH, whenever the build made the file; files only root's.
find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
chmod -R u+rwX,go+rX,go-w "$stage"

mkdir -p "$outdir"
version=$(sed -n 's/^Version: //p' "$stage/DEBIAN/control")
deb=$outdir/ruff-onramp_${version}_$(dpkg --print-architecture).deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
